import { useEffect, useState, type CSSProperties } from "react";
import { pss4History, type Pss4HistoryEntry } from "../../api/commands";
import { getVersion, openUrl } from "../../bridge";
import { useSessionStats } from "../../hooks/useSessionStats";
import { useSnapshot } from "../../hooks/useSnapshot";
import { BackArrowIcon } from "../shared/BackArrowIcon";
import { orbDiscStyle } from "../shared/Orb";
import { CONTACT_URL } from "./contact";
import { Pss4Sparkline } from "./Pss4Sparkline";
import { ringStyle, tierCard } from "./tierCard";
import { useAnalyticsConsent } from "./useAnalyticsConsent";
import "../shared/frame.css";
import "./SoulScreen.css";

export interface SoulScreenProps {
  onBack: () => void;
  onOpenPss4: () => void;
}

/** The word shown for the snapshot's label; another label is shown as it comes. */
export const STRESS_LABEL_TEXT: Record<string, string> = {
  calm: "Calm",
  normal: "Normal",
  dense: "Dense",
  heavy: "Heavy",
};

const PLANET_SHADOWS = {
  glow: "0 0 28px 4px",
  glowFaint: "0 0 64px 16px",
  drop: "0 14px 36px rgba(0, 0, 0, 0.35)",
};

// One read at mount; an answer after the screen has left is dropped. A failure keeps the start.
function useReadOnce<T>(read: () => Promise<T>, start: T): T {
  const [value, setValue] = useState(start);
  useEffect(() => {
    let live = true;
    read().then(
      (v) => live && setValue(v),
      () => {},
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per mount: each showing of the screen is a fresh mount
  }, []);
  return value;
}

const readHistory = pss4History;
const NO_HISTORY: Pss4HistoryEntry[] = [];

export function SoulScreen({ onBack, onOpenPss4 }: SoulScreenProps) {
  const snapshot = useSnapshot();
  const stats = useSessionStats();
  const rawVersion = useReadOnce(getVersion, "");
  const version = typeof rawVersion === "string" ? rawVersion : "";
  const rawHistory = useReadOnce(readHistory, NO_HISTORY);
  const history = Array.isArray(rawHistory) ? rawHistory : NO_HISTORY;
  const [analyticsOn, setAnalytics] = useAnalyticsConsent();

  const n = stats.completed;
  const score = snapshot?.score ?? 100;
  const label = snapshot?.label ?? "calm";
  const card = tierCard(n);
  const h = history.length;

  const openContact = () => {
    openUrl(CONTACT_URL).catch(() => {
      // Nothing to show: the link simply did not open.
    });
  };

  return (
    <div className="pelune-soul">
      <div className="soul-backdrop" />
      <div className="soul-content" style={{ "--tier-hue": card.hue } as CSSProperties}>
        <button
          type="button"
          className="soul-close"
          title="Back"
          aria-label="Back"
          onClick={onBack}
        >
          <BackArrowIcon />
        </button>
        <div className="soul-header">My Soul</div>

        <div className="soul-planet-wrap">
          <div className="soul-planet" style={orbDiscStyle(score, PLANET_SHADOWS)} />
          {Array.from({ length: card.rings }, (_, i) => (
            <div key={i} className="soul-ring" style={ringStyle(i, card.hue)} />
          ))}
        </div>
        <div className="soul-stress">Today: {STRESS_LABEL_TEXT[label] ?? label}</div>

        <div className="soul-card soul-card-progress">
          <div className="soul-tier-headline">
            <span className="soul-tier-name">{card.level}</span>
            {card.toNext && <span className="soul-tier-sub">{card.toNext}</span>}
          </div>
          <div className="soul-sessions-row">
            <span className="soul-sessions-num">{n}</span>
            <span className="soul-sessions-label">sessions</span>
          </div>
          <div className="soul-tier-track">
            <div className="soul-tier-track-fill" style={{ width: `${card.fillPercent}%` }} />
            {card.markers.map((m) => (
              <div
                key={m.name}
                className={"soul-tier-marker" + (m.reached ? " is-reached" : "")}
                style={{ left: `${m.left}%` }}
                title={`${m.name} · ${m.threshold} sessions`}
              >
                <span className="soul-tier-marker-num">{m.threshold}</span>
              </div>
            ))}
          </div>
        </div>

        <div className="soul-card soul-card-cta">
          <div className="soul-cta-title">Mental health check-in</div>
          <div className="soul-cta-blurb">
            {h === 0
              ? "Take the 1-minute test. Your scores stay with you."
              : `${h} check-in${h === 1 ? "" : "s"} so far. Lower is calmer.`}
          </div>
          {h > 0 && <Pss4Sparkline history={history} />}
          <button type="button" className="soul-cta-btn" onClick={onOpenPss4}>
            {h === 0 ? "Begin" : "Take again"}
          </button>
        </div>

        <div className="soul-card soul-card-toggle">
          <div className="soul-toggle-row">
            <div className="soul-toggle-text">
              <div className="soul-cta-title">Anonymous analytics</div>
              <div className="soul-cta-blurb">
                Helps shape what to improve next. Stress scores, breath patterns, and anything that
                identifies you stay on your computer.
              </div>
            </div>
            <label className="soul-switch">
              <input
                type="checkbox"
                aria-label="Toggle anonymous analytics"
                checked={analyticsOn}
                onChange={(e) => setAnalytics(e.target.checked)}
              />
              <span className="soul-switch-track">
                <span className="soul-switch-knob" />
              </span>
            </label>
          </div>
        </div>

        <div className="soul-card soul-card-cta">
          <div className="soul-cta-title">Message the founder</div>
          <div className="soul-cta-blurb">
            Tell me what is working, what is not, and what you would love to see next.
          </div>
          <button type="button" className="soul-cta-btn" onClick={openContact}>
            Open
          </button>
        </div>

        <div className="soul-footer">
          Pelune runs entirely on your computer. No accounts, no profiles. Analytics are anonymous,
          optional, and only sent if you choose. Breathe easy.
          {version !== "" && <div className="soul-version">Version {version}</div>}
        </div>
      </div>
    </div>
  );
}
