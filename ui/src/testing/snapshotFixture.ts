// A load snapshot for tests and browser scenarios: the given score and label, the rest at rest.
import type { SituationalSnapshot } from "../api/commands";

export function snapshotOf(score: number, label: string): SituationalSnapshot {
  return {
    score,
    interval_min: 90,
    label,
    contextual_message: "",
    in_meeting: false,
    current_app: null,
    continuous_screen_min: 0,
    cumulative_meeting_min_today: 0,
    after_hours: false,
  };
}
