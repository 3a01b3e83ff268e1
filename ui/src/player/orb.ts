// The orb's colours by load score: the overlay's StressBall, "My Soul" and the mood screen.

export interface OrbPalette {
  highlight: string;
  mid: string;
  edge: string;
  glow: string;
  glowFaint: string;
}

const BANDS: { from: number; hue: number; palette: OrbPalette }[] = [
  {
    from: 80,
    hue: 220,
    palette: {
      highlight: "rgba(255, 255, 255, 0.97)",
      mid: "hsla(220, 25%, 92%, 0.95)",
      edge: "hsla(220, 40%, 72%, 0.9)",
      glow: "hsla(220, 55%, 75%, 0.5)",
      glowFaint: "hsla(220, 50%, 70%, 0.2)",
    },
  },
  {
    from: 60,
    hue: 280,
    palette: {
      highlight: "rgba(252, 250, 255, 0.96)",
      mid: "hsla(280, 40%, 82%, 0.95)",
      edge: "hsla(280, 55%, 58%, 0.9)",
      glow: "hsla(280, 65%, 62%, 0.55)",
      glowFaint: "hsla(280, 60%, 58%, 0.22)",
    },
  },
  {
    from: 40,
    hue: 330,
    palette: {
      highlight: "rgba(255, 248, 250, 0.95)",
      mid: "hsla(330, 55%, 78%, 0.95)",
      edge: "hsla(330, 65%, 52%, 0.9)",
      glow: "hsla(330, 75%, 58%, 0.6)",
      glowFaint: "hsla(330, 70%, 52%, 0.25)",
    },
  },
  {
    from: 20,
    hue: 12,
    palette: {
      highlight: "rgba(255, 238, 232, 0.95)",
      mid: "hsla(12, 65%, 70%, 0.95)",
      edge: "hsla(12, 75%, 48%, 0.9)",
      glow: "hsla(12, 85%, 55%, 0.65)",
      glowFaint: "hsla(12, 80%, 48%, 0.28)",
    },
  },
  {
    from: -Infinity,
    hue: 355,
    palette: {
      highlight: "rgba(255, 230, 226, 0.95)",
      mid: "hsla(355, 70%, 65%, 0.95)",
      edge: "hsla(355, 80%, 45%, 0.9)",
      glow: "hsla(355, 90%, 50%, 0.7)",
      glowFaint: "hsla(355, 85%, 45%, 0.3)",
    },
  },
];

// A score that is not a number falls through every band to the last.
const bandOf = (score: number) => BANDS.find((b) => score >= b.from) ?? BANDS[BANDS.length - 1];

export function orbPalette(score: number): OrbPalette {
  return { ...bandOf(score).palette };
}

/** Hue and strength of the orb's cloud layer: none from 80 up, 1.25 at 0 and below. */
export function orbCloud(score: number): { hue: number; strength: number } {
  const s = Math.min(100, Math.max(0, score));
  return { hue: bandOf(score).hue, strength: Math.max(0, (80 - s) / 80) ** 0.7 * 1.25 };
}
