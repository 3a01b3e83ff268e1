// The particles' motion: a noise drift plus the force law of the practice's motion (forces.ts), or
// the closing force once the practice is over, stepped once per frame. Velocities are in pixels
// per frame; forces are scaled by the time step.
import type { PhaseType } from "../catalogue/types";
import { easeOpacity, easeSize, type Force, MARGIN, type MotionFrame, motionFor } from "./forces";
import type { Particle, SceneState } from "./types";

const MAX_SPEED = 1.8;

/** Burst, swirl and settle after the last phase or prompt, by the time since it ended. */
export function closingForce(
  p: Particle,
  ux: number,
  uy: number,
  nX: number,
  nY: number,
  f: MotionFrame,
): Force {
  const { W, H, sinceDone, dt } = f;
  if (sinceDone < 1.2) {
    const g = (1.2 - sinceDone) / 1.2;
    easeOpacity(p, 0.7 + 0.25 * g, 5, dt);
    easeSize(p, 1.3 + 0.5 * g, 4, dt);
    return { fx: -ux * 2.5 * g + 0.5 * nX, fy: -uy * 2.5 * g + 0.5 * nY - 0.3 * g };
  }
  if (sinceDone < 3.5) {
    const g = (sinceDone - 1.2) / 2.3;
    const theta = Math.atan2(p.y - H / 2, p.x - W / 2);
    easeOpacity(p, 0.5 - 0.15 * g, 1.5, dt);
    return {
      fx: Math.cos(theta + Math.PI / 2) * 0.3 * (1 - g) + 0.2 * nX,
      fy: Math.sin(theta + Math.PI / 2) * 0.3 * (1 - g) + 0.2 * nY,
    };
  }
  const g = Math.min((sinceDone - 3.5) / 3, 1);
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
  phaseFraction: number,
  label: string,
  roundFraction: number,
  random: () => number = Math.random,
): void {
  const time = state.time;
  const noise = state.noise;
  const motion = motionFor(state.technique.visual.motion);
  const frame: MotionFrame = {
    W,
    H,
    phaseType,
    phaseFraction,
    label,
    roundFraction,
    promptIndex: state.promptIndex,
    time,
    sinceDone: state.doneTime,
    dt,
    random,
  };
  const cx = W / 2;
  const cy = H / 2;
  for (const p of state.particles) {
    const nX = noise(p.noiseOffsetX + 0.3 * time, p.noiseOffsetY) * 0.8;
    const nY = noise(p.noiseOffsetX, p.noiseOffsetY + 0.3 * time) * 0.8;
    const dx = cx - p.x;
    const dy = cy - p.y;
    const d = Math.sqrt(dx * dx + dy * dy) + 0.1;
    const ux = dx / d;
    const uy = dy / d;

    let force: Force;
    if (state.done) {
      force = closingForce(p, ux, uy, nX, nY, frame);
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
