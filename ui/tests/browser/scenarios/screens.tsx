// Scenarios of the full-panel screens ("My Soul", check-in, after-practice, onboarding).
import { FirstSessionScreen } from "../../../src/screens/firstSession/FirstSessionScreen";
import { MoodScreen } from "../../../src/screens/mood/MoodScreen";
import { OnboardingScreen } from "../../../src/screens/onboarding/OnboardingScreen";
import { Pss4Screen } from "../../../src/screens/pss4/Pss4Screen";
import { SoulScreen } from "../../../src/screens/soul/SoulScreen";
import { snapshotOf } from "../../../src/testing/snapshotFixture";
import type { MockBridgeOptions } from "../../../src/testing/mockBridge";
import { missingText, type Scenario, type Shot } from "../scenario";

const noop = () => {};

function soulBridge(completed: number, history: number[]): MockBridgeOptions {
  return {
    invoke: {
      get_situational_snapshot: () =>
        snapshotOf(completed ? 55 : 100, completed ? "normal" : "calm"),
      get_session_stats: () => ({ completed, total: completed }),
      analytics_consent_status: () => completed > 0,
      set_analytics_consent: () => null,
      pss4_history: () => history.map((score, i) => ({ date: `2026-0${i + 1}-01`, score })),
    },
  };
}

// "My Soul" scrolls: the top, then its end with the switch, the message card and the footer.
const soulShots = (checks: string[]): Shot[] => [
  { name: "top", waitMs: 900, check: () => missingText(...checks) },
  {
    name: "end",
    prepare: () => {
      const content = document.querySelector(".soul-content")!;
      content.scrollTop = content.scrollHeight;
    },
    waitMs: 300,
    check: () =>
      missingText("Anonymous analytics", "Message the founder", `Version ${__PELUNE_VERSION__}`) ??
      analyticsTextSpacing(),
  },
];

// The analytics card's text column: the title right on the text, 8 px below the text.
function analyticsTextSpacing(): string | undefined {
  const box = (css: string) =>
    document.querySelector(`.soul-card-toggle ${css}`)!.getBoundingClientRect();
  const title = box(".soul-cta-title");
  const blurb = box(".soul-cta-blurb");
  const column = box(".soul-toggle-text");
  const gaps = [blurb.top - title.bottom, column.bottom - blurb.bottom];
  return gaps[0] === 0 && gaps[1] === 8
    ? undefined
    : `analytics text: ${gaps[0]} px below the title, ${gaps[1]} px below the text`;
}

const scenarios: Scenario[] = [
  {
    id: "onboarding",
    bridge: {
      invoke: {
        set_analytics_consent: () => new Promise(noop),
        request_notification_permission: () => null,
        mark_onboarded: () => null,
      },
    },
    render: () => <OnboardingScreen onDone={noop} />,
    shots: [
      // The last bullet comes in 1.4 s after the slide, over 0.5 s.
      {
        name: "intro",
        waitMs: 2000,
        check: () => missingText("Calm in 60 seconds.", "I live up here."),
      },
      {
        name: "consent",
        click: ".onboarding-btn",
        waitMs: 900,
        check: () => missingText("Private by design"),
      },
      {
        name: "welcome",
        click: ".onboarding-btn",
        waitMs: 400,
        check: () => missingText("Welcome…", "Continue without analytics"),
      },
    ],
  },
  {
    id: "soul-new",
    bridge: soulBridge(0, []),
    render: () => <SoulScreen onBack={noop} onOpenPss4={noop} />,
    shots: soulShots(["Level Spark", "5 to Glow", "Today: Calm", "Take the 1-minute test."]),
  },
  {
    id: "soul-80",
    bridge: soulBridge(80, [11, 9, 7, 8, 5, 4]),
    render: () => <SoulScreen onBack={noop} onOpenPss4={noop} />,
    shots: [
      ...soulShots(["Level Brilliance", "Today: Normal", "6 check-ins so far. Lower is calmer."]),
    ],
  },
  {
    id: "pss4",
    bridge: { invoke: { submit_pss4: () => 5 } },
    render: () => <Pss4Screen onDone={noop} />,
    shots: [
      { name: "question-1", waitMs: 700, check: () => missingText("1 OF 4", "In the last week,") },
      {
        name: "question-3",
        click: ".pss4-option:nth-child(2)",
        prepare: () => (document.querySelector(".pss4-option:nth-child(4)") as HTMLElement).click(),
        waitMs: 300,
        check: () => missingText("3 OF 4", "things were going your way"),
      },
      {
        name: "result",
        click: ".pss4-option:nth-child(1)",
        prepare: async ({ settle }) => {
          (document.querySelector(".pss4-option:nth-child(5)") as HTMLElement).click();
          await settle(100);
        },
        waitMs: 700,
        check: () => missingText("YOUR CHECK-IN", "5", "Normal", "A typical week.", "See history"),
      },
    ],
  },
  {
    id: "mood",
    bridge: { invoke: {} },
    render: () => <MoodScreen onDone={noop} />,
    shots: [
      { name: "ask", waitMs: 800, check: () => missingText("How does this feel?", "settled") },
      {
        name: "thanks",
        click: ".mood-dot-4",
        waitMs: 700,
        check: () => missingText("Have a good time.", "Come back to feel calm."),
      },
    ],
  },
  {
    id: "first-session",
    render: () => <FirstSessionScreen onContinue={noop} />,
    shots: [
      // Flakes start above the panel and fall 18–46 px a second: give them time to come down.
      {
        name: "snow",
        prepare: ({ clock }) => clock.run(10),
        waitMs: 800,
        check: () => missingText("Happy first session.", "Continue"),
      },
    ],
  },
];
export default scenarios;
