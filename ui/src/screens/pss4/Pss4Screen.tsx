import { useRef, useState } from "react";
import { dismissPss4, submitPss4 } from "../../api/commands";
import { BackArrowIcon } from "../shared/BackArrowIcon";
import { useMounted } from "../shared/useMounted";
import {
  PSS4_OPTIONS,
  PSS4_PREFIX,
  PSS4_QUESTIONS,
  pss4Band,
  pss4BandColor,
  pss4Score,
} from "./pss4";
import "../shared/frame.css";
import "./Pss4Screen.css";

export interface Pss4ScreenProps {
  /** Every way out of the check-in: back, "Skip this week", "See history". */
  onDone: () => void;
}

export function Pss4Screen({ onDone }: Pss4ScreenProps) {
  const mounted = useMounted();
  const [mode, setMode] = useState<"questions" | "result">("questions");
  const [index, setIndex] = useState(0);
  const [answers, setAnswers] = useState<number[]>([]);
  const [busy, setBusy] = useState(false);
  const [score, setScore] = useState<number | null>(null);
  // A second press in the same tick must not see the old state: the ref is the guard.
  const busyRef = useRef(false);

  const choose = async (value: number) => {
    if (busyRef.current) return;
    const chosen = [...answers, value];
    if (index < 3) {
      setAnswers(chosen);
      setIndex(index + 1);
      return;
    }
    busyRef.current = true;
    setBusy(true);
    let result: number;
    try {
      result = await submitPss4(chosen);
    } catch {
      // The answers may well be in the event log already; show their real score, not a made-up one.
      result = pss4Score(chosen);
    }
    if (!mounted.current) return;
    busyRef.current = false;
    setBusy(false);
    setScore(result);
    setMode("result");
  };

  const skip = async () => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    await dismissPss4().catch(() => {
      // Leaving is what the user asked for, whether or not the dismissal was stored.
    });
    if (mounted.current) onDone();
  };

  if (mode === "result") {
    const shown = score ?? 0;
    const band = pss4Band(shown);
    const color = pss4BandColor(band);
    return (
      <div className="pelune-pss4">
        <div className="pss4-backdrop" />
        <div key="result" className="pss4-content pss4-result">
          <div className="pss4-eyebrow">Your check-in</div>
          <div className="pss4-score-wrap">
            <span className="pss4-score-num" style={{ color }}>
              {shown}
            </span>
            <span className="pss4-score-out">out of 16</span>
          </div>
          <div className="pss4-band" style={{ color }}>
            {band.label}
          </div>
          <div className="pss4-band-msg">{band.message}</div>
          <p className="pss4-result-note">
            Take this every once in a while to see how you feel over time. Your scores stay on this
            computer.
          </p>
          <button type="button" className="pss4-result-btn" onClick={onDone}>
            See history
          </button>
        </div>
      </div>
    );
  }

  return (
    <div className="pelune-pss4">
      <div className="pss4-backdrop" />
      {/* One element for all four questions: the next one appears without a new entry. */}
      <div key="questions" className="pss4-content">
        <button
          type="button"
          className="pss4-back"
          title="Back"
          aria-label="Back"
          disabled={busy}
          onClick={onDone}
        >
          <BackArrowIcon />
        </button>
        <div className="pss4-eyebrow">{`Weekly check-in · ${index + 1} of 4`}</div>
        <div className="pss4-prefix">{PSS4_PREFIX}</div>
        <div className="pss4-question">{PSS4_QUESTIONS[index]}</div>
        <div className="pss4-options">
          {PSS4_OPTIONS.map((text, value) => (
            <button
              key={text}
              type="button"
              className="pss4-option"
              disabled={busy}
              onClick={() => void choose(value)}
            >
              {text}
            </button>
          ))}
        </div>
        <button type="button" className="pss4-skip" disabled={busy} onClick={() => void skip()}>
          Skip this week
        </button>
      </div>
    </div>
  );
}
