// What the progress card and the planet's rings show for a count of completed practices.
import { nextTier, sessionsToNextTier, tierFor, TIERS } from "../../catalogue";

/** Completed practices that fill the whole track: the top tier's threshold. */
export const TRACK_FULL = TIERS[TIERS.length - 1].threshold;

const TIER_LOOK: Record<string, { hue: number; rings: number }> = {
  spark: { hue: 30, rings: 0 },
  glow: { hue: 335, rings: 1 },
  shine: { hue: 280, rings: 2 },
  radiance: { hue: 230, rings: 3 },
  brilliance: { hue: 210, rings: 4 },
};

export function tierHue(tierId: string): number {
  return TIER_LOOK[tierId]?.hue ?? TIER_LOOK.spark.hue;
}

export function tierRings(tierId: string): number {
  return TIER_LOOK[tierId]?.rings ?? 0;
}

export interface TierMarker {
  name: string;
  threshold: number;
  /** Left edge offset on the track, in %. */
  left: number;
  reached: boolean;
}

export interface TierCard {
  level: string;
  /** "3 to Glow"; none at the top tier. */
  toNext?: string;
  fillPercent: number;
  markers: TierMarker[];
  hue: number;
  rings: number;
}

export function tierCard(n: number): TierCard {
  const tier = tierFor(n);
  const next = nextTier(tier);
  return {
    level: `Level ${tier.name}`,
    toNext: next ? `${sessionsToNextTier(n)} to ${next.name}` : undefined,
    fillPercent: Math.min(100, (n / TRACK_FULL) * 100),
    // Fill and markers share one scale, so the fill reaches a marker exactly at its tier.
    markers: TIERS.filter((t) => t.threshold > 0).map((t) => ({
      name: t.name,
      threshold: t.threshold,
      left: (t.threshold / TRACK_FULL) * 100,
      reached: n >= t.threshold,
    })),
    hue: tierHue(tier.id),
    rings: tierRings(tier.id),
  };
}

/** The inline look of ring i (0 to 3) in the tier's hue. */
export function ringStyle(i: number, hue: number) {
  const front = i % 2 === 0;
  return {
    width: `${200 + 18 * i}px`,
    height: `${28 + 4 * i}px`,
    border: `1.5px solid hsla(${hue}, 70%, ${65 - 5 * i}%, ${round(0.55 - 0.08 * i)})`,
    boxShadow: `0 0 12px hsla(${hue}, 70%, 60%, ${round(0.25 - 0.04 * i)})`,
    transform:
      "translate(-50%,-50%) rotateX(72deg) rotate(-18deg)" + (front ? " translateY(-2px)" : ""),
    zIndex: front ? 3 : 1,
  };
}

// 0.55 − 0.08 × 3 is 0.31000000000000005 in floating point.
const round = (v: number) => Math.round(v * 100) / 100;
