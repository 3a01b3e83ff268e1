import { describe, expect, it } from "vitest";
import { ALL_TECHNIQUES } from "../../catalogue";
import type { PhaseType } from "../../catalogue/types";
import {
  type MotionFn,
  MARGIN,
  type MotionFrame,
  MOTIONS,
  motionAlternate,
  motionAmbient,
  motionBelly,
  motionConverge,
  motionFor,
  motionLunar,
  motionOrbit,
  motionRiver,
  motionSedation,
  motionSensory,
  motionSnowfall,
  motionWarmPulse,
  motionWave,
} from "../forces";
import { moveParticles } from "../motion";
import { makeNoise2D } from "../noise";
import { spawnParticle } from "../particles";
import type { Particle } from "../types";
import { H, W, particle, playerState, technique } from "./fixtures";
import { seeded } from "./random";

const frame = (over: Partial<MotionFrame> = {}): MotionFrame => ({
  W,
  H,
  phaseType: "hold",
  phaseFraction: 0,
  label: "",
  roundFraction: 0,
  promptIndex: 0,
  time: 0,
  sinceDone: 0,
  dt: 0.05,
  random: () => 0.5,
  ...over,
});

/** The force of `fn` on a particle, with the geometry moveParticles gives it. */
function forceOn(fn: MotionFn, p: Particle, f: MotionFrame, nX = 0, nY = 0) {
  const dx = W / 2 - p.x;
  const dy = H / 2 - p.y;
  const d = Math.hypot(dx, dy) + 0.1;
  return fn(p, dx / d, dy / d, d, nX, nY, f);
}

// 100 px right of, or below, the centre: d = 100.1, the unit vector 100 / 100.1 long.
const RIGHT = { x: W / 2 + 100, y: H / 2 };
const BELOW = { x: W / 2, y: H / 2 + 100 };
const u100 = 100 / 100.1;

interface ForceCase {
  name: string;
  fn: MotionFn;
  p: Partial<Particle>;
  f?: Partial<MotionFrame>;
  n?: [number, number];
  fx: number;
  fy: number;
  opacity?: number;
}

const cases: ForceCase[] = [
  // converge
  {
    name: "converge inhale pulls in, stronger near the centre",
    fn: motionConverge,
    p: RIGHT,
    f: { phaseType: "inhale", phaseFraction: 1 },
    fx: -u100 * (1 + 50 / 120.1),
    fy: 0,
  },
  {
    name: "converge at the very centre has no direction",
    fn: motionConverge,
    p: { x: W / 2, y: H / 2 },
    f: { phaseType: "inhale", phaseFraction: 1 },
    fx: 0,
    fy: 0,
  },
  {
    name: "converge hold: a gentle pull, damped to 0.3",
    fn: motionConverge,
    p: RIGHT,
    n: [0.4, -0.2],
    fx: (0.4 - 0.1 * u100) * 0.3,
    fy: -0.2 * 0.3,
    opacity: 0.5 + (0.6 - 0.5) * 0.1,
  },
  {
    name: "converge exhale pushes out and lifts",
    fn: motionConverge,
    p: BELOW,
    f: { phaseType: "exhale", phaseFraction: 0.5 },
    fx: 0,
    fy: u100 * 0.5 * (1 + 30 / 130.1) - 0.075,
    opacity: 0.5 + (0.4 - 0.5) * 0.1,
  },
  // wave: at x = W / 4 the travelling sine is at its crest when t = 0
  {
    name: "wave inhale gathers to the middle height",
    fn: motionWave,
    p: { x: W / 4, y: H / 2 - 100 },
    f: { phaseType: "inhale", phaseFraction: 0.5 },
    fx: 0,
    fy: 0.6 + 100 * 0.005 * 1.5,
  },
  {
    name: "wave exhale returns home",
    fn: motionWave,
    p: { x: W / 4, y: 300, homeY: 400 },
    f: { phaseType: "exhale" },
    fx: 0.3,
    fy: 0.6 + 100 * 0.003,
  },
  {
    name: "wave hold damps to 0.3",
    fn: motionWave,
    p: { x: W / 4, y: 300 },
    n: [0.2, 0],
    fx: 0.1 * 0.3,
    fy: 0.6 * 0.3,
    opacity: 0.5,
  },
  // snowfall
  {
    name: "snowfall inhale falls faster",
    fn: motionSnowfall,
    p: { x: 100, y: 100 },
    f: { phaseType: "inhale", phaseFraction: 1 },
    n: [0.5, 0.9],
    fx: 0.2,
    fy: 0.5,
  },
  {
    name: "snowfall exhale slows and gathers sideways",
    fn: motionSnowfall,
    p: { x: W / 2 - 100, y: 100 },
    f: { phaseType: "exhale" },
    fx: 0.2,
    fy: 0.2,
  },
  {
    name: "snowfall hold damps only the fall",
    fn: motionSnowfall,
    p: { x: 100, y: 100 },
    n: [0.5, 0],
    fx: 0.2,
    fy: 0.09,
  },
  // alternate
  {
    name: "alternate inhale left: a left particle goes 50 px left of the centre",
    fn: motionAlternate,
    p: { x: 130, y: H / 2 - 100, side: -1 },
    f: { phaseType: "inhale", label: "inhale left" },
    fx: 0.5,
    fy: 0.5,
    opacity: 0.5 + (0.6 - 0.5) * 0.1,
  },
  {
    name: "alternate inhale left: a right particle rests and dims",
    fn: motionAlternate,
    p: { x: 330, y: 100, side: 1 },
    f: { phaseType: "inhale", label: "inhale left" },
    n: [0.5, 0.5],
    fx: 0.05,
    fy: 0.05,
    opacity: 0.5 + (0.25 - 0.5) * 0.1,
  },
  {
    name: "alternate inhale right: a right particle goes 50 px right",
    fn: motionAlternate,
    p: { x: 330, y: H / 2, side: 1 },
    f: { phaseType: "inhale", label: "inhale right", phaseFraction: 1 },
    fx: (280 - 330) * 0.02,
    fy: 0,
  },
  {
    name: "alternate exhale right: the right half spreads",
    fn: motionAlternate,
    p: { ...RIGHT, side: 1 },
    f: { phaseType: "exhale", label: "exhale right", phaseFraction: 1 },
    fx: 0.6 * u100,
    fy: 0,
  },
  {
    name: "alternate exhale right: the left half rests",
    fn: motionAlternate,
    p: { x: 130, y: H / 2, side: -1 },
    f: { phaseType: "exhale", label: "exhale right", phaseFraction: 1 },
    n: [1, 0],
    fx: 0.1,
    fy: 0,
    opacity: 0.475,
  },
  // lunar
  {
    name: "lunar inhale drifts left and in",
    fn: motionLunar,
    p: BELOW,
    f: { phaseType: "inhale", phaseFraction: 1 },
    fx: -0.15,
    fy: -u100 * 0.3,
  },
  {
    name: "lunar exhale drifts left faster and up",
    fn: motionLunar,
    p: RIGHT,
    f: { phaseType: "exhale", phaseFraction: 1 },
    fx: -0.35,
    fy: -0.05,
  },
  {
    name: "lunar hold damps to 0.2",
    fn: motionLunar,
    p: RIGHT,
    fx: -0.03,
    fy: 0,
    opacity: 0.5 + (0.4 - 0.5) * 0.1,
  },
  // belly
  {
    name: "belly inhale rises and widens",
    fn: motionBelly,
    p: RIGHT,
    f: { phaseType: "inhale", phaseFraction: 1 },
    fx: 0.3,
    fy: -0.6,
  },
  {
    name: "belly exhale sinks and narrows",
    fn: motionBelly,
    p: RIGHT,
    f: { phaseType: "exhale", phaseFraction: 1 },
    fx: -0.2,
    fy: 0.39,
  },
  {
    name: "belly hold returns to the middle height",
    fn: motionBelly,
    p: { x: 100, y: H / 2 - 100 },
    fx: 0,
    fy: 0.3,
  },
  // sedation, halfway through the practice
  {
    name: "sedation inhale slows with the rounds",
    fn: motionSedation,
    p: RIGHT,
    f: { phaseType: "inhale", phaseFraction: 1, roundFraction: 0.5 },
    fx: -u100 * 0.6 * 0.7 * (1 + 40 / 125.1),
    fy: 0,
    opacity: 0.5 + (0.65 * 0.85 - 0.5) * 0.1,
  },
  {
    name: "sedation hold damps to 0.2",
    fn: motionSedation,
    p: RIGHT,
    f: { roundFraction: 0.5 },
    n: [1, -1],
    fx: 0.5 * 0.7 * 0.2,
    fy: -0.5 * 0.7 * 0.2,
    opacity: 0.5 + (0.55 * 0.85 - 0.5) * 0.075,
  },
  {
    name: "sedation exhale pushes out",
    fn: motionSedation,
    p: RIGHT,
    f: { phaseType: "exhale", phaseFraction: 0, roundFraction: 0 },
    fx: u100 * 0.15 * (1 + 20 / 130.1),
    fy: 0,
  },
  // river: noiseOffsetX's fraction below 0.6 flows in the stream
  {
    name: "river stream flows right, pulled to the centre line",
    fn: motionRiver,
    p: { x: 0, y: H / 2 + 20, noiseOffsetX: 3.5 },
    fx: 0.5,
    fy: -0.16,
  },
  {
    name: "river bank drifts slowly, away from the stream",
    fn: motionRiver,
    p: { x: 0, y: H / 2 + 10, noiseOffsetX: 3.7 },
    fx: 0.05,
    fy: 0.1,
  },
  {
    name: "river bank far from the stream is not pushed",
    fn: motionRiver,
    p: { x: 0, y: H / 2 - 60, noiseOffsetX: 3.7 },
    fx: 0.05,
    fy: 0,
  },
  // warm pulse at the top of its pulse pulls in, at its bottom pushes out
  {
    name: "warm pulse at its top pulls in",
    fn: motionWarmPulse,
    p: RIGHT,
    f: { time: Math.PI / 0.8 },
    fx: -u100 * 0.15 * (1 + 20 / 130.1),
    fy: 0,
    opacity: 0.5 + (0.6 - 0.5) * 0.075,
  },
  {
    name: "warm pulse at its bottom pushes out",
    fn: motionWarmPulse,
    p: RIGHT,
    f: { time: (3 * Math.PI) / 0.8 },
    fx: u100 * 0.15 * (1 + 20 / 130.1),
    fy: 0,
  },
  // orbit: clockwise on screen (down on the right), inward beyond 80 px, outward within it
  {
    name: "orbit beyond 80 px turns and pulls in",
    fn: motionOrbit,
    p: RIGHT,
    fx: u100 * (80 - 100.1) * 0.002,
    fy: 0.15 / 2.001,
  },
  {
    name: "orbit within 80 px turns and pushes out",
    fn: motionOrbit,
    p: { x: W / 2 - 40, y: H / 2 },
    fx: -(40 / 40.1) * (80 - 40.1) * 0.002,
    fy: -0.15 / 1.401,
  },
  // sensory, by prompt
  {
    name: "sensory touch gathers to the centre",
    fn: motionSensory,
    p: { x: W / 2 + 100, y: H / 2 + 100 },
    f: { promptIndex: 1 },
    fx: -0.3,
    fy: -0.3,
    opacity: 0.5 + (0.55 - 0.5) * 0.1,
  },
  {
    name: "sensory hear sways",
    fn: motionSensory,
    p: { x: 100, y: 0 },
    f: { promptIndex: 2, time: Math.PI / 3 },
    fx: 0.3,
    fy: 0,
  },
  {
    name: "sensory smell rises",
    fn: motionSensory,
    p: { x: 100, y: 100 },
    f: { promptIndex: 3 },
    fx: 0,
    fy: -0.2,
    opacity: 0.5 + (0.35 - 0.5) * 0.1,
  },
  {
    name: "sensory taste gathers harder",
    fn: motionSensory,
    p: RIGHT,
    f: { promptIndex: 4 },
    fx: -0.5,
    fy: 0,
    opacity: 0.5 + (0.3 - 0.5) * 0.1,
  },
  {
    name: "sensory past the fifth prompt: noise alone",
    fn: motionSensory,
    p: RIGHT,
    f: { promptIndex: 7 },
    n: [0.5, -0.5],
    fx: 0.15,
    fy: -0.15,
    opacity: 0.5,
  },
  // ambient
  {
    name: "ambient: the noise drift alone",
    fn: motionAmbient,
    p: RIGHT,
    f: { phaseType: "inhale", phaseFraction: 1 },
    n: [0.5, -0.5],
    fx: 0.2,
    fy: -0.2,
  },
];

describe("the motion functions' forces", () => {
  it.each(cases)("$name", ({ fn, p, f, n, fx, fy, opacity }) => {
    const part = particle(p);
    const force = forceOn(fn, part, frame(f), ...(n ?? [0, 0]));
    expect(force.fx).toBeCloseTo(fx, 10);
    expect(force.fy).toBeCloseTo(fy, 10);
    if (opacity !== undefined) expect(part.opacity).toBeCloseTo(opacity, 10);
  });

  it("snowfall twinkles on inhale, up to 0.9", () => {
    // sin(5·0 + 10·0.2) = sin(2) ≈ 0.91 > 0.7
    const p = particle({ noiseOffsetX: 0.2, opacity: 0.85 });
    forceOn(motionSnowfall, p, frame({ phaseType: "inhale", phaseFraction: 1 }));
    expect(p.opacity).toBe(0.9);
    const calm = particle({ noiseOffsetX: 0, opacity: 0.5 });
    forceOn(motionSnowfall, calm, frame({ phaseType: "inhale", phaseFraction: 1 }));
    expect(calm.opacity).toBeCloseTo(0.5 + (0.75 - 0.5) * 0.1, 10);
  });

  it("eases the size toward a multiple of the base size", () => {
    const p = particle({ baseSize: 2, size: 1 });
    forceOn(motionConverge, p, frame({ phaseType: "inhale", phaseFraction: 1 }));
    expect(p.size).toBeCloseTo(1 + (2.6 - 1) * 0.1, 10);
  });

  const reentries = [
    {
      name: "snowfall below H + 20 comes back at the top",
      fn: motionSnowfall,
      f: {},
      p: { x: 50, y: H + 21 },
      x: 0.25 * W,
      y: -10,
    },
    {
      name: "snowfall at H + 20 stays",
      fn: motionSnowfall,
      f: {},
      p: { x: 50, y: H + 20 },
      x: 50,
      y: H + 20,
    },
    {
      name: "lunar left of -20 comes back at the right",
      fn: motionLunar,
      f: {},
      p: { x: -21, y: 100 },
      x: W + 10,
      y: 100,
    },
    { name: "lunar at -20 stays", fn: motionLunar, f: {}, p: { x: -20, y: 100 }, x: -20, y: 100 },
    {
      name: "river stream past W + 20 comes back in the band",
      fn: motionRiver,
      f: {},
      p: { x: W + 21, y: 50, noiseOffsetX: 0.1 },
      x: -15,
      y: H / 2 - 16,
    },
    {
      name: "river bank past W + 20 comes back at -20",
      fn: motionRiver,
      f: {},
      p: { x: W + 21, y: 50, noiseOffsetX: 0.9 },
      x: -20,
      y: 50,
    },
    {
      name: "river bank at W + 20 stays",
      fn: motionRiver,
      f: {},
      p: { x: W + 20, y: 50, noiseOffsetX: 0.9 },
      x: W + 20,
      y: 50,
    },
    {
      name: "sensory smell above -20 comes back at the bottom",
      fn: motionSensory,
      f: { promptIndex: 3 },
      p: { x: 50, y: -21 },
      x: 50,
      y: H + 10,
    },
    {
      name: "sensory hear above -20 stays",
      fn: motionSensory,
      f: { promptIndex: 2 },
      p: { x: 50, y: -21 },
      x: 50,
      y: -21,
    },
  ];
  it.each(reentries)("$name", ({ fn, f, p, x, y }) => {
    const part = particle(p);
    forceOn(fn, part, frame({ ...f, random: () => 0.25 }));
    expect(part.x).toBeCloseTo(x, 10);
    expect(part.y).toBeCloseTo(y, 10);
  });
});

describe("motionFor", () => {
  // "warm-pulse" is drawn by motionWarmPulse: each id names its function.
  const functionName = (id: string) =>
    "motion" + id.replace(/(^|-)([a-z])/g, (_, _dash: string, c: string) => c.toUpperCase());

  it.each([...MOTIONS])("finds %s, drawn by its own function", (id, fn) => {
    expect(motionFor(id)).toBe(fn);
    expect(fn.name).toBe(functionName(id));
  });

  it("moves every practice of the catalogue by a motion of the table", () => {
    const unknown = ALL_TECHNIQUES.filter((t) => !MOTIONS.has(t.visual.motion));
    expect(unknown.map((t) => `${t.name}: ${t.visual.motion}`)).toEqual([]);
  });

  it.each(["spiral", "", "Converge", "warm_pulse", "constructor", "toString", "__proto__"])(
    "moves the unknown %j like converge",
    (id) => {
      expect(MOTIONS.has(id)).toBe(false);
      expect(motionFor(id)).toBe(motionConverge);
    },
  );
});

describe("moveParticles", () => {
  const step = (
    state: ReturnType<typeof playerState>,
    phaseType: PhaseType = "hold",
    q = 0,
    label = "",
    r = 0,
    dt = 0.05,
  ) => moveParticles(state, W, H, dt, phaseType, q, label, r, () => 0.5);

  it("damps per frame, scales the force by the time step and then moves", () => {
    // Before the intro ends every practice drifts on 0.3 of the noise: here 0.3 × 0.5 × 0.8.
    const p = particle({ x: 100, y: 100, vx: 1, vy: -1, opacity: 0.75 });
    const state = playerState({
      introDone: false,
      technique: technique("orbit"),
      noise: () => 0.5,
      particles: [p],
    });
    step(state, "inhale", 1);
    expect(p.vx).toBeCloseTo(0.92 + 0.12 * 0.05 * 8, 12);
    expect(p.vy).toBeCloseTo(-0.92 + 0.12 * 0.05 * 8, 12);
    expect(p.x).toBeCloseTo(100 + p.vx, 12);
    expect(p.y).toBeCloseTo(100 + p.vy, 12);
    expect(p.opacity).toBeCloseTo(0.75 + (0.35 - 0.75) * 0.1, 12);
  });

  it("samples the noise at the particle's own offsets, moved along by the time", () => {
    const seen: [number, number][] = [];
    const p = particle({ noiseOffsetX: 10, noiseOffsetY: 20 });
    const state = playerState({ time: 2, noise: (x, y) => (seen.push([x, y]), 0), particles: [p] });
    step(state);
    expect(seen).toEqual([
      [10.6, 20],
      [10, 20.6],
    ]);
  });

  it("moves no particle of any motion more than 1.8 px a frame, nor far past the margin", () => {
    const random = seeded(7);
    let largest = 0;
    let outermost = -Infinity;
    for (const motion of MOTIONS.keys()) {
      const particles = Array.from({ length: 70 }, () => spawnParticle(W, H, random));
      particles[0].x = W / 2; // the very centre
      particles[0].y = H / 2;
      particles[1].vx = 40; // an already fast one
      const state = playerState({
        technique: technique(motion),
        noise: makeNoise2D(random),
        particles,
      });
      for (let i = 0; i < 200; i++) {
        const before = particles.map((p) => [p.x, p.y]);
        const phase: PhaseType = (["inhale", "hold", "exhale"] as const)[Math.floor(i / 20) % 3];
        step(state, phase, (i % 20) / 20, "inhale left", 0.5, i % 50 === 0 ? 3 : 0.05);
        particles.forEach((p, j) => {
          const moved = Math.hypot(p.x - before[j][0], p.y - before[j][1]);
          // One that left at an edge and came back at the other re-entered: it did not move so.
          if (moved < W / 2) largest = Math.max(largest, moved);
          outermost = Math.max(outermost, -p.x, p.x - W, -p.y, p.y - H);
        });
      }
    }
    // Past the margin a particle is turned back within three frames of its fastest travel.
    expect(outermost).toBeLessThanOrEqual(MARGIN + 3 * 1.8);
    expect(outermost).toBeGreaterThan(MARGIN);
    expect(largest).toBeLessThanOrEqual(1.8 + 1e-9);
    expect(largest).toBeGreaterThan(1.7);
  });

  it("also caps the closing burst, the strongest push", () => {
    const p = particle({ x: W / 2 + 1, y: H / 2 });
    const state = playerState({ done: true, doneTime: 0, particles: [p] });
    step(state, "hold", 0, "", 0, 0.5);
    expect(Math.hypot(p.vx, p.vy)).toBeCloseTo(1.8, 12);
  });

  it("sends a particle more than 20 px outside back by 0.5 px per frame on each such frame", () => {
    const left = particle({ x: -50, y: 100 });
    const below = particle({ x: 100, y: H + 50 });
    const state = playerState({ introDone: false, particles: [left, below] });
    step(state);
    expect([left.vx, left.vy]).toEqual([0.5, 0]);
    expect([below.vx, below.vy]).toEqual([0, -0.5]);
    step(state);
    expect(left.x).toBeCloseTo(-50 + 0.46, 12);
    expect(left.vx).toBeCloseTo(0.46 + 0.5, 12);
    const inside = particle({ x: -20, y: H + 20 });
    step(playerState({ introDone: false, particles: [inside] }));
    expect([inside.vx, inside.vy]).toEqual([0, 0]);
  });

  it("moves an unknown motion like converge", () => {
    const a = particle(RIGHT);
    const b = particle(RIGHT);
    step(playerState({ technique: technique("converge"), particles: [a] }), "inhale", 0.5);
    step(playerState({ technique: technique("spiral"), particles: [b] }), "inhale", 0.5);
    expect(a.vx).toBeLessThan(0);
    expect(b).toEqual(a);
  });

  it("hands the motion the label, the round fraction and the prompt index", () => {
    const leftP = particle({ x: 100, y: 100, side: -1 });
    const rightP = particle({ x: 360, y: 100, side: 1 });
    step(
      playerState({ technique: technique("alternate"), particles: [leftP, rightP] }),
      "inhale",
      0,
      "inhale left",
    );
    expect(leftP.vx).toBeGreaterThan(0);
    expect(rightP.vx).toBe(0);
    expect(leftP.opacity).toBeGreaterThan(rightP.opacity);

    const early = particle(RIGHT);
    const late = particle(RIGHT);
    step(playerState({ technique: technique("sedation"), particles: [early] }), "inhale", 1, "", 0);
    step(playerState({ technique: technique("sedation"), particles: [late] }), "inhale", 1, "", 1);
    expect(late.vx / early.vx).toBeCloseTo(0.4, 10);

    const smell = particle({ x: 100, y: 100 });
    step(playerState({ technique: technique("sensory"), promptIndex: 3, particles: [smell] }));
    expect(smell.vy).toBeCloseTo(-0.2 * 0.4, 12);
  });
});

describe("the closing sequence", () => {
  const state = (doneTime: number, p: Particle) =>
    playerState({ technique: technique("orbit"), done: true, doneTime, particles: [p] });
  const step = (s: ReturnType<typeof playerState>) =>
    moveParticles(s, W, H, 0.05, "hold", 0, "", 0, () => 0.5);

  it.each([
    // burst: outward from the centre and upward, strongest at its start
    {
      s: 0,
      vx: u100 * 2.5 * 0.4,
      vy: -0.3 * 0.4,
      opacity: 0.5 + (0.95 - 0.5) * 0.25,
      size: 2 + (3.6 - 2) * 0.2,
    },
    {
      s: 0.6,
      vx: u100 * 1.25 * 0.4,
      vy: -0.15 * 0.4,
      opacity: 0.5 + (0.825 - 0.5) * 0.25,
      size: 2 + (3.1 - 2) * 0.2,
    },
    // swirl: clockwise on screen, so down on the right of the centre, fading to nothing at 3.5 s
    { s: 1.2, vx: 0, vy: 0.3 * 0.4, opacity: 0.5, size: 2 },
    { s: 2.35, vx: 0, vy: 0.15 * 0.4, opacity: 0.5 + (0.425 - 0.5) * 0.075, size: 2 },
    // settle: no force, the opacity sinks toward 0.15 × (1 − g)
    { s: 3.5, vx: 0, vy: 0, opacity: 0.5 + (0.15 - 0.5) * 0.05, size: 2 },
  ])("at $s s", ({ s, vx, vy, opacity, size }) => {
    const p = particle(RIGHT);
    step(state(s, p));
    expect(p.vx).toBeCloseTo(vx, 10);
    expect(p.vy).toBeCloseTo(vy, 10);
    expect(p.opacity).toBeCloseTo(opacity, 10);
    expect(p.size).toBeCloseTo(size, 10);
  });

  it.each([
    { s: 3.5, factor: 0.92 },
    { s: 5, factor: 0.955 },
    { s: 6.5, factor: 0.99 },
    { s: 9, factor: 0.99 },
  ])("settle at $s s slows the velocity by $factor before the damping", ({ s, factor }) => {
    const p = particle({ ...RIGHT, vx: 1, vy: -1 });
    step(state(s, p));
    expect(p.vx).toBeCloseTo(factor * 0.92, 12);
    expect(p.vy).toBeCloseTo(-factor * 0.92, 12);
  });
});
