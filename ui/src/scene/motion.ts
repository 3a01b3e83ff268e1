// The particles' motion: a noise drift plus the force law of the practice's motion, stepped once
// per frame. Velocities are in pixels per frame; forces are scaled by the time step.
import type { PhaseType } from "../catalogue/types";
import { lerp } from "../lib/math";
import type { Particle, SceneState } from "./types";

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
  q: number;
  label: string;
  /** Round fraction, 0 for mindfulness practices. */
  r: number;
  /** Prompt index. */
  k: number;
  t: number;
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

const MAX_SPEED = 1.8;
const MARGIN = 20;

function easeOpacity(p: Particle, v: number, k: number, dt: number) {
  p.opacity = lerp(p.opacity, v, k * dt);
}

function easeSize(p: Particle, m: number, k: number, dt: number) {
  p.size = lerp(p.size, m * p.baseSize, k * dt);
}

export const motionConverge: MotionFn = (p, ux, uy, d, nX, nY, f) => {
  let fx = nX;
  let fy = nY;
  const { q, dt } = f;
  if (f.phaseType === "inhale") {
    const a = (0.3 + 0.7 * q) * (1 + 50 / (d + 20));
    fx += ux * a;
    fy += uy * a;
    easeOpacity(p, 0.5 + 0.2 * q, 2, dt);
    easeSize(p, 1 + 0.3 * q, 2, dt);
  } else if (f.phaseType === "hold") {
    fx = (fx + ux * 0.1) * 0.3;
    fy = (fy + uy * 0.1) * 0.3;
    easeOpacity(p, 0.6 + 0.1 * Math.sin(2 * f.t + p.noiseOffsetX), 2, dt);
  } else {
    const a = (0.2 + 0.6 * q) * (1 + 30 / (d + 30));
    fx -= ux * a;
    fy -= uy * a + 0.15 * q;
    easeOpacity(p, 0.5 - 0.2 * q, 2, dt);
    easeSize(p, 1 - 0.2 * q, 2, dt);
  }
  return { fx, fy };
};

export const motionWave: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  const { W, H, q, t, dt } = f;
  let fx = 0.5 * nX;
  let fy = 0.3 * nY + 0.6 * Math.sin((2 * Math.PI * p.x) / W + 0.8 * t);
  if (f.phaseType === "inhale") {
    fy += (H / 2 - p.y) * 0.005 * (1 + q);
    easeOpacity(p, 0.55 + 0.15 * q, 2, dt);
  } else if (f.phaseType === "exhale") {
    fy += (p.homeY - p.y) * 0.003;
    fx += 0.3 * Math.cos(t + p.noiseOffsetX);
    easeOpacity(p, 0.4 - 0.1 * q, 2, dt);
  } else {
    fx *= 0.3;
    fy *= 0.3;
    easeOpacity(p, 0.5, 2, dt);
  }
  return { fx, fy };
};

export const motionSnowfall: MotionFn = (p, _ux, _uy, _d, nX, _nY, f) => {
  const { W, H, q, t, dt } = f;
  let fx = 0.4 * nX + 0.2 * Math.sin(0.3 * t + p.noiseOffsetY);
  let fy = 0.3 + 0.15 * Math.sin(0.5 * t + p.noiseOffsetX);
  if (f.phaseType === "inhale") {
    fy += 0.2 * q;
    easeOpacity(p, 0.6 + 0.15 * q, 2, dt);
    if (Math.sin(5 * t + 10 * p.noiseOffsetX) > 0.7) p.opacity = Math.min(p.opacity + 0.15, 0.9);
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
  const { W, H, q, dt, label } = f;
  let fx = 0.5 * nX;
  let fy = 0.5 * nY;
  if (f.phaseType === "inhale") {
    const left = label.includes("left");
    if (p.side === (left ? -1 : 1)) {
      const tx = left ? W / 2 - 50 : W / 2 + 50;
      fx += (tx - p.x) * 0.01 * (1 + q);
      fy += (H / 2 - p.y) * 0.005 * (1 + q);
      easeOpacity(p, 0.6 + 0.15 * q, 2, dt);
    } else {
      fx *= 0.2;
      fy *= 0.2;
      easeOpacity(p, 0.25, 2, dt);
    }
  } else if (f.phaseType === "exhale") {
    const right = label.includes("right");
    if (p.side === (right ? 1 : -1)) {
      fx -= ux * 0.3 * (1 + q);
      fy -= uy * 0.3 * (1 + q);
      easeOpacity(p, 0.5 - 0.15 * q, 2, dt);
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
  const { W, q, t, dt } = f;
  let fx = 0.4 * nX - 0.15;
  let fy = 0.4 * nY + 0.1 * Math.sin(0.4 * t + p.noiseOffsetX);
  if (f.phaseType === "inhale") {
    fx += ux * 0.2 * (1 + 0.5 * q);
    fy += uy * 0.2 * (1 + 0.5 * q);
    easeOpacity(p, 0.5 + 0.15 * q, 1.5, dt);
  } else if (f.phaseType === "exhale") {
    fx -= 0.2 * q;
    fy -= 0.05;
    easeOpacity(p, 0.35 - 0.1 * q, 1.5, dt);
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
  const { W, H, q, dt } = f;
  let fx = 0.3 * nX;
  let fy = 0.3 * nY;
  if (f.phaseType === "inhale") {
    fy -= 0.4 * (1 + 0.5 * q);
    fx += (p.x - W / 2) * 0.003 * q;
    easeOpacity(p, 0.5 + 0.2 * q, 2, dt);
    easeSize(p, 1 + 0.4 * q, 2, dt);
  } else if (f.phaseType === "exhale") {
    fy += 0.3 * (1 + 0.3 * q);
    fx += (W / 2 - p.x) * 0.002 * q;
    easeOpacity(p, 0.45 - 0.1 * q, 2, dt);
    easeSize(p, 1 - 0.2 * q, 2, dt);
  } else {
    fy += (H / 2 - p.y) * 0.003;
    easeOpacity(p, 0.45, 2, dt);
  }
  return { fx, fy };
};

export const motionSedation: MotionFn = (p, ux, uy, d, nX, nY, f) => {
  const { q, r, dt } = f;
  const m = 1 - 0.6 * r;
  let fx = 0.5 * nX * m;
  let fy = 0.5 * nY * m;
  if (f.phaseType === "inhale") {
    const a = (0.2 + 0.4 * q) * m * (1 + 40 / (d + 25));
    fx += ux * a;
    fy += uy * a;
    easeOpacity(p, (0.5 + 0.15 * q) * (1 - 0.3 * r), 2, dt);
  } else if (f.phaseType === "hold") {
    fx *= 0.2;
    fy *= 0.2;
    easeOpacity(p, 0.55 * (1 - 0.3 * r), 1.5, dt);
  } else {
    const a = (0.15 + 0.3 * q) * m * (1 + 20 / (d + 30));
    fx -= ux * a;
    fy -= uy * a;
    easeOpacity(p, (0.4 - 0.1 * q) * (1 - 0.4 * r), 2, dt);
  }
  return { fx, fy };
};

export const motionRiver: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  const { W, H, t, dt } = f;
  const yc = H / 2;
  let fx: number;
  let fy: number;
  if (p.noiseOffsetX - Math.floor(p.noiseOffsetX) < 0.6) {
    fx = 0.5 + 0.15 * nX;
    fy =
      0.1 * nY +
      0.12 * Math.sin((2.5 * Math.PI * p.x) / W + 0.7 * t + p.noiseOffsetY) -
      (p.y - yc) * 0.008;
    easeOpacity(p, 0.35 + 0.1 * Math.sin(0.8 * t + p.noiseOffsetY), 1.5, dt);
    easeSize(p, 0.9, 2, dt);
    if (p.x > W + 20) {
      p.x = -15;
      p.y = yc + (f.random() - 0.5) * 64;
    }
  } else {
    fx = 0.25 * nX + 0.05;
    fy = 0.25 * nY;
    if (Math.abs(p.y - yc) < 48) fy += 0.1 * Math.sign(p.y - yc);
    easeOpacity(p, 0.2 + 0.05 * Math.sin(0.5 * t + p.noiseOffsetX), 1, dt);
    easeSize(p, 0.7, 2, dt);
    if (p.x > W + MARGIN) p.x = -20;
  }
  return { fx, fy };
};

export const motionWarmPulse: MotionFn = (p, ux, uy, d, nX, nY, f) => {
  const pulse = 0.5 + 0.5 * Math.sin(0.4 * f.t);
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
  easeOpacity(p, 0.4 + 0.1 * Math.sin(0.5 * f.t + p.noiseOffsetX), 1.5, f.dt);
  return {
    fx: Math.cos(theta + Math.PI / 2) * a + 0.15 * nX + ((sx * Math.abs(p.x - W / 2)) / d) * w,
    fy: Math.sin(theta + Math.PI / 2) * a + 0.15 * nY + ((sy * Math.abs(p.y - H / 2)) / d) * w,
  };
};

export const motionSensory: MotionFn = (p, _ux, _uy, _d, nX, nY, f) => {
  const { W, H, t, dt } = f;
  let fx = 0.3 * nX;
  let fy = 0.3 * nY;
  switch (f.k) {
    case 0:
      easeOpacity(p, 0.5 + 0.2 * Math.sin(4 * t + 5 * p.noiseOffsetX), 3, dt);
      easeSize(p, 1.2, 2, dt);
      break;
    case 1:
      fx += (W / 2 - p.x) * 0.003;
      fy += (H / 2 - p.y) * 0.003;
      easeOpacity(p, 0.55, 2, dt);
      easeSize(p, 1.4, 1.5, dt);
      break;
    case 2:
      fx += 0.3 * Math.sin(1.5 * t + 0.05 * p.y);
      easeOpacity(p, 0.4 + 0.15 * Math.sin(2 * t + p.noiseOffsetY), 2, dt);
      break;
    case 3:
      fy -= 0.2;
      fx += 0.15 * Math.sin(0.5 * t + p.noiseOffsetX);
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
  easeOpacity(p, 0.35 + 0.1 * Math.sin(0.6 * f.t + p.noiseOffsetX), 1.5, f.dt);
  easeSize(p, 1 + 0.15 * Math.sin(0.3 * f.t + p.noiseOffsetY), 1.5, f.dt);
  return { fx: 0.4 * nX, fy: 0.4 * nY };
};

// A Map, so that a motion named like an Object property ("constructor") still falls back.
const MOTIONS = new Map<string, MotionFn>([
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

/** Burst, swirl and settle after the last phase or prompt, by the time since it ended. */
export function closingForce(
  p: Particle,
  ux: number,
  uy: number,
  nX: number,
  nY: number,
  s: number,
  f: MotionFrame,
): Force {
  const { W, H, dt } = f;
  if (s < 1.2) {
    const g = (1.2 - s) / 1.2;
    easeOpacity(p, 0.7 + 0.25 * g, 5, dt);
    easeSize(p, 1.3 + 0.5 * g, 4, dt);
    return { fx: -ux * 2.5 * g + 0.5 * nX, fy: -uy * 2.5 * g + 0.5 * nY - 0.3 * g };
  }
  if (s < 3.5) {
    const g = (s - 1.2) / 2.3;
    const theta = Math.atan2(p.y - H / 2, p.x - W / 2);
    easeOpacity(p, 0.5 - 0.15 * g, 1.5, dt);
    return {
      fx: Math.cos(theta + Math.PI / 2) * 0.3 * (1 - g) + 0.2 * nX,
      fy: Math.sin(theta + Math.PI / 2) * 0.3 * (1 - g) + 0.2 * nY,
    };
  }
  const g = Math.min((s - 3.5) / 3, 1);
  p.vx *= 0.92 + 0.07 * g;
  p.vy *= 0.92 + 0.07 * g;
  easeOpacity(p, 0.15 * (1 - g), 1, dt);
  return { fx: 0.1 * nX, fy: 0.1 * nY };
}

/** One frame of motion for every particle; the player skips it while paused. */
export function moveParticles(
  state: SceneState,
  W: number,
  H: number,
  dt: number,
  phaseType: PhaseType,
  q: number,
  label: string,
  r: number,
  random: () => number = Math.random,
): void {
  const t = state.time;
  const noise = state.noise;
  const motion = motionFor(state.technique.visual.motion);
  const frame: MotionFrame = { W, H, phaseType, q, label, r, k: state.promptIndex, t, dt, random };
  const cx = W / 2;
  const cy = H / 2;
  for (const p of state.particles) {
    const nX = noise(p.noiseOffsetX + 0.3 * t, p.noiseOffsetY) * 0.8;
    const nY = noise(p.noiseOffsetX, p.noiseOffsetY + 0.3 * t) * 0.8;
    const dx = cx - p.x;
    const dy = cy - p.y;
    const d = Math.sqrt(dx * dx + dy * dy) + 0.1;
    const ux = dx / d;
    const uy = dy / d;

    let force: Force;
    if (state.done) {
      force = closingForce(p, ux, uy, nX, nY, state.doneTime, frame);
    } else if (!state.introDone) {
      force = { fx: 0.3 * nX, fy: 0.3 * nY };
      easeOpacity(p, 0.35, 2, dt);
    } else {
      force = motion(p, ux, uy, d, nX, nY, frame);
    }

    p.vx = 0.92 * p.vx + force.fx * dt * 8;
    p.vy = 0.92 * p.vy + force.fy * dt * 8;
    const speed = Math.sqrt(p.vx * p.vx + p.vy * p.vy);
    if (speed > MAX_SPEED) {
      p.vx *= MAX_SPEED / speed;
      p.vy *= MAX_SPEED / speed;
    }
    p.x += p.vx;
    p.y += p.vy;

    if (p.x < -MARGIN) p.vx += 0.5;
    if (p.x > W + MARGIN) p.vx -= 0.5;
    if (p.y < -MARGIN) p.vy += 0.5;
    if (p.y > H + MARGIN) p.vy -= 0.5;
  }
}
