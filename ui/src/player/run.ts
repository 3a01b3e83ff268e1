// What one player has done so far, shared by its handlers and its frame loop.
import type { SessionDraft } from "./draft";

export interface Run {
  draft?: SessionDraft;
  recorded: boolean;
  /** The record sent said the practice was completed. */
  completed: boolean;
  /** onComplete has been called. */
  finished: boolean;
  /** Closed by the user: no draft or record any more, and no completion unless already recorded. */
  closed: boolean;
  beginTimer?: number;
  begun: boolean;
  muted: boolean;
}

export function newRun(): Run {
  return {
    recorded: false,
    completed: false,
    finished: false,
    closed: false,
    begun: false,
    muted: false,
  };
}
