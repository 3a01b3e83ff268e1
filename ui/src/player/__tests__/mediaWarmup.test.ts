import { describe, expect, it } from "vitest";
import { WARMUP_DELAY_MS, warmUpMedia, type WarmupPage } from "../mediaWarmup";

/** A page whose visibility and timer the test moves; it notes when media is asked while visible. */
function fakePage(hidden: boolean) {
  const state = { hidden, asked: [] as { at: number; hidden: boolean }[], now: 0, listeners: 0 };
  let timer: { at: number; run: () => void } | null = null;
  const callbacks = new Set<() => void>();
  const page: WarmupPage = {
    hidden: () => state.hidden,
    onVisibilityChange: (cb) => {
      callbacks.add(cb);
      state.listeners = callbacks.size;
      return () => {
        callbacks.delete(cb);
        state.listeners = callbacks.size;
      };
    },
    setTimeout: (run, ms) => {
      timer = { at: state.now + ms, run };
    },
    askMedia: () => state.asked.push({ at: state.now, hidden: state.hidden }),
  };
  const advance = (ms: number) => {
    state.now += ms;
    if (timer && timer.at <= state.now) {
      const t = timer;
      timer = null;
      t.run();
    }
  };
  const setHidden = (h: boolean) => {
    state.hidden = h;
    [...callbacks].forEach((cb) => cb());
  };
  return { page, state, advance, setHidden };
}

describe("warmUpMedia", () => {
  it.each([
    {
      name: "hidden all along: asked once the delay is over",
      start: true,
      steps: [],
      askedAt: [WARMUP_DELAY_MS],
    },
    {
      name: "shown at the delay's end: asked at the next hide, not before",
      start: false,
      steps: [["wait", 5000], ["hide"], ["show"], ["hide"]],
      askedAt: [WARMUP_DELAY_MS + 5000],
    },
    {
      name: "shown and never hidden again: never asked",
      start: false,
      steps: [["wait", 60000]],
      askedAt: [],
    },
  ] as { name: string; start: boolean; steps: [string, number?][]; askedAt: number[] }[])(
    "$name",
    ({ start, steps, askedAt }) => {
      const { page, state, advance, setHidden } = fakePage(start);
      warmUpMedia(page);
      advance(WARMUP_DELAY_MS - 1);
      expect(state.asked).toEqual([]);
      advance(1);
      for (const [step, ms] of steps) {
        if (step === "wait") advance(ms!);
        else setHidden(step === "hide");
      }
      expect(state.asked.map((a) => a.at)).toEqual(askedAt);
      // Never while the panel shows, and no listener is left behind once asked.
      expect(state.asked.every((a) => a.hidden)).toBe(true);
      if (askedAt.length) expect(state.listeners).toBe(0);
    },
  );
});
