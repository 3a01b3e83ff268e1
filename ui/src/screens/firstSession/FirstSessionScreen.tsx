import { useRef } from "react";
import { useSnowfall } from "../../hooks/useSnowfall";
import "../shared/frame.css";
import "./FirstSessionScreen.css";

export interface FirstSessionScreenProps {
  onContinue: () => void;
}

export function FirstSessionScreen({ onContinue }: FirstSessionScreenProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useSnowfall(canvas);
  return (
    <div className="pelune-aha">
      <div className="aha-backdrop" />
      <canvas ref={canvas} className="aha-snow" aria-hidden="true" />
      <div className="aha-content">
        <div className="aha-eyebrow">Your first session</div>
        <div className="aha-headline">Happy first session.</div>
        <div className="aha-sub">Your body is already thanking you.</div>
        <button type="button" className="aha-continue" onClick={onContinue}>
          Continue
        </button>
      </div>
    </div>
  );
}
