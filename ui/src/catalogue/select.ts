// Which practices are open for a completed count, which one to start with, and how long one runs.
import { TIERS, tierFor, tierIndex } from "./tiers";
import { ALL_TECHNIQUES } from "./techniques";
import type { Technique } from "./types";

export function isLocked(technique: Technique, completed: number): boolean {
  return tierIndex(technique.unlockTier) > tierIndex(tierFor(completed).id);
}

export function unlockedTechniques(completed: number): Technique[] {
  return ALL_TECHNIQUES.filter((t) => !isLocked(t, completed));
}

/** Box Breath for a first-ever practice, else any open practice; `random` gives [0, 1). */
export function pickTechnique(completed: number, random: () => number = Math.random): Technique {
  if (completed === 0) return ALL_TECHNIQUES.find((t) => t.name === "Box Breath")!;
  const open = unlockedTechniques(completed);
  return open[Math.floor(random() * open.length)];
}

/** The real length in seconds; the seconds in a subtitle are display text only. */
export function techniqueDurationSec(technique: Technique): number {
  if (technique.kind === "breathing")
    return technique.phases.reduce((sum, p) => sum + p.duration, 0) * technique.rounds;
  return technique.prompts.reduce((sum, p) => sum + p.duration, 0);
}

/** The picker's tooltip of a locked practice, e.g. "Opens after 40 more practices · Radiance". */
export function lockTooltip(technique: Technique, completed: number): string {
  const tier = TIERS[tierIndex(technique.unlockTier)];
  const remaining = (tier?.threshold ?? 0) - completed;
  return `Opens after ${remaining} more ${remaining === 1 ? "practice" : "practices"} · ${tier?.name ?? technique.unlockTier}`;
}
