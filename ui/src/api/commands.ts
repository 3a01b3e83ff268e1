// The program's commands as the page calls them: each one's name on the wire, its arguments and
// its answer, in one table. Components call the typed functions below and never spell a name or
// an argument key; the mock bridge of the tests answers by the same table.
import { invoke, read } from "../bridge";

/** The load snapshot (get_situational_snapshot). */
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

/** The practice statistics (get_session_stats). */
export interface SessionStats {
  completed: number;
  total: number;
}

/** One check-in of the history (pss4_history). */
export interface Pss4HistoryEntry {
  date: string;
  score: number;
}

/** One practice as it is recorded (record_session). */
export interface SessionRecord {
  sessionId: string;
  startedAt: string;
  techniqueName: string;
  techniqueKind: string;
  intendedDurationSec: number;
  actualDurationSec: number;
  completed: boolean;
}

type NoArgs = Record<string, never>;

/** Each command by its wire name: what it takes and what it answers. */
export interface CommandTable {
  is_onboarded: { args: NoArgs; answer: boolean };
  mark_onboarded: { args: NoArgs; answer: null };
  claim_first_open_today: { args: NoArgs; answer: boolean };
  hide_panel: { args: NoArgs; answer: null };
  is_panel_above_tray: { args: NoArgs; answer: boolean };
  resize_panel: { args: { width: number; height: number }; answer: null };
  set_session_active: { args: { active: boolean }; answer: null };
  record_session: { args: SessionRecord; answer: null };
  get_session_stats: { args: NoArgs; answer: SessionStats };
  log_event: { args: { eventType: string; meta?: unknown }; answer: null };
  submit_pss4: { args: { answers: number[] }; answer: number };
  dismiss_pss4: { args: NoArgs; answer: null };
  pss4_history: { args: NoArgs; answer: Pss4HistoryEntry[] };
  should_show_pss4: { args: NoArgs; answer: boolean };
  set_analytics_consent: { args: { granted: boolean }; answer: null };
  analytics_consent_status: { args: NoArgs; answer: boolean | null };
  get_situational_snapshot: { args: NoArgs; answer: SituationalSnapshot };
  request_notification_permission: { args: NoArgs; answer: null };
  snooze_for_minutes: { args: { minutes: number }; answer: null };
  cancel_snooze: { args: NoArgs; answer: null };
}

export type CommandName = keyof CommandTable;
export type CommandArgs<N extends CommandName> = CommandTable[N]["args"];
export type CommandAnswer<N extends CommandName> = CommandTable[N]["answer"];

function call<N extends CommandName>(name: N, args: CommandArgs<N>): Promise<CommandAnswer<N>> {
  return invoke<CommandAnswer<N>>(name, args as Record<string, unknown>);
}

export const isOnboarded = () => call("is_onboarded", {});
export const markOnboarded = () => call("mark_onboarded", {});
export const claimFirstOpenToday = () => call("claim_first_open_today", {});
export const hidePanel = () => call("hide_panel", {});
export const isPanelAboveTray = () => call("is_panel_above_tray", {});
export const setSessionActive = (active: boolean) => call("set_session_active", { active });
export const recordSession = (record: SessionRecord) => call("record_session", record);
export const getSessionStats = () => call("get_session_stats", {});
export const logEvent = (eventType: string, meta?: unknown) =>
  call("log_event", meta === undefined ? { eventType } : { eventType, meta });
export const submitPss4 = (answers: number[]) => call("submit_pss4", { answers });
export const dismissPss4 = () => call("dismiss_pss4", {});
export const pss4History = () => call("pss4_history", {});
export const setAnalyticsConsent = (granted: boolean) => call("set_analytics_consent", { granted });
export const analyticsConsentStatus = () => call("analytics_consent_status", {});
// Polled all day, shown or hidden: read through the page's own scheme, not a script message.
export const getSituationalSnapshot = () =>
  read<CommandAnswer<"get_situational_snapshot">>("get_situational_snapshot");
export const requestNotificationPermission = () => call("request_notification_permission", {});
