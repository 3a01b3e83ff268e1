// Whole practices of the two drifting scenes, frame by frame at 60 fps: the particles that drift
// off one side come back on the other, so the scene never empties.
import { afterEach, describe, expect, it, vi } from "vitest";
import { ALL_TECHNIQUES } from "../../catalogue";
import { moveParticles } from "../../scene/motion";
import { seeded } from "../../scene/__tests__/random";
import { CANVAS_HEIGHT as H, CANVAS_WIDTH as W } from "../constants";
import { newPlayerState, restartPractice } from "../newState";
import { stepClocks } from "../step";

afterEach(() => vi.restoreAllMocks());

const onCanvas = (p: { x: number; y: number }) => p.x >= 0 && p.x <= W && p.y >= 0 && p.y <= H;
const isBank = (p: { noiseOffsetX: number }) => p.noiseOffsetX - Math.floor(p.noiseOffsetX) >= 0.6;

/** From Begin to the closing sequence: the fewest particles on the canvas in any frame after the
 * intro, and the jumps across the canvas (x changing by more than half its width in a frame). */
function practice(name: string, seed: number) {
  vi.spyOn(Math, "random").mockImplementation(seeded(seed));
  const s = newPlayerState(W, H, 1000, false);
  restartPractice(
    s,
    ALL_TECHNIQUES.find((t) => t.name === name)!,
  );
  s.waiting = false;
  let fewest = s.particles.length;
  const wraps = { all: 0, bank: 0 };
  while (!s.done) {
    const info = stepClocks(s, 1 / 60);
    const before = s.particles.map((p) => p.x);
    moveParticles(
      s,
      W,
      H,
      info.dt,
      info.phaseType,
      info.phaseFraction,
      info.label,
      info.roundFraction,
    );
    s.particles.forEach((p, i) => {
      if (Math.abs(p.x - before[i]) < W / 2) return;
      wraps.all++;
      if (isBank(p)) wraps.bank++;
    });
    if (s.introDone) fewest = Math.min(fewest, s.particles.filter(onCanvas).length);
  }
  return { fewest, wraps };
}

describe("a whole practice of a drifting scene", () => {
  it.each([1, 2, 3])(
    "Left Nostril (seed %i): the field drifts left and comes back at the right",
    (seed) => {
      const { fewest, wraps } = practice("Left Nostril", seed);
      expect(wraps.all).toBeGreaterThan(20);
      // Without the wrap, only a handful of the 70 are left on the canvas after a few exhales.
      expect(fewest).toBeGreaterThanOrEqual(40);
    },
  );

  it.each([1, 2, 3])(
    "Let It Drift (seed %i): the stream and the banks come back at the left",
    (seed) => {
      const { fewest, wraps } = practice("Let It Drift", seed);
      expect(wraps.bank).toBeGreaterThan(0);
      expect(wraps.all - wraps.bank).toBeGreaterThan(20);
      expect(fewest).toBeGreaterThanOrEqual(45);
    },
  );
});
