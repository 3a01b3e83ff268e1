// What a practice's record needs, taken when its intro ends, and the record itself.
import type { SessionRecord } from "../api/commands";
import { techniqueDurationSec } from "../catalogue";
import type { Technique } from "../catalogue/types";

export interface SessionDraft {
  /** UTC, YYYY-MM-DDTHH:mm:ss.sssZ. */
  startedAt: string;
  /** The page clock in milliseconds. */
  startTimeMs: number;
  techniqueName: string;
  techniqueKind: Technique["kind"];
  intendedDurationSec: number;
}

export function makeDraft(technique: Technique, wallNow: Date, pageNowMs: number): SessionDraft {
  return {
    startedAt: wallNow.toISOString(),
    startTimeMs: pageNowMs,
    techniqueName: technique.name,
    techniqueKind: technique.kind,
    intendedDurationSec: techniqueDurationSec(technique),
  };
}

/** The arguments of record_session; the duration runs on the page clock, halves rounding up. */
export function sessionRecord(
  draft: SessionDraft,
  sessionId: string,
  pageNowMs: number,
  completed: boolean,
): SessionRecord {
  return {
    sessionId,
    startedAt: draft.startedAt,
    techniqueName: draft.techniqueName,
    techniqueKind: draft.techniqueKind,
    intendedDurationSec: draft.intendedDurationSec,
    actualDurationSec: Math.max(0, Math.round((pageNowMs - draft.startTimeMs) / 1000)),
    completed,
  };
}
