import { afterEach, describe, expect, it, vi } from "vitest";
import { OnboardingScreen } from "../OnboardingScreen";
import { installMockBridge, type MockBridge } from "../../../testing/mockBridge";
import { cleanupScreens, flush, renderScreen, type Rendered } from "../../../testing/renderScreen";

let bridge: MockBridge;
let screen: Rendered;
const onDone = vi.fn();

afterEach(async () => {
  await cleanupScreens();
  bridge.uninstall();
  onDone.mockReset();
});

const SEQUENCE = ["set_analytics_consent", "request_notification_permission", "mark_onboarded"];

interface Pending {
  name: string;
  settle(ok: boolean): void;
}

// Each command stays pending until the test settles it, so overlap would show.
async function mountHeld() {
  const pending: Pending[] = [];
  const held = (name: string) => () =>
    new Promise((resolve, reject) =>
      pending.push({ name, settle: (ok) => (ok ? resolve(null) : reject(`${name} failed`)) }),
    );
  bridge = installMockBridge({
    invoke: Object.fromEntries(SEQUENCE.map((name) => [name, held(name)])),
  });
  screen = await renderScreen(<OnboardingScreen onDone={onDone} />);
  return pending;
}

async function mount() {
  bridge = installMockBridge({
    invoke: Object.fromEntries(SEQUENCE.map((name) => [name, () => null])),
  });
  screen = await renderScreen(<OnboardingScreen onDone={onDone} />);
}

const POINTER_QUERY = "is_panel_above_tray";
// What the screen sent besides the pointer's query, which it makes on its own at every showing.
const sent = () => bridge.calls.filter((c) => c.name !== POINTER_QUERY);

const dots = () =>
  screen.all(".onboarding-dot").map((d) => `${d.getAttribute("aria-label")}:${d.className}`);

describe("OnboardingScreen slides", () => {
  it("shows the introduction with its pointer, bullets and dots", async () => {
    await mount();
    expect(screen.get(".onboarding-eyebrow").textContent).toBe("Pelune");
    expect(screen.get(".onboarding-title").textContent).toBe("Calm in 60 seconds.");
    expect(screen.get(".onboarding-body").textContent).toBe(
      "For founders, sales, devs, PMs, designers.",
    );
    expect(screen.get(".onboarding-logo").getAttribute("src")).toBe("/icons/pelune-logo.png");
    expect(
      screen.all(".onboarding-bullet").map((b) => [b.textContent, b.style.animationDelay]),
    ).toEqual([
      ["Data stays on your computer", "0.4s"],
      ["We spot stress in your work patterns", "0.65s"],
      ["We notify you when you need calm", "0.9s"],
      ["Breathing and mindful practices, combined", "1.15s"],
      ["Every practice under 60 seconds", "1.4s"],
    ]);
    expect(screen.get(".onboarding-here").textContent).toBe("I live up here.");
    expect(screen.get(".onboarding-here").getAttribute("aria-hidden")).toBe("true");
    expect(dots()).toEqual(["Slide 1:onboarding-dot is-current", "Slide 2:onboarding-dot"]);
  });

  it("a press on the introduction's background shows the consent slide; there it does nothing", async () => {
    await mount();
    await screen.click(screen.get(".onboarding-backdrop"));
    expect(screen.get(".onboarding-title").textContent).toBe("Private by design");
    expect(screen.all(".onboarding-here")).toEqual([]);
    expect(dots()).toEqual([
      "Slide 1:onboarding-dot is-passed",
      "Slide 2:onboarding-dot is-current",
    ]);
    expect(screen.get(".onboarding-note").textContent).toBe(
      "Built independently, shaped by you." +
        "Anonymous usage tells us what to make better next.\n\n" +
        "Stress scores, breath patterns, anything that identifies you. None of it leaves your computer.",
    );
    expect(screen.all(".onboarding-note br")).toEqual([]);
    await screen.click(screen.get(".onboarding-backdrop"));
    await screen.click(screen.get(".onboarding-title"));
    expect(screen.get(".onboarding-title").textContent).toBe("Private by design");
    expect(sent()).toEqual([]);
  });

  it("Continue advances one slide and its press does not reach the background too", async () => {
    await mount();
    await screen.click("Continue");
    expect(screen.get(".onboarding-title").textContent).toBe("Private by design");
    expect(screen.button("Share anonymous analytics").disabled).toBe(false);
  });

  it("the first dot goes back with a new slide element, so the entries replay", async () => {
    await mount();
    const first = screen.get(".onboarding-slide");
    const firstBullet = screen.get(".onboarding-bullet");
    await screen.click(screen.all(".onboarding-dot")[1]);
    await screen.click(screen.all(".onboarding-dot")[0]);
    expect(screen.get(".onboarding-title").textContent).toBe("Calm in 60 seconds.");
    expect(screen.get(".onboarding-slide")).not.toBe(first);
    expect(screen.get(".onboarding-bullet")).not.toBe(firstBullet);
    expect(screen.get(".onboarding-here")).toBeTruthy();
  });

  it("a logo that fails to load is hidden", async () => {
    await mount();
    const logo = screen.get(".onboarding-logo");
    logo.dispatchEvent(new Event("error"));
    expect(logo.style.display).toBe("none");
    expect(screen.get(".onboarding-title").textContent).toBe("Calm in 60 seconds.");
  });
});

describe("OnboardingScreen pointer to the tray icon", () => {
  const DOWN_PATH = "M8 18 L8 2 M8 18 L3 13 M8 18 L13 13";
  const UP_PATH = "M8 2 L8 18 M8 2 L3 7 M8 2 L13 7";
  const pointer = () => ({
    text: screen.get(".onboarding-here").textContent,
    below: screen.get(".onboarding-here").classList.contains("is-below"),
    path: screen.get(".onboarding-here path").getAttribute("d"),
  });
  let visibility: DocumentVisibilityState = "visible";
  const setVisibility = async (state: DocumentVisibilityState) => {
    visibility = state;
    document.dispatchEvent(new Event("visibilitychange"));
    await flush();
  };

  afterEach(() => {
    vi.restoreAllMocks();
    visibility = "visible";
  });

  it.each([
    ["the panel opens above the icon", () => true, "I live down here.", true, DOWN_PATH],
    ["the panel opens below the icon", () => false, "I live up here.", false, UP_PATH],
    ["no icon has reported its place", () => null, "I live up here.", false, UP_PATH],
    [
      "the query fails",
      () => {
        throw "no";
      },
      "I live up here.",
      false,
      UP_PATH,
    ],
  ])("%s", async (_, answer, text, below, path) => {
    bridge = installMockBridge({ invoke: { [POINTER_QUERY]: answer } });
    screen = await renderScreen(<OnboardingScreen onDone={onDone} />);
    expect(pointer()).toEqual({ text, below, path });
  });

  it("asks again when the panel shows, not while it is hidden", async () => {
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    let above = false;
    bridge = installMockBridge({ invoke: { [POINTER_QUERY]: () => above } });
    screen = await renderScreen(<OnboardingScreen onDone={onDone} />);
    expect(pointer().text).toBe("I live up here.");

    above = true; // the icon reported itself at the bottom while the panel was hidden
    await setVisibility("hidden");
    expect(bridge.callsOf(POINTER_QUERY)).toHaveLength(1);
    await setVisibility("visible");
    expect(bridge.callsOf(POINTER_QUERY)).toHaveLength(2);
    expect(pointer()).toEqual({ text: "I live down here.", below: true, path: DOWN_PATH });
  });
});

describe("OnboardingScreen consent choice", () => {
  it.each([
    ["Continue without analytics", false, []],
    ["Share anonymous analytics", true, []],
    ["Continue without analytics", false, ["set_analytics_consent"]],
    ["Continue without analytics", false, ["request_notification_permission"]],
    ["Share anonymous analytics", true, ["mark_onboarded"]],
    ["Share anonymous analytics", true, SEQUENCE],
  ])(
    "%s sends granted %s, then the other two strictly in turn (failing: %j), then ends",
    async (label, granted, failing) => {
      const pending = await mountHeld();
      await screen.click("Continue");
      await screen.click(label);

      for (const [i, name] of SEQUENCE.entries()) {
        // Only the command in turn has been sent, and onboarding has not ended yet.
        expect(sent().map((c) => c.name)).toEqual(SEQUENCE.slice(0, i + 1));
        expect(pending.map((p) => p.name)).toEqual(SEQUENCE.slice(0, i + 1));
        expect(onDone).not.toHaveBeenCalled();
        expect(screen.button("Welcome…").disabled).toBe(true);
        expect(screen.button("Continue without analytics").disabled).toBe(true);
        pending[i].settle(!failing.includes(name));
        await flush();
      }

      expect(sent().map((c) => [c.name, c.args])).toEqual([
        ["set_analytics_consent", { granted }],
        ["request_notification_permission", {}],
        ["mark_onboarded", {}],
      ]);
      expect(onDone).toHaveBeenCalledTimes(1);
    },
  );

  it("a second press while busy does nothing; the dots still work, the background does not", async () => {
    const pending = await mountHeld();
    await screen.click("Continue");
    await screen.click("Continue without analytics");
    await screen.click("Continue without analytics");
    await screen.click("Welcome…");
    expect(sent()).toHaveLength(1);

    await screen.click(screen.all(".onboarding-dot")[0]);
    expect(screen.get(".onboarding-title").textContent).toBe("Calm in 60 seconds.");
    expect(screen.button("Continue").disabled).toBe(true);
    await screen.click(screen.get(".onboarding-backdrop"));
    expect(screen.get(".onboarding-title").textContent).toBe("Calm in 60 seconds.");

    for (const p of [0, 1, 2]) {
      pending[p].settle(true);
      await flush();
    }
    expect(onDone).toHaveBeenCalledTimes(1);
  });
});
