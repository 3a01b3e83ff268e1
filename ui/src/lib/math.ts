// Small pure helpers shared by the player, the scene and the screens that show the orb.
import type { Hsl } from "../catalogue/types";

/** a + (b − a) × t, t not clamped; easing toward v with factor k is lerp(value, v, k). */
export function lerp(a: number, b: number, t: number): number {
  return a + (b - a) * t;
}

/** Eases a colour; the hue goes the short way round the circle. */
export function lerpHsl(a: Hsl, b: Hsl, t: number): Hsl {
  let d = b[0] - a[0];
  if (d > 180) d -= 360;
  else if (d < -180) d += 360;
  return [(((a[0] + d * t + 360) % 360) + 360) % 360, lerp(a[1], b[1], t), lerp(a[2], b[2], t)];
}

export interface TextMeasurer {
  measureText(text: string): { width: number };
}

/** Breaks text at single spaces into lines narrower than maxWidth; a too-wide word stands alone. */
export function wrapText(ctx: TextMeasurer, text: string, maxWidth: number): string[] {
  const words = text.split(" ");
  const lines: string[] = [];
  let line = words[0];
  for (const word of words.slice(1)) {
    const joined = `${line} ${word}`;
    if (ctx.measureText(joined).width < maxWidth) line = joined;
    else {
      lines.push(line);
      line = word;
    }
  }
  lines.push(line);
  return lines;
}
