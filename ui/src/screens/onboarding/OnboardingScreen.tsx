import { useEffect, useRef, useState, type MouseEvent } from "react";
import {
  isPanelAboveTray,
  markOnboarded,
  requestNotificationPermission,
  setAnalyticsConsent,
} from "../../api/commands";
import { onPageVisibilityChange, pageHidden } from "../../pageVisibility";
import { useMounted } from "../shared/useMounted";
import { bulletDelay, ONBOARDING_SLIDES, type OnboardingSlide } from "./slides";
import "../shared/frame.css";
import "./OnboardingScreen.css";

export interface OnboardingScreenProps {
  onDone: () => void;
}

// Buttons and dots handle their own presses; only the background advances.
const own = (action: () => void) => (e: MouseEvent) => {
  e.stopPropagation();
  action();
};

export function OnboardingScreen({ onDone }: OnboardingScreenProps) {
  const mounted = useMounted();
  const [index, setIndex] = useState(0);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const slide = ONBOARDING_SLIDES[index];
  const isConsent = slide.kind === "consent";
  const belowPanel = useTrayBelowPanel();

  const next = () => {
    if (busyRef.current || isConsent) return;
    setIndex(Math.min(index + 1, ONBOARDING_SLIDES.length - 1));
  };

  const choose = async (granted: boolean) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    // One after another, each failure ignored: onboarding ends whatever the native side stored.
    const quietly = (call: Promise<unknown>) => call.catch(() => {});
    await quietly(setAnalyticsConsent(granted));
    await quietly(requestNotificationPermission());
    await quietly(markOnboarded());
    if (mounted.current) onDone();
  };

  return (
    <div
      className="pelune-onboarding"
      style={{ cursor: isConsent ? "default" : "pointer" }}
      onClick={next}
    >
      <div className="onboarding-backdrop" />
      {index === 0 && (
        <div className={"onboarding-here" + (belowPanel ? " is-below" : "")} aria-hidden="true">
          <svg
            className="onboarding-here-arrow"
            width="16"
            height="20"
            viewBox="0 0 16 20"
            fill="none"
            stroke="currentColor"
            strokeWidth="1.4"
            strokeLinecap="round"
            strokeLinejoin="round"
          >
            <path
              d={
                belowPanel
                  ? "M8 18 L8 2 M8 18 L3 13 M8 18 L13 13"
                  : "M8 2 L8 18 M8 2 L3 7 M8 2 L13 7"
              }
            />
          </svg>
          <span className="onboarding-here-text">
            {belowPanel ? "I live down here." : "I live up here."}
          </span>
        </div>
      )}
      <div className="onboarding-content">
        {ONBOARDING_SLIDES.length > 1 && (
          <div className="onboarding-dots">
            {ONBOARDING_SLIDES.map((_, i) => (
              <button
                key={i}
                type="button"
                aria-label={`Slide ${i + 1}`}
                className={
                  "onboarding-dot" +
                  (i < index ? " is-passed" : "") +
                  (i === index ? " is-current" : "")
                }
                onClick={own(() => setIndex(i))}
              />
            ))}
          </div>
        )}
        {/* Keyed by index: a new element on every change, so the entries replay. */}
        <div key={index} className="onboarding-slide">
          <SlideParts slide={slide} />
          {slide.kind === "consent" ? (
            <div className="onboarding-consent-actions">
              <button
                type="button"
                className="onboarding-btn"
                disabled={busy}
                onClick={own(() => void choose(true))}
              >
                {busy ? "Welcome…" : "Share anonymous analytics"}
              </button>
              <button
                type="button"
                className="onboarding-btn onboarding-btn-secondary"
                disabled={busy}
                onClick={own(() => void choose(false))}
              >
                Continue without analytics
              </button>
            </div>
          ) : (
            <button
              type="button"
              className="onboarding-btn"
              disabled={busy}
              onClick={own(() => setIndex(index + 1))}
            >
              Continue
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

// Whether the tray icon sits below the panel, asked when the screen mounts and at every showing
// of the panel (the icon may have reported its place only since); unknown counts as above.
function useTrayBelowPanel(): boolean {
  const [below, setBelow] = useState(false);
  useEffect(() => {
    let gone = false;
    const ask = () => {
      if (pageHidden()) return;
      isPanelAboveTray().then(
        (above) => !gone && setBelow(above === true),
        () => {},
      );
    };
    ask();
    const stop = onPageVisibilityChange(ask);
    return () => {
      gone = true;
      stop();
    };
  }, []);
  return below;
}

function SlideParts({ slide }: { slide: OnboardingSlide }) {
  if (slide.kind === "consent") {
    return (
      <>
        <svg
          className="onboarding-lock-icon"
          width="48"
          height="48"
          viewBox="0 0 24 24"
          fill="none"
          stroke="currentColor"
          strokeWidth="1.6"
          strokeLinecap="round"
          strokeLinejoin="round"
          aria-hidden="true"
        >
          <rect x="4" y="11" width="16" height="10" rx="2" />
          <path d="M8 11 V7 a4 4 0 0 1 8 0 V11" />
        </svg>
        <div className="onboarding-title">{slide.title}</div>
        <div className="onboarding-note">
          <div className="onboarding-note-head">{slide.noteHead}</div>
          {slide.note}
        </div>
      </>
    );
  }
  return (
    <>
      <img
        className="onboarding-logo"
        src="/icons/pelune-logo.png"
        alt="Pelune"
        onError={(e) => {
          e.currentTarget.style.display = "none";
        }}
      />
      {slide.eyebrow && <div className="onboarding-eyebrow">{slide.eyebrow}</div>}
      <div className="onboarding-title">{slide.title}</div>
      {slide.body && <div className="onboarding-body">{slide.body}</div>}
      {slide.bullets && (
        <ul className="onboarding-checklist">
          {slide.bullets.map((text, i) => (
            <li
              key={text}
              className="onboarding-bullet"
              style={{ animationDelay: `${bulletDelay(i)}s` }}
            >
              <span className="onboarding-check">
                <svg
                  width="11"
                  height="11"
                  viewBox="0 0 24 24"
                  fill="none"
                  stroke="currentColor"
                  strokeWidth="3"
                  strokeLinecap="round"
                  strokeLinejoin="round"
                  aria-hidden="true"
                >
                  <polyline points="20 6 9 17 4 12" />
                </svg>
              </span>
              {text}
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
