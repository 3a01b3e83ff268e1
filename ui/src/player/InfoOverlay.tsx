// The card over the blurred scene before a practice begins: the brand, the stress ball, the
// practice's name, Begin with its sparks, and the way to the picker.
import { useLayoutEffect, useRef, useState } from "react";
import type { BlurChain } from "../scene/blur";
import BeginSparks from "./BeginSparks";
import OrbGlow from "./OrbGlow";
import { GLOW_HALF } from "./orbGlow";
import type { useBeginParticles } from "./beginSparks";
import SceneBlurLayer from "./SceneBlurLayer";
import StressBall from "./StressBall";

export interface InfoOverlayProps {
  blur: BlurChain;
  /** Begin was pressed: the card fades out and the orb grows. */
  exiting: boolean;
  /** The picker covers the card. */
  pickerOpen: boolean;
  score: number;
  title: string;
  subtitle: string;
  sparks: ReturnType<typeof useBeginParticles>;
  onBegin: () => void;
  onOpenPicker: () => void;
}

export default function InfoOverlay({
  blur,
  exiting,
  pickerOpen,
  score,
  title,
  subtitle,
  sparks,
  onBegin,
  onOpenPicker,
}: InfoOverlayProps) {
  const [logoFailed, setLogoFailed] = useState(false);
  const column = useRef<HTMLDivElement>(null);
  const ball = useRef<HTMLDivElement>(null);
  const glow = useRef<HTMLDivElement>(null);
  // The glow sits on the orb's centre, and shrinks towards the column's centre as the column
  // does. Layout offsets, not screen boxes: the breathing and the exit scale leave them alone.
  useLayoutEffect(() => {
    const place = () => {
      const c = column.current;
      const b = ball.current;
      const g = glow.current;
      if (!c || !b || !g) return;
      const x = c.offsetLeft + b.offsetLeft + b.offsetWidth / 2 - GLOW_HALF;
      const y = c.offsetTop + b.offsetTop + b.offsetHeight / 2 - GLOW_HALF;
      g.style.left = `${x}px`;
      g.style.top = `${y}px`;
      const ox = c.offsetLeft + c.offsetWidth / 2 - x;
      const oy = c.offsetTop + c.offsetHeight / 2 - y;
      g.style.transformOrigin = `${ox}px ${oy}px`;
    };
    place();
    // The column is centred, so it moves only when its size does: with its texts, and with the
    // font once it has loaded.
    if (typeof ResizeObserver === "undefined" || !column.current) return;
    const watch = new ResizeObserver(place);
    watch.observe(column.current);
    return () => watch.disconnect();
  }, []);
  return (
    <div className="info-overlay">
      <div className={exiting ? "info-backdrop info-exit-backdrop" : "info-backdrop"}>
        <SceneBlurLayer chain={blur} />
      </div>
      <OrbGlow ref={glow} score={score} exiting={exiting} covered={pickerOpen && !exiting} />
      <div
        ref={column}
        className={
          exiting
            ? "info-content info-exit-content"
            : pickerOpen
              ? "info-content is-covered"
              : "info-content"
        }
      >
        <div className="info-brand info-fade-1">
          {!logoFailed && (
            <img
              className="info-logo"
              src="/icons/pelune-logo.png"
              alt="Pelune"
              onError={() => setLogoFailed(true)}
            />
          )}
          <span className="info-wordmark">Pelune</span>
        </div>
        <div className="info-tagline info-fade-2">Calm in 60 seconds</div>
        <StressBall ref={ball} className="info-fade-3" score={score} />
        <div className="info-fade-3">
          <div className="info-title">{title}</div>
          <div className="info-subtitle">{subtitle}</div>
        </div>
        <div className="info-actions info-fade-4">
          <div
            className="begin-area"
            onMouseEnter={exiting ? undefined : sparks.startEmitting}
            onMouseLeave={sparks.stopEmitting}
          >
            <BeginSparks particles={sparks.particles} />
            <button type="button" className="begin-btn" disabled={exiting} onClick={onBegin}>
              Begin
            </button>
            {exiting && <div className="begin-orb" />}
          </div>
          <button
            type="button"
            className="info-secondary-btn"
            disabled={exiting}
            onClick={onOpenPicker}
          >
            Try a different one
          </button>
        </div>
      </div>
    </div>
  );
}
