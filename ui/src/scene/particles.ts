// The scene's particles: made once per player state, around the canvas centre.
import type { Particle } from "./types";

export const PARTICLE_COUNT = 70;

export function spawnParticle(
  width: number,
  height: number,
  random: () => number = Math.random,
): Particle {
  const angle = random() * Math.PI * 2;
  const dist = 30 + 120 * random();
  const x = width / 2 + Math.cos(angle) * dist;
  const y = height / 2 + Math.sin(angle) * dist;
  return {
    x,
    y,
    vx: 0,
    vy: 0,
    baseSize: 1.5 + 1.5 * random(),
    size: 1.5 + 1.5 * random(),
    opacity: 0.3 + 0.4 * random(),
    noiseOffsetX: 1000 * random(),
    noiseOffsetY: 1000 * random(),
    homeY: y,
    side: x < width / 2 ? -1 : 1,
  };
}
