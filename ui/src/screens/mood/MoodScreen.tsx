import { useEffect, useRef, useState } from "react";
import { usePageClock } from "../../pageClock";
import { orbDiscStyle } from "../shared/Orb";
import { MOOD_LABELS, MOOD_THANKS_MS } from "./moodLabels";
import "../shared/frame.css";
import "./MoodScreen.css";

export interface MoodScreenProps {
  /** Called once, the thanks' time after the choice. */
  onDone: () => void;
}

const ORB_STYLE = orbDiscStyle(100, {
  glow: "0 0 32px 6px",
  glowFaint: "0 0 72px 18px",
  drop: "0 14px 40px rgba(0, 0, 0, 0.35)",
});

export function MoodScreen({ onDone }: MoodScreenProps) {
  const clock = usePageClock();
  const [step, setStep] = useState<"ask" | "thanks">("ask");
  // The root re-renders with a new callback (snapshot polls); that must not restart the timer.
  const done = useRef(onDone);
  done.current = onDone;

  useEffect(() => {
    if (step !== "thanks") return;
    const timer = clock.setTimeout(() => done.current(), MOOD_THANKS_MS);
    return () => clock.clearTimeout(timer);
  }, [step, clock]);

  // Which dot was pressed is not kept anywhere: every choice and "Skip" thank the same way.
  const answer = () => setStep("thanks");

  return (
    <div className="pelune-mood">
      <div className="mood-backdrop" />
      <div className="mood-content">
        <div className="mood-orb" style={ORB_STYLE} />
        {step === "ask" ? (
          <>
            <div className="mood-eyebrow">After breath</div>
            <div className="mood-question">How does this feel?</div>
            <div className="mood-dots">
              {MOOD_LABELS.map((label, i) => (
                <div key={label} className="mood-dot-wrap">
                  <button
                    type="button"
                    className={`mood-dot mood-dot-${i + 1}`}
                    aria-label={label}
                    title={label}
                    onClick={answer}
                  />
                  <span className="mood-dot-label">{label}</span>
                </div>
              ))}
            </div>
            <button type="button" className="mood-skip" onClick={answer}>
              Skip
            </button>
          </>
        ) : (
          <div className="mood-thanks">
            <div className="mood-thanks-line">Have a good time.</div>
            <div className="mood-thanks-sub">Come back to feel calm.</div>
          </div>
        )}
      </div>
    </div>
  );
}
