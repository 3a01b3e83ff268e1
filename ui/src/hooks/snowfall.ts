// The first-session snow: flakes falling at their own speed and swaying, in CSS pixels.

export interface Snowflake {
  /** Horizontal home position; the flake sways 8 px either side of it. */
  x: number;
  y: number;
  r: number;
  /** Pixels per second. */
  vy: number;
  /** Sway phase and its speed, radians and radians per second. */
  drift: number;
  driftSpeed: number;
  alpha: number;
}

export const SNOWFLAKE_COUNT = 60;
/** A frame never moves the flakes by more than this, so a stall does not make them jump. */
export const MAX_SNOW_STEP_SEC = 0.05;

export function createSnowflake(width: number, height: number, random: () => number): Snowflake {
  return {
    x: random() * width,
    // Every flake starts above the visible area.
    y: random() * height - height,
    r: 1 + 2.4 * random(),
    vy: 18 + 28 * random(),
    drift: 2 * Math.PI * random(),
    driftSpeed: 0.4 + 0.6 * random(),
    alpha: 0.45 + 0.45 * random(),
  };
}

/** Advances one flake by `dt` seconds; answers where to draw it this frame. */
export function stepSnowflake(
  flake: Snowflake,
  dt: number,
  width: number,
  height: number,
  random: () => number,
): { x: number; y: number } {
  flake.y += flake.vy * dt;
  flake.drift += flake.driftSpeed * dt;
  const drawX = flake.x + 8 * Math.sin(flake.drift);
  if (flake.y > height + 4) {
    flake.y = -4;
    flake.x = random() * width;
  }
  return { x: drawX, y: flake.y };
}
