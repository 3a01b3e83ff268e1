// The particle scene's records; they live in the player's state, the scene keeps none of its own.

export interface Particle {
  x: number;
  y: number;
  /** Pixels per frame. */
  vx: number;
  vy: number;
  baseSize: number;
  size: number;
  opacity: number;
  noiseOffsetX: number;
  noiseOffsetY: number;
  /** The height the wave scene pulls back to. */
  homeY: number;
  side: -1 | 1;
}

/** 2-D gradient noise: 0 at lattice points, within -1..1. */
export type Noise2D = (x: number, y: number) => number;
