// The records the web UI reads through the commands.

export interface SituationalSnapshot {
  score: number;
  interval_min: number;
  label: string;
  contextual_message: string;
  in_meeting: boolean;
  current_app: string | null;
  continuous_screen_min: number;
  cumulative_meeting_min_today: number;
  after_hours: boolean;
}

export interface SessionStats {
  completed: number;
  total: number;
}
