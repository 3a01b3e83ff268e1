// The force laws of the practices' motions, one per `motion` id. Each returns the force on one
// particle for one frame and eases its opacity and size; the integrator in motion.ts applies it.
import type { PhaseType } from "../catalogue/types";
import { lerp } from "../lib/math";
import type { Particle } from "./types";

export interface Force {
  fx: number;
  fy: number;
}

/** What every particle of one frame shares. */
export interface MotionFrame {
  W: number;
  H: number;
  /** "hold" whenever the breathing clock did not run. */
  phaseType: PhaseType;
  /** How far into its phase the breathing clock is, 0 to 1. */
  phaseFraction: number;
  label: string;
  /** How far into its rounds the practice is, 0 for mindfulness practices. */
  roundFraction: number;
  promptIndex: number;
  /** The scene's clock, in seconds. */
  time: number;
  /** Seconds since the last phase or prompt ended; the closing force reads it. */
  sinceDone: number;
  dt: number;
  random: () => number;
}

/** (ux, uy): the unit vector toward the centre; d: the distance to it (at least 0.1). */
export type MotionFn = (
  p: Particle,
  ux: number,
  uy: number,
  d: number,
  nX: number,
  nY: number,
  f: MotionFrame,
) => Force;

/** How far past the edge a particle may drift before it is turned back. */
export const MARGIN = 20;

export function easeOpacity(p: Particle, v: number, k: number, dt: number) {
  p.opacity = lerp(p.opacity, v, k * dt);
}

export function easeSize(p: Particle, m: number, k: number, dt: number) {
  p.size = lerp(p.size, m * p.baseSize, k * dt);
}

export const motionConverge: MotionFn = (p, ux, uy, d, nX, nY, f) => {
  let fx = nX;
  let fy = nY;
  const { phaseFraction, dt } = f;
  if (f.phaseType === "inhale") {
    const a = (0.3 + 0.7 * phaseFraction) * (1 + 50 / (d + 20));
    fx += ux * a;
    fy += uy * a;
    easeOpacity(p, 0.5 + 0.2 * phaseFraction, 2, dt);
    easeSize(p, 1 + 0.3 * phaseFraction, 2, dt);
  } else if (f.phaseType === "hold") {
    fx = (fx + ux * 0.1) * 0.3;
    fy = (fy + uy * 0.1) * 0.3;
    easeOpacity(p, 0.6 + 0.1 * Math.sin(2 * f.time + p.noiseOffsetX), 2, dt);
  } else {
    const a = (0.2 + 0.6 * phaseFraction) * (1 + 30 / (d + 30));
    fx -= ux * a;
    fy -= uy * a + 0.15 * phaseFraction;
    easeOpacity(p, 0.5 - 0.2 * phaseFraction, 2, dt);
    easeSize(p, 1 - 0.2 * phaseFraction, 2, dt);
  }
  return { fx, fy };
};

export const motionWave: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  const { W, H, phaseFraction, time, dt } = f;
  let fx = 0.5 * nX;
  let fy = 0.3 * nY + 0.6 * Math.sin((2 * Math.PI * p.x) / W + 0.8 * time);
  if (f.phaseType === "inhale") {
    fy += (H / 2 - p.y) * 0.005 * (1 + phaseFraction);
    easeOpacity(p, 0.55 + 0.15 * phaseFraction, 2, dt);
  } else if (f.phaseType === "exhale") {
    fy += (p.homeY - p.y) * 0.003;
    fx += 0.3 * Math.cos(time + p.noiseOffsetX);
    easeOpacity(p, 0.4 - 0.1 * phaseFraction, 2, dt);
  } else {
    fx *= 0.3;
    fy *= 0.3;
    easeOpacity(p, 0.5, 2, dt);
  }
  return { fx, fy };
};

export const motionSnowfall: MotionFn = (p, _ux, _uy, _d, nX, _nY, f) => {
  const { W, H, phaseFraction, time, dt } = f;
  let fx = 0.4 * nX + 0.2 * Math.sin(0.3 * time + p.noiseOffsetY);
  let fy = 0.3 + 0.15 * Math.sin(0.5 * time + p.noiseOffsetX);
  if (f.phaseType === "inhale") {
    fy += 0.2 * phaseFraction;
    easeOpacity(p, 0.6 + 0.15 * phaseFraction, 2, dt);
    if (Math.sin(5 * time + 10 * p.noiseOffsetX) > 0.7) p.opacity = Math.min(p.opacity + 0.15, 0.9);
  } else if (f.phaseType === "exhale") {
    fy -= 0.1;
    fx += (W / 2 - p.x) * 0.002;
    easeOpacity(p, 0.35, 2, dt);
  } else {
    fy *= 0.3;
    easeOpacity(p, 0.45, 2, dt);
  }
  if (p.y > H + 20) {
    p.y = -10;
    p.x = f.random() * W;
  }
  return { fx, fy };
};

export const motionAlternate: MotionFn = (p, ux, uy, _d, nX, nY, f) => {
  const { W, H, phaseFraction, dt, label } = f;
  let fx = 0.5 * nX;
  let fy = 0.5 * nY;
  if (f.phaseType === "inhale") {
    const left = label.includes("left");
    if (p.side === (left ? -1 : 1)) {
      const tx = left ? W / 2 - 50 : W / 2 + 50;
      fx += (tx - p.x) * 0.01 * (1 + phaseFraction);
      fy += (H / 2 - p.y) * 0.005 * (1 + phaseFraction);
      easeOpacity(p, 0.6 + 0.15 * phaseFraction, 2, dt);
    } else {
      fx *= 0.2;
      fy *= 0.2;
      easeOpacity(p, 0.25, 2, dt);
    }
  } else if (f.phaseType === "exhale") {
    const right = label.includes("right");
    if (p.side === (right ? 1 : -1)) {
      fx -= ux * 0.3 * (1 + phaseFraction);
      fy -= uy * 0.3 * (1 + phaseFraction);
      easeOpacity(p, 0.5 - 0.15 * phaseFraction, 2, dt);
    } else {
      fx *= 0.2;
      fy *= 0.2;
      easeOpacity(p, 0.25, 2, dt);
    }
  } else {
    fx *= 0.3;
    fy *= 0.3;
    easeOpacity(p, 0.45, 2, dt);
  }
  return { fx, fy };
};

export const motionLunar: MotionFn = (p, ux, uy, _d, nX, nY, f) => {
  const { W, phaseFraction, time, dt } = f;
  let fx = 0.4 * nX - 0.15;
  let fy = 0.4 * nY + 0.1 * Math.sin(0.4 * time + p.noiseOffsetX);
  if (f.phaseType === "inhale") {
    fx += ux * 0.2 * (1 + 0.5 * phaseFraction);
    fy += uy * 0.2 * (1 + 0.5 * phaseFraction);
    easeOpacity(p, 0.5 + 0.15 * phaseFraction, 1.5, dt);
  } else if (f.phaseType === "exhale") {
    fx -= 0.2 * phaseFraction;
    fy -= 0.05;
    easeOpacity(p, 0.35 - 0.1 * phaseFraction, 1.5, dt);
  } else {
    fx *= 0.2;
    fy *= 0.2;
    easeOpacity(p, 0.4, 2, dt);
  }
  // At the margin's own line: any further out and the margin turns the particle back first.
  if (p.x < -MARGIN) p.x = W + 10;
  return { fx, fy };
};

export const motionBelly: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  const { W, H, phaseFraction, dt } = f;
  let fx = 0.3 * nX;
  let fy = 0.3 * nY;
  if (f.phaseType === "inhale") {
    fy -= 0.4 * (1 + 0.5 * phaseFraction);
    fx += (p.x - W / 2) * 0.003 * phaseFraction;
    easeOpacity(p, 0.5 + 0.2 * phaseFraction, 2, dt);
    easeSize(p, 1 + 0.4 * phaseFraction, 2, dt);
  } else if (f.phaseType === "exhale") {
    fy += 0.3 * (1 + 0.3 * phaseFraction);
    fx += (W / 2 - p.x) * 0.002 * phaseFraction;
    easeOpacity(p, 0.45 - 0.1 * phaseFraction, 2, dt);
    easeSize(p, 1 - 0.2 * phaseFraction, 2, dt);
  } else {
    fy += (H / 2 - p.y) * 0.003;
    easeOpacity(p, 0.45, 2, dt);
  }
  return { fx, fy };
};

export const motionSedation: MotionFn = (p, ux, uy, d, nX, nY, f) => {
  const { phaseFraction, roundFraction, dt } = f;
  const m = 1 - 0.6 * roundFraction;
  let fx = 0.5 * nX * m;
  let fy = 0.5 * nY * m;
  if (f.phaseType === "inhale") {
    const a = (0.2 + 0.4 * phaseFraction) * m * (1 + 40 / (d + 25));
    fx += ux * a;
    fy += uy * a;
    easeOpacity(p, (0.5 + 0.15 * phaseFraction) * (1 - 0.3 * roundFraction), 2, dt);
  } else if (f.phaseType === "hold") {
    fx *= 0.2;
    fy *= 0.2;
    easeOpacity(p, 0.55 * (1 - 0.3 * roundFraction), 1.5, dt);
  } else {
    const a = (0.15 + 0.3 * phaseFraction) * m * (1 + 20 / (d + 30));
    fx -= ux * a;
    fy -= uy * a;
    easeOpacity(p, (0.4 - 0.1 * phaseFraction) * (1 - 0.4 * roundFraction), 2, dt);
  }
  return { fx, fy };
};

export const motionRiver: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  const { W, H, time, dt } = f;
  const yc = H / 2;
  let fx: number;
  let fy: number;
  if (p.noiseOffsetX - Math.floor(p.noiseOffsetX) < 0.6) {
    fx = 0.5 + 0.15 * nX;
    fy =
      0.1 * nY +
      0.12 * Math.sin((2.5 * Math.PI * p.x) / W + 0.7 * time + p.noiseOffsetY) -
      (p.y - yc) * 0.008;
    easeOpacity(p, 0.35 + 0.1 * Math.sin(0.8 * time + p.noiseOffsetY), 1.5, dt);
    easeSize(p, 0.9, 2, dt);
    if (p.x > W + 20) {
      p.x = -15;
      p.y = yc + (f.random() - 0.5) * 64;
    }
  } else {
    fx = 0.25 * nX + 0.05;
    fy = 0.25 * nY;
    if (Math.abs(p.y - yc) < 48) fy += 0.1 * Math.sign(p.y - yc);
    easeOpacity(p, 0.2 + 0.05 * Math.sin(0.5 * time + p.noiseOffsetX), 1, dt);
    easeSize(p, 0.7, 2, dt);
    if (p.x > W + MARGIN) p.x = -20;
  }
  return { fx, fy };
};

export const motionWarmPulse: MotionFn = (p, ux, uy, d, nX, nY, f) => {
  const pulse = 0.5 + 0.5 * Math.sin(0.4 * f.time);
  const a = (pulse - 0.5) * 0.3 * (1 + 20 / (d + 30));
  easeOpacity(p, 0.35 + 0.25 * pulse, 1.5, f.dt);
  easeSize(p, 0.9 + 0.3 * pulse, 2, f.dt);
  return { fx: 0.3 * nX + ux * a, fy: 0.3 * nY + uy * a };
};

export const motionOrbit: MotionFn = (p, _ux, _uy, d, nX, nY, f) => {
  const { W, H } = f;
  const theta = Math.atan2(p.y - H / 2, p.x - W / 2);
  const a = 0.15 / (1 + 0.01 * d);
  const w = (80 - d) * 0.002;
  const sx = p.x < W / 2 ? -1 : 1;
  const sy = p.y < H / 2 ? -1 : 1;
  easeOpacity(p, 0.4 + 0.1 * Math.sin(0.5 * f.time + p.noiseOffsetX), 1.5, f.dt);
  return {
    fx: Math.cos(theta + Math.PI / 2) * a + 0.15 * nX + ((sx * Math.abs(p.x - W / 2)) / d) * w,
    fy: Math.sin(theta + Math.PI / 2) * a + 0.15 * nY + ((sy * Math.abs(p.y - H / 2)) / d) * w,
  };
};

export const motionSensory: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  const { W, H, time, dt } = f;
  let fx = 0.3 * nX;
  let fy = 0.3 * nY;
  switch (f.promptIndex) {
    case 0:
      easeOpacity(p, 0.5 + 0.2 * Math.sin(4 * time + 5 * p.noiseOffsetX), 3, dt);
      easeSize(p, 1.2, 2, dt);
      break;
    case 1:
      fx += (W / 2 - p.x) * 0.003;
      fy += (H / 2 - p.y) * 0.003;
      easeOpacity(p, 0.55, 2, dt);
      easeSize(p, 1.4, 1.5, dt);
      break;
    case 2:
      fx += 0.3 * Math.sin(1.5 * time + 0.05 * p.y);
      easeOpacity(p, 0.4 + 0.15 * Math.sin(2 * time + p.noiseOffsetY), 2, dt);
      break;
    case 3:
      fy -= 0.2;
      fx += 0.15 * Math.sin(0.5 * time + p.noiseOffsetX);
      easeOpacity(p, 0.35, 2, dt);
      if (p.y < -20) p.y = H + 10;
      break;
    case 4:
      fx += (W / 2 - p.x) * 0.005;
      fy += (H / 2 - p.y) * 0.005;
      easeOpacity(p, 0.3, 2, dt);
      easeSize(p, 0.8, 2, dt);
      break;
  }
  return { fx, fy };
};

export const motionAmbient: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  easeOpacity(p, 0.35 + 0.1 * Math.sin(0.6 * f.time + p.noiseOffsetX), 1.5, f.dt);
  easeSize(p, 1 + 0.15 * Math.sin(0.3 * f.time + p.noiseOffsetY), 1.5, f.dt);
  return { fx: 0.4 * nX, fy: 0.4 * nY };
};

// A Map, so that a motion named like an Object property ("constructor") still falls back.
export const MOTIONS: ReadonlyMap<string, MotionFn> = new Map<string, MotionFn>([
  ["converge", motionConverge],
  ["wave", motionWave],
  ["snowfall", motionSnowfall],
  ["alternate", motionAlternate],
  ["lunar", motionLunar],
  ["belly", motionBelly],
  ["sedation", motionSedation],
  ["river", motionRiver],
  ["warm-pulse", motionWarmPulse],
  ["orbit", motionOrbit],
  ["sensory", motionSensory],
  ["ambient", motionAmbient],
]);

/** The motion function of a `motion` id; an unknown id moves like "converge". */
export function motionFor(motion: string): MotionFn {
  return MOTIONS.get(motion) ?? motionConverge;
}
