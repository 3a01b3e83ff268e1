import type { CSSProperties } from "react";
import { orbPalette } from "../../player/orb";

/** Shadow geometry of an orb disc: the glow, the faint glow and the drop shadow. */
export interface OrbShadows {
  glow: string;
  glowFaint: string;
  drop: string;
}

/** The inline look of an orb disc: its gradient and shadows in the palette of `score`. */
export function orbDiscStyle(score: number, shadows: OrbShadows): CSSProperties {
  const p = orbPalette(score);
  return {
    background: `radial-gradient(circle at 35% 30%, ${p.highlight} 0%, ${p.mid} 45%, ${p.edge} 100%)`,
    boxShadow: [
      `${shadows.glow} ${p.glow}`,
      `${shadows.glowFaint} ${p.glowFaint}`,
      shadows.drop,
      "inset -22px -18px 36px rgba(0, 0, 0, 0.32)",
      "inset 14px 10px 26px rgba(255, 255, 255, 0.10)",
    ].join(", "),
  };
}
