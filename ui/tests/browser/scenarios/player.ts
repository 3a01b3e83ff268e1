// Scenarios of the practice player, its overlay, picker and orb.
import { createElement } from "react";
import App from "../../../src/app/App";
import SessionPlayer, { type SessionPlayerProps } from "../../../src/player/SessionPlayer";
import OrbGlow from "../../../src/player/OrbGlow";
import { GLOW_HALF, ORB_RADIUS } from "../../../src/player/orbGlow";
import StressBall from "../../../src/player/StressBall";
import { missingText, type Scenario } from "../scenario";

const answers = {
  invoke: { set_session_active: () => null, record_session: () => null, hide_panel: () => null },
};

const player =
  (props: Partial<SessionPlayerProps> = {}) =>
  () =>
    createElement(SessionPlayer, {
      sessionId: "9b2f6c1e-4a7d-4c1b-8e2f-0d3a5b6c7d8e",
      onComplete: () => {},
      snapshot: null,
      completedSessions: 0,
      isFirstOpenToday: false,
      ...props,
    });

const recorded = (ctx: { bridge: { callsOf(n: string): unknown[] } }) =>
  ctx.bridge.callsOf("record_session").length;

const orbRow = () =>
  createElement(
    "div",
    {
      style: {
        display: "flex",
        flexWrap: "wrap",
        gap: 20,
        padding: 20,
        background: "#15121f",
        height: "100%",
      },
    },
    [100, 70, 50, 30, 0].map((score) =>
      createElement(
        "div",
        {
          key: score,
          style: { position: "relative", width: 2 * ORB_RADIUS, height: 2 * ORB_RADIUS },
        },
        createElement(OrbGlow, {
          score,
          exiting: false,
          covered: false,
          // Centred on the orb, as the overlay places it.
          ref: (el: HTMLDivElement | null) => {
            const at = `${ORB_RADIUS - GLOW_HALF}px`;
            if (el) Object.assign(el.style, { left: at, top: at });
          },
        }),
        createElement(StressBall, { score }),
      ),
    ),
  );

const scenarios: Scenario[] = [
  {
    // The root's main screen: the player under the "My Soul" button, the orb by the snapshot.
    id: "app-main",
    bridge: {
      invoke: {
        ...answers.invoke,
        is_onboarded: () => true,
        claim_first_open_today: () => false,
        get_session_stats: () => ({ completed: 12, total: 14 }),
        get_situational_snapshot: () => ({ score: 35 }),
      },
    },
    render: () => createElement(App),
    shots: [
      {
        name: "my-soul-tooltip",
        prepare: ({ clock }) => clock.run(0.5),
        hover: ".pelune-gear-btn",
        waitMs: 2000,
        check: () => missingText("Begin", "Try a different one"),
      },
    ],
  },
  {
    id: "player-breathing",
    bridge: answers,
    render: player({ isFirstOpenToday: true }),
    shots: [
      {
        name: "overlay-first-open",
        // Behind the overlay the loop already paints the neutral scene.
        prepare: ({ clock }) => clock.run(0.5),
        waitMs: 2000,
        check: () => missingText("Start your day with a breath.", "60s goes a long way.", "Begin"),
      },
      {
        // 9 s into Box Breath: the first exhale, 1 s in, with the round's dot and the stroke.
        name: "mid-exhale",
        click: ".begin-btn",
        prepare: ({ clock }) => clock.run(1.3 + 3 + 9),
        check: () =>
          document.querySelector(".info-overlay") ? "the overlay is still up" : undefined,
      },
      {
        // Half a second paused: the label has faded and the stroke is back at the phase's start.
        name: "paused",
        click: "canvas",
        prepare: ({ clock }) => clock.run(0.5),
        check: () => {
          if (!document.querySelector(".center-btn.is-paused")) return "not paused";
          // The blurred square (the 48 px button and a 12 px margin) lies where it was cut from.
          const spot = document.querySelector(".spot-blur canvas")!.getBoundingClientRect();
          const at = [spot.left, spot.top, spot.width, spot.height];
          return at.join() === "194,284,72,72"
            ? undefined
            : `the blurred patch is at ${at.join(", ")}`;
        },
      },
      {
        name: "well-done",
        click: ".center-btn",
        prepare: ({ clock }) => clock.run(64 - 9 + 2.5),
        check: (ctx) => (recorded(ctx) === 1 ? undefined : "no record_session sent"),
      },
    ],
  },
  {
    id: "player-picker",
    bridge: answers,
    render: player({ completedSessions: 4 }),
    shots: [
      {
        name: "locked-tooltip",
        click: ".info-secondary-btn",
        hover: '.picker-row:has-text("Cooling Breath")',
        waitMs: 400,
        check: () =>
          missingText("Choose a practice", "Breathing", "Mindfulness", "Soft Gaze") ??
          // Nothing of the overlay below shows through the picker.
          (document.body.innerText.includes("Calm in 60 seconds")
            ? "the overlay's texts show under the picker"
            : undefined),
      },
      {
        // Scrolled to its end with no row hovered: the 14 px padding below the last (locked) row.
        name: "picker-end",
        prepare: () => {
          const content = document.querySelector(".picker-content")!;
          content.scrollTop = content.scrollHeight;
        },
        waitMs: 500,
        check: () => {
          const content = document.querySelector(".picker-content")!;
          const rows = content.querySelectorAll(".picker-row");
          const last = rows[rows.length - 1].getBoundingClientRect();
          const below =
            content.scrollHeight -
            content.scrollTop -
            (last.bottom - content.getBoundingClientRect().top);
          return below === 14 ? undefined : `${below} px below the last row`;
        },
      },
      {
        // The last row, clicked at the panel's bottom edge: its tooltip stays inside the panel.
        name: "locked-tooltip-last",
        prepare: () =>
          (
            document.querySelector('.picker-row[data-tooltip*="Brilliance"]') as HTMLElement
          ).click(),
        hover: '.picker-row[data-tooltip*="Brilliance"]',
        waitMs: 400,
        check: () => {
          const row = document.querySelector('.picker-row[data-tooltip*="Brilliance"]:hover');
          if (!row) return "the last locked row is not hovered";
          const panel = document.querySelector(".picker-overlay")!.getBoundingClientRect();
          const tip = getComputedStyle(row, "::after");
          const box = row.getBoundingClientRect();
          const top = box.top + parseFloat(tip.top);
          const bottom = top + parseFloat(tip.height);
          if (tip.opacity !== "1") return `the tooltip's opacity is ${tip.opacity}`;
          return top >= panel.top && bottom <= panel.bottom
            ? undefined
            : `the tooltip spans ${top}..${bottom}, the panel ${panel.top}..${panel.bottom}`;
        },
      },
    ],
  },
  {
    id: "player-mindfulness",
    bridge: answers,
    render: player({ completedSessions: 4 }),
    shots: [
      {
        name: "picker",
        click: ".info-secondary-btn",
        prepare: ({ clock }) => clock.run(0.5),
        waitMs: 300,
      },
      {
        name: "prompt",
        click: '.picker-row:has-text("Be Kind to Yourself")',
        prepare: async (ctx) => {
          await ctx.settle();
          (document.querySelector(".begin-btn") as HTMLButtonElement).click();
          await ctx.settle();
          ctx.clock.run(1.3 + 3 + 3.5);
        },
      },
    ],
  },
  {
    id: "orb-bands",
    render: orbRow,
    shots: [
      {
        name: "scores-100-70-50-30-0",
        check: () =>
          document.querySelectorAll(".stress-ball").length === 5 ? undefined : "five orbs expected",
      },
    ],
  },
];
export default scenarios;
