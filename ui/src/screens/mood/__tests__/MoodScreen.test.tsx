import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { invoke } from "../../../bridge";
import { MoodScreen } from "../MoodScreen";
import { installMockBridge, type MockBridge } from "../../../testing/mockBridge";
import { cleanupScreens, flush, renderScreen, type Rendered } from "../../../testing/renderScreen";
import { PageClockContext } from "../../../pageClock";
import { SteppedClock } from "../../../testing/steppedClock";

let bridge: MockBridge;
let screen: Rendered;

let clock: SteppedClock;

const withClock = (onDone: () => void) => (
  <PageClockContext.Provider value={clock}>
    <MoodScreen onDone={onDone} />
  </PageClockContext.Provider>
);

beforeEach(async () => {
  clock = new SteppedClock();
  bridge = installMockBridge({ invoke: { hide_panel: () => null } });
  // As the root wires it: the end of the mood screen hides the panel.
  screen = await renderScreen(withClock(() => void invoke("hide_panel")));
});

afterEach(async () => {
  await cleanupScreens();
  bridge.uninstall();
});

const advance = async (ms: number) => {
  await act(async () => clock.advance(ms));
  await flush();
};

describe("MoodScreen", () => {
  it("asks with five labelled dots", () => {
    expect(screen.get(".mood-eyebrow").textContent).toBe("After breath");
    expect(screen.get(".mood-question").textContent).toBe("How does this feel?");
    expect(
      screen.all(".mood-dot").map((d) => [d.className, d.getAttribute("aria-label"), d.title]),
    ).toEqual(
      ["Tense", "Heavy", "Neutral", "Settled", "Calm"].map((label, i) => [
        `mood-dot mood-dot-${i + 1}`,
        label,
        label,
      ]),
    );
    expect(screen.all(".mood-dot-label").map((l) => l.textContent)).toEqual([
      "Tense",
      "Heavy",
      "Neutral",
      "Settled",
      "Calm",
    ]);
  });

  it.each([
    ["the first dot", () => screen.all(".mood-dot")[0]],
    ["the last dot", () => screen.all(".mood-dot")[4]],
    ["Skip", () => screen.button("Skip")],
  ])("%s thanks and hides the panel once, 2,800 ms later", async (_what, target) => {
    await screen.click(target());
    expect(screen.get(".mood-thanks-line").textContent).toBe("Have a good time.");
    expect(screen.get(".mood-thanks-sub").textContent).toBe("Come back to feel calm.");
    expect(screen.all(".mood-dot, .mood-question, .mood-skip")).toEqual([]);
    expect(screen.get(".mood-orb")).toBeTruthy();

    await advance(2799);
    expect(bridge.callsOf("hide_panel")).toEqual([]);
    await advance(1);
    expect(bridge.callsOf("hide_panel")).toHaveLength(1);
    await advance(60_000);
    expect(bridge.callsOf("hide_panel")).toHaveLength(1);
    expect(bridge.calls.map((c) => c.name)).toEqual(["hide_panel"]);
  });

  it("a new callback from the root neither restarts the timer nor is lost", async () => {
    await screen.click("Skip");
    await advance(2000);
    const latest = vi.fn();
    await screen.rerender(withClock(latest));
    await advance(800);
    expect(latest).toHaveBeenCalledTimes(1);
    await advance(10_000);
    expect(latest).toHaveBeenCalledTimes(1);
    expect(bridge.callsOf("hide_panel")).toEqual([]);
  });

  it("never hides the panel after an unmount", async () => {
    await screen.click(screen.all(".mood-dot")[2]);
    await advance(1000);
    await screen.unmount();
    expect(clock.pendingTimers).toBe(0);
    await advance(10_000);
    expect(bridge.callsOf("hide_panel")).toEqual([]);
  });
});
