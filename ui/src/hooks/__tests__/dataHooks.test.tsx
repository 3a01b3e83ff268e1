import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { PageClockContext } from "../../pageClock";
import { installMockBridge, type MockBridge } from "../../testing/mockBridge";
import { SteppedClock } from "../../testing/steppedClock";
import { EMPTY_STATS, useSessionStats } from "../useSessionStats";
import { SNAPSHOT_POLL_MS, useSnapshot } from "../useSnapshot";

let bridge: MockBridge;
afterEach(() => bridge.uninstall());
const settle = () => act(async () => {});

/** Answers held until the test settles them, in call order. */
function heldAnswers() {
  const pending: { resolve(v: unknown): void; reject(e: unknown): void }[] = [];
  return {
    answer: () => new Promise((resolve, reject) => pending.push({ resolve, reject })),
    next: () => pending.shift()!,
  };
}

/** useSnapshot on a stepped clock, its polls answered by the test. */
function renderSnapshot() {
  const clock = new SteppedClock();
  const held = heldAnswers();
  bridge = installMockBridge({ invoke: { get_situational_snapshot: held.answer } });
  const wrapper = ({ children }: { children: ReactNode }) => (
    <PageClockContext.Provider value={clock}>{children}</PageClockContext.Provider>
  );
  return { clock, held, hook: renderHook(() => useSnapshot(), { wrapper }) };
}

describe("useSnapshot", () => {
  it("polls at mount and every 30 s; a failure keeps the value; unmount stops it all", async () => {
    const { clock, held, hook } = renderSnapshot();
    expect(hook.result.current).toBeNull();
    await act(async () => held.next().resolve({ score: 40 }));
    expect(hook.result.current).toEqual({ score: 40 });

    act(() => clock.advance(SNAPSHOT_POLL_MS - 1));
    expect(bridge.callsOf("get_situational_snapshot")).toHaveLength(1);
    act(() => clock.advance(1));
    expect(bridge.callsOf("get_situational_snapshot")).toHaveLength(2);
    await act(async () => held.next().reject("gone"));
    expect(hook.result.current).toEqual({ score: 40 });

    act(() => clock.advance(SNAPSHOT_POLL_MS));
    hook.unmount();
    await act(async () => held.next().resolve({ score: 90 }));
    act(() => clock.advance(5 * SNAPSHOT_POLL_MS));
    expect(bridge.callsOf("get_situational_snapshot")).toHaveLength(3);
    expect(clock.pendingTimers).toBe(0);
  });

  it("keeps the same object while the answers stay equal, and takes a changed one", async () => {
    const { clock, held, hook } = renderSnapshot();
    const snapshot = { score: 40, label: "normal", current_app: null, after_hours: false };
    await act(async () => held.next().resolve({ ...snapshot }));
    const first = hook.result.current;

    act(() => clock.advance(SNAPSHOT_POLL_MS));
    await act(async () => held.next().resolve({ ...snapshot }));
    expect(hook.result.current).toBe(first);

    const cases = [
      { score: 41 },
      { current_app: "editor" },
      { current_app: null },
      { after_hours: true },
    ];
    for (const change of cases) {
      const before = hook.result.current;
      act(() => clock.advance(SNAPSHOT_POLL_MS));
      await act(async () => held.next().resolve({ ...before, ...change }));
      expect(hook.result.current).not.toBe(before);
      expect(hook.result.current).toEqual({ ...before, ...change });
    }
    hook.unmount();
  });
});

describe("useSessionStats", () => {
  it("fetches per key and drops an answer whose key has moved on", async () => {
    const held = heldAnswers();
    bridge = installMockBridge({ invoke: { get_session_stats: held.answer } });
    const hook = renderHook(({ k }) => useSessionStats(k), { initialProps: { k: 0 } });
    expect(hook.result.current).toEqual(EMPTY_STATS);
    const first = held.next();
    hook.rerender({ k: 1 });
    await act(async () => first.resolve({ completed: 1, total: 1 }));
    expect(hook.result.current).toEqual(EMPTY_STATS);
    await act(async () => held.next().resolve({ completed: 2, total: 3 }));
    expect(hook.result.current).toEqual({ completed: 2, total: 3 });

    hook.rerender({ k: 2 });
    await act(async () => held.next().reject("no log"));
    expect(hook.result.current).toEqual({ completed: 2, total: 3 });
    expect(bridge.callsOf("get_session_stats")).toHaveLength(3);
    await settle();
  });
});
