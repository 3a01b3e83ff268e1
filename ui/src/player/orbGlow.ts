// The orb's outer shadows (its two glows and the drop shadow under it) drawn on a canvas once per
// palette. As box-shadows the web view re-blurred them in software on every frame, and inside the
// card's column they also widened what the column's exit blur has to cover.

import type { OrbPalette } from "./orb";

/** The orb's radius and the canvas's half side, in CSS pixels: the drop shadow reaches furthest. */
export const ORB_RADIUS = 90;
export const GLOW_HALF = 216;
/** The drop shadow's hole under the orb: how far inside its edge it ends, how soft that end is. */
const HOLE_INSET = 6;
const HOLE_FEATHER = 8;

interface OuterShadow {
  dy: number;
  blur: number;
  spread: number;
  color: string;
}

/** Bottom first: the drop shadow, then the faint glow, then the glow, as box-shadow stacks them. */
export function orbShadows(p: Pick<OrbPalette, "glow" | "glowFaint">): OuterShadow[] {
  return [
    { dy: 24, blur: 50, spread: 0, color: "rgba(0, 0, 0, 0.4)" },
    { dy: 0, blur: 64, spread: 16, color: p.glowFaint },
    { dy: 0, blur: 28, spread: 4, color: p.glow },
  ];
}

/** The part of a 2-D context the drawing uses. */
export type GlowContext = Pick<
  CanvasRenderingContext2D,
  | "setTransform"
  | "clearRect"
  | "beginPath"
  | "arc"
  | "fill"
  | "shadowColor"
  | "shadowBlur"
  | "shadowOffsetX"
  | "shadowOffsetY"
  | "fillStyle"
  | "globalCompositeOperation"
>;

/**
 * Draws the shadows of an orb centred on a canvas of side 2 × GLOW_HALF × ratio pixels. Canvas
 * shadows have the box-shadow's Gaussian (sigma half the blur) but ignore the transform, so all
 * is in device pixels. Each disc is drawn far off the canvas with its shadow offset back, so
 * only the shadow lands.
 */
export function drawOrbGlow(ctx: GlowContext, shadows: OuterShadow[], ratio: number): void {
  const centre = GLOW_HALF * ratio;
  const away = 4 * centre;
  const disc = (radius: number, blur: number, dy: number) => {
    ctx.shadowBlur = blur * ratio;
    ctx.shadowOffsetX = away;
    ctx.shadowOffsetY = dy * ratio;
    ctx.beginPath();
    ctx.arc(centre - away, centre, radius * ratio, 0, 2 * Math.PI);
    ctx.fill();
  };
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, 2 * centre, 2 * centre);
  ctx.fillStyle = "#000";
  const [drop, ...glows] = shadows;
  ctx.globalCompositeOperation = "source-over";
  ctx.shadowColor = drop.color;
  disc(ORB_RADIUS + drop.spread, drop.blur, drop.dy);
  // Box-shadows are not painted under their box, and the orb lets a little through: the dark
  // drop shadow is cleared under it. The light glows are left whole there: while Begin blurs
  // the orb's edge outwards, the glow under it keeps that edge as soft as the blur of both
  // together was, where a hole would show as a ring.
  ctx.globalCompositeOperation = "destination-out";
  ctx.shadowColor = "#000";
  disc(ORB_RADIUS - HOLE_INSET, HOLE_FEATHER, 0);
  ctx.globalCompositeOperation = "source-over";
  for (const s of glows) {
    ctx.shadowColor = s.color;
    disc(ORB_RADIUS + s.spread, s.blur, s.dy);
  }
  ctx.shadowColor = "transparent";
  ctx.shadowBlur = 0;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = 0;
}
