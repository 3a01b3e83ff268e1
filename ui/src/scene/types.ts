import type { Hsl, Technique } from "../catalogue/types";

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

/** What the scene reads and moves each frame. The player's state carries these fields among its
 * own; the scene knows nothing else of it. */
export interface SceneState {
  particles: Particle[];
  noise: Noise2D;
  technique: Technique;
  /** Scene time in seconds; grows while waiting and while paused too. */
  time: number;
  introDone: boolean;
  promptIndex: number;
  leafX: number;
  leafY: number;
  leafOpacity: number;
  done: boolean;
  doneTime: number;
  bgColor: Hsl;
}
