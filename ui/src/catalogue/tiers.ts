// The tiers the user climbs by completing practices, and the count arithmetic over them.
import type { Tier } from "./types";

export const TIERS: readonly Tier[] = [
  { id: "spark", name: "Spark", threshold: 0 },
  { id: "glow", name: "Glow", threshold: 5 },
  { id: "shine", name: "Shine", threshold: 15 },
  { id: "radiance", name: "Radiance", threshold: 40 },
  { id: "brilliance", name: "Brilliance", threshold: 80 },
];

/** The highest tier reached with `completed` practices. */
export function tierFor(completed: number): Tier {
  let reached = TIERS[0];
  for (const tier of TIERS) if (tier.threshold <= completed) reached = tier;
  return reached;
}

export function nextTier(tier: Tier): Tier | undefined {
  const i = TIERS.findIndex((t) => t.id === tier.id);
  return i < 0 ? undefined : TIERS[i + 1];
}

export function sessionsToNextTier(completed: number): number {
  const next = nextTier(tierFor(completed));
  return next ? Math.max(0, next.threshold - completed) : 0;
}

/** Position in TIERS; an unknown id sorts after every tier, so it never opens. */
export function tierIndex(id: string): number {
  const i = TIERS.findIndex((t) => t.id === id);
  return i < 0 ? TIERS.length : i;
}
