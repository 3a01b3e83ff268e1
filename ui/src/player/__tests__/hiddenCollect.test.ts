import { describe, expect, it } from "vitest";
import {
  COLLECT_DELAY_MS,
  collectWhenHidden,
  NUDGE_BUFFER_BYTES,
  NUDGE_BUFFERS,
  type CollectPage,
} from "../hiddenCollect";

/** A page whose visibility and timers the test moves; it notes the time of every allocation. */
function fakePage(hidden: boolean) {
  const state = {
    hidden,
    now: 0,
    allocations: [] as { at: number; bytes: number; hidden: boolean }[],
  };
  const timers = new Map<number, { at: number; run: () => void }>();
  const callbacks = new Set<() => void>();
  let nextId = 1;
  const page: CollectPage = {
    hidden: () => state.hidden,
    onVisibilityChange: (cb) => {
      callbacks.add(cb);
      return () => callbacks.delete(cb);
    },
    setTimeout: (run, ms) => {
      timers.set(nextId, { at: state.now + ms, run });
      return nextId++;
    },
    clearTimeout: (id) => timers.delete(id),
    allocate: (bytes) => state.allocations.push({ at: state.now, bytes, hidden: state.hidden }),
  };
  const advance = (ms: number) => {
    const end = state.now + ms;
    for (;;) {
      const due = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      timers.delete(due[0]);
      state.now = due[1].at;
      due[1].run();
    }
    state.now = end;
  };
  const setHidden = (h: boolean) => {
    state.hidden = h;
    [...callbacks].forEach((cb) => cb());
  };
  return { page, state, advance, setHidden, listeners: () => callbacks.size, timers };
}

type Step = ["wait", number] | ["hide"] | ["show"];

describe("collectWhenHidden", () => {
  it.each([
    {
      name: "a showing then a hide: one nudge, the delay after the hide",
      start: false,
      steps: [["wait", 5000], ["hide"], ["wait", 60000]],
      nudgesAt: [5000 + COLLECT_DELAY_MS],
    },
    {
      name: "shown again before the delay: nothing until the later hide has lasted",
      start: false,
      steps: [
        ["hide"],
        ["wait", COLLECT_DELAY_MS - 1],
        ["show"],
        ["wait", 10],
        ["hide"],
        ["wait", 60000],
      ],
      nudgesAt: [2 * COLLECT_DELAY_MS + 9],
    },
    {
      name: "hidden from the start and never shown: never",
      start: true,
      steps: [["wait", 60000]],
      nudgesAt: [],
    },
    {
      name: "one nudge per showing, however long the page stays hidden",
      start: true,
      steps: [["show"], ["hide"], ["wait", 60000], ["show"], ["hide"], ["wait", 60000]],
      nudgesAt: [COLLECT_DELAY_MS, 60000 + COLLECT_DELAY_MS],
    },
    {
      name: "visible all along: never",
      start: false,
      steps: [["wait", 60000]],
      nudgesAt: [],
    },
  ] as { name: string; start: boolean; steps: Step[]; nudgesAt: number[] }[])(
    "$name",
    ({ start, steps, nudgesAt }) => {
      const { page, state, advance, setHidden } = fakePage(start);
      collectWhenHidden(page);
      for (const step of steps) {
        if (step[0] === "wait") advance(step[1]);
        else setHidden(step[0] === "hide");
      }
      const expected = nudgesAt.flatMap((at) =>
        Array.from({ length: NUDGE_BUFFERS }, () => ({
          at,
          bytes: NUDGE_BUFFER_BYTES,
          hidden: true,
        })),
      );
      expect(state.allocations).toEqual(expected);
    },
  );

  it("stopped: the pending nudge and the listener go", () => {
    const { page, state, advance, setHidden, listeners, timers } = fakePage(false);
    const stop = collectWhenHidden(page);
    setHidden(true);
    stop();
    advance(60000);
    expect(state.allocations).toEqual([]);
    expect(listeners()).toBe(0);
    expect(timers.size).toBe(0);
  });
});
