import { afterEach, beforeEach, describe, expect, it } from "vitest";
import * as api from "../commands";
import type { SessionRecord } from "../commands";
import { installMockBridge, type MockBridge } from "../../testing/mockBridge";

let bridge: MockBridge;

beforeEach(() => {
  bridge = installMockBridge({
    invoke: {
      get_session_stats: () => ({ completed: 3, total: 5 }),
      submit_pss4: ({ answers }) => answers.reduce((a, b) => a + b, 0),
      mark_onboarded: () => {
        throw "Could not resolve config directory";
      },
    },
  });
});

afterEach(() => bridge.uninstall());

const RECORD: SessionRecord = {
  sessionId: "s-1",
  startedAt: "2026-03-02T10:00:00.000Z",
  techniqueName: "Box Breath",
  techniqueKind: "breathing",
  intendedDurationSec: 64,
  actualDurationSec: 12,
  completed: false,
};

describe("the commands as the page sends them", () => {
  // Each function, and the message it must put on the wire: the native side's names and keys.
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["isOnboarded", () => api.isOnboarded(), "is_onboarded", {}],
    ["markOnboarded", () => api.markOnboarded(), "mark_onboarded", {}],
    ["claimFirstOpenToday", () => api.claimFirstOpenToday(), "claim_first_open_today", {}],
    ["hidePanel", () => api.hidePanel(), "hide_panel", {}],
    ["isPanelAboveTray", () => api.isPanelAboveTray(), "is_panel_above_tray", {}],
    ["setSessionActive", () => api.setSessionActive(true), "set_session_active", { active: true }],
    ["recordSession", () => api.recordSession(RECORD), "record_session", { ...RECORD }],
    ["getSessionStats", () => api.getSessionStats(), "get_session_stats", {}],
    ["logEvent without meta", () => api.logEvent("x"), "log_event", { eventType: "x" }],
    [
      "logEvent with meta",
      () => api.logEvent("session_completed", {}),
      "log_event",
      { eventType: "session_completed", meta: {} },
    ],
    ["submitPss4", () => api.submitPss4([1, 2, 3, 4]), "submit_pss4", { answers: [1, 2, 3, 4] }],
    ["dismissPss4", () => api.dismissPss4(), "dismiss_pss4", {}],
    ["pss4History", () => api.pss4History(), "pss4_history", {}],
    [
      "setAnalyticsConsent",
      () => api.setAnalyticsConsent(false),
      "set_analytics_consent",
      { granted: false },
    ],
    ["analyticsConsentStatus", () => api.analyticsConsentStatus(), "analytics_consent_status", {}],
    ["getSituationalSnapshot", () => api.getSituationalSnapshot(), "get_situational_snapshot", {}],
    [
      "requestNotificationPermission",
      () => api.requestNotificationPermission(),
      "request_notification_permission",
      {},
    ],
  ])("%s", async (_label, call, name, args) => {
    await call().catch(() => {});
    expect(bridge.calls).toEqual([{ kind: "invoke", name, args }]);
  });

  it("resolves with the answer and rejects with the error text", async () => {
    await expect(api.getSessionStats()).resolves.toEqual({ completed: 3, total: 5 });
    await expect(api.submitPss4([1, 2, 3, 4])).resolves.toBe(10);
    await expect(api.markOnboarded()).rejects.toBe("Could not resolve config directory");
  });
});
