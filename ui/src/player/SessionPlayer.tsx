// The practice player. Its state lives in a ref and is stepped by the animation-frame loop below,
// a thin driver over the pure steps in step.ts; only the overlay, the buttons and the picker
// re-render, on their own state changes.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../bridge";
import { type BackdropLayer, newBackdropLayer, releaseBackdropLayer } from "../scene/backdrop";
import {
  type BlurChain,
  drawSpotBlur,
  makeBlurChain,
  makeSpotBlur,
  sizeBlurChain,
  type SpotBlur,
} from "../scene/blur";
import type { Technique } from "../catalogue/types";
import type { SituationalSnapshot } from "../hooks/types";
import { usePageClock } from "../pageClock";
import { BEGIN_MS, CANVAS_HEIGHT as H, CANVAS_WIDTH as W, MAX_STEP_SEC } from "./constants";
import BeginSparks from "./BeginSparks";
import { useBeginParticles } from "./beginSparks";
import "./beginSparks.css";
import { makeDraft, sessionRecord, type SessionDraft } from "./draft";
import { drawProgress, drawTexts } from "./draw";
import { CloseIcon, PauseIcon, PlayIcon, SpeakerIcon } from "./icons";
import { carryOver, newPlayerState, restartPractice } from "./newState";
import PracticePicker from "./PracticePicker";
import { createPlayerAudio, type PlayerAudio } from "./playerAudio";
import SceneBlurLayer from "./SceneBlurLayer";
import { sceneStep } from "./sceneStep";
import type { PlayerState } from "./state";
import { stepClocks, stepTexts } from "./step";
import StressBall from "./StressBall";
import "./player.css";

export interface SessionPlayerProps {
  sessionId: string;
  onComplete: () => void;
  snapshot?: SituationalSnapshot | null;
  completedSessions: number;
  isFirstOpenToday: boolean;
}

const ignore = () => {};
const CENTER_SPOT = 72;

interface Run {
  draft?: SessionDraft;
  recorded: boolean;
  /** The record sent said the practice was completed. */
  completed: boolean;
  /** onComplete has been called. */
  finished: boolean;
  /** Closed by the user: no draft or record any more, and no completion unless already recorded. */
  closed: boolean;
  beginTimer?: number;
  begun: boolean;
  muted: boolean;
}

export default function SessionPlayer({
  sessionId,
  onComplete,
  snapshot,
  completedSessions,
  isFirstOpenToday,
}: SessionPlayerProps) {
  const clock = usePageClock();
  const stateRef = useRef<PlayerState | null>(null);
  stateRef.current ??= newPlayerState(W, H, completedSessions, isFirstOpenToday);
  const runRef = useRef<Run>({
    recorded: false,
    completed: false,
    finished: false,
    closed: false,
    begun: false,
    muted: false,
  });
  const audioRef = useRef<PlayerAudio | null>(null);
  audioRef.current ??= createPlayerAudio(clock);
  const blurRef = useRef<BlurChain | null>(null);
  blurRef.current ??= makeBlurChain(W, H);
  // The centre button's square (48 px and a 12 px margin), blurred while paused.
  const spotRef = useRef<SpotBlur | null>(null);
  spotRef.current ??= makeSpotBlur(CENTER_SPOT, (W - CENTER_SPOT) / 2, (H - CENTER_SPOT) / 2);
  const backdropRef = useRef<BackdropLayer | null>(null);
  backdropRef.current ??= newBackdropLayer();
  const sparks = useBeginParticles(clock);
  const sessionIdRef = useRef(sessionId);
  sessionIdRef.current = sessionId;
  const canvasRef = useRef<HTMLCanvasElement>(null);

  const [technique, setTechnique] = useState<Technique>(() => stateRef.current!.technique);
  const [muted, setMuted] = useState(false);
  const [overlayShown, setOverlayShown] = useState(true);
  const [exiting, setExiting] = useState(false);
  const [pausedView, setPausedView] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [firstOpenText, setFirstOpenText] = useState(isFirstOpenToday);
  const [logoFailed, setLogoFailed] = useState(false);

  const audio = audioRef.current;
  const blur = blurRef.current;
  const backdrop = backdropRef.current;
  const spot = spotRef.current;
  const run = runRef.current;

  // At most one record per player, whichever of the closing sequence and Close comes first.
  const reportSession = (completed: boolean) => {
    if (!run.draft || run.recorded) return;
    run.recorded = true;
    run.completed = completed;
    const record = sessionRecord(run.draft, sessionIdRef.current, clock.now(), completed);
    invoke("record_session", record).catch(ignore);
  };
  const reportRef = useRef(reportSession);
  reportRef.current = reportSession;
  const onCompleteRef = useRef(onComplete);
  onCompleteRef.current = onComplete;
  const finish = () => {
    if (run.finished) return;
    run.finished = true;
    onCompleteRef.current();
  };

  // The frame loop, set up at mount and again when the shell hands in a new onComplete or id.
  useEffect(() => {
    const canvas = canvasRef.current!;
    const r = window.devicePixelRatio || 1;
    canvas.width = W * r;
    canvas.height = H * r;
    canvas.style.width = `${W}px`;
    canvas.style.height = `${H}px`;
    const ctx = canvas.getContext("2d");
    ctx?.scale(r, r);
    stateRef.current = carryOver(
      stateRef.current!,
      newPlayerState(W, H, completedSessions, isFirstOpenToday),
    );

    let previous = clock.now();
    const frame = (timestamp: number) => {
      const s = stateRef.current!;
      const dt = Math.min((timestamp - previous) / 1000, MAX_STEP_SEC);
      previous = timestamp;
      const info = stepClocks(s, dt);
      if (info.introEnded && !run.draft && !run.closed)
        run.draft = makeDraft(s.technique, new Date(), clock.now());
      if (s.done) {
        if (!run.closed) reportRef.current(true);
        audio.closingFrame(dt);
      }
      if (info.finished) {
        // The canvas keeps its last picture. A player closed before its end is finished already;
        // one closed during its closing sequence was completed all the same (see closePlayer).
        if (!run.closed || run.completed) finish();
        return;
      }
      // The particle scene.
      if (ctx) sceneStep(ctx, W, H, s, info, blur, backdrop);
      // The texts, the dots and the progress stroke.
      stepTexts(s, info);
      if (ctx) {
        drawTexts(ctx, W, H, s, info);
        drawProgress(ctx, W, H, s);
        if (s.paused) drawSpotBlur(canvas, r, spot);
      }
      request = clock.requestFrame(frame);
    };
    let request = clock.requestFrame(frame);
    return () => clock.cancelFrame(request);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the technique and the counts are read once, at set-up: a change mid-practice must not restart the frame loop
  }, [onComplete, sessionId]);

  // A fresh player comes with every showing. The engine frees a canvas's pixels only when it
  // collects the element, which an idle page may not do for a long time: the player's canvases
  // give theirs back as it goes.
  useEffect(() => {
    const canvas = canvasRef.current!;
    // Sized again for a development build, which mounts every effect twice.
    sizeBlurChain(blur, W, H);
    return () => {
      canvas.width = 0;
      canvas.height = 0;
      sizeBlurChain(blur, 0, 0);
      releaseBackdropLayer(backdrop);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the canvases and layers are made once per mount and freed at unmount only
  }, []);

  // Unmount: no practice or track may start after the player is gone, and the panel may hide.
  useEffect(
    () => () => {
      if (run.beginTimer !== undefined) clock.clearTimeout(run.beginTimer);
      run.beginTimer = undefined;
      invoke("set_session_active", { active: false }).catch(ignore);
      audio.unmount();
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs at unmount only; run, clock and audio live for the whole mount
    [],
  );

  const beginPractice = () => {
    const s = stateRef.current!;
    if (run.begun || run.closed || !s.waiting) return;
    run.begun = true;
    sparks.stopEmitting();
    setExiting(true);
    invoke("set_session_active", { active: true }).catch(ignore);
    run.beginTimer = clock.setTimeout(() => {
      run.beginTimer = undefined;
      s.waiting = false;
      setOverlayShown(false);
      setExiting(false);
      audio.start();
    }, BEGIN_MS);
  };

  const chooseTechnique = (t: Technique) => {
    restartPractice(stateRef.current!, t);
    setTechnique(t);
    setPickerOpen(false);
    setFirstOpenText(false);
  };

  const togglePause = () => {
    const s = stateRef.current!;
    if (!s.introDone || s.done || s.waiting) return;
    s.paused = !s.paused;
    setPausedView(s.paused);
    if (s.paused) audio.pause();
    else audio.resume();
  };

  const toggleMute = () => {
    const now = audio.toggleMute();
    run.muted = now;
    setMuted(now);
  };

  const closePlayer = async () => {
    // A start still pending behind the hiding panel is cancelled.
    if (run.beginTimer !== undefined) clock.clearTimeout(run.beginTimer);
    run.beginTimer = undefined;
    reportSession(false);
    run.closed = true;
    invoke("set_session_active", { active: false }).catch(ignore);
    // Also before the track exists: a fetch answering later then starts nothing. A practice
    // already recorded as completed completes once the fade is over: the hidden panel gets no
    // frames to end its closing sequence with, and completing sooner would unmount the player
    // and its track's fade with it.
    audio.close(run.completed ? finish : undefined);
    await invoke("hide_panel").catch(ignore);
  };

  return (
    <div className="session-player">
      <canvas ref={canvasRef} onClick={togglePause} />
      {overlayShown && (
        <div className="info-overlay">
          <div className={exiting ? "info-backdrop info-exit-backdrop" : "info-backdrop"}>
            <SceneBlurLayer chain={blur} />
          </div>
          <div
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
            <StressBall className="info-fade-3" score={snapshot?.score ?? 100} />
            <div className="info-fade-3">
              <div className="info-title">
                {firstOpenText ? "Start your day with a breath." : technique.name}
              </div>
              <div className="info-subtitle">
                {firstOpenText ? "60s goes a long way." : technique.subtitle}
              </div>
            </div>
            <div className="info-actions info-fade-4">
              <div
                className="begin-area"
                onMouseEnter={exiting ? undefined : sparks.startEmitting}
                onMouseLeave={sparks.stopEmitting}
              >
                <BeginSparks particles={sparks.particles} />
                <button
                  type="button"
                  className="begin-btn"
                  disabled={exiting}
                  onClick={beginPractice}
                >
                  Begin
                </button>
                {exiting && <div className="begin-orb" />}
              </div>
              <button
                type="button"
                className="info-secondary-btn"
                disabled={exiting}
                onClick={() => setPickerOpen(true)}
              >
                Try a different one
              </button>
            </div>
          </div>
        </div>
      )}
      {!overlayShown && (
        <button
          type="button"
          className={pausedView ? "center-btn is-paused" : "center-btn"}
          title={pausedView ? "Resume" : "Pause"}
          onClick={(e) => {
            e.stopPropagation();
            togglePause();
          }}
        >
          <SceneBlurLayer chain={spot} className="spot-blur" />
          {pausedView ? <PlayIcon /> : <PauseIcon />}
        </button>
      )}
      <button
        type="button"
        className="player-btn player-mute pelune-tip"
        title={muted ? "Unmute" : "Mute"}
        data-tooltip={muted ? "Unmute" : "Mute"}
        onClick={toggleMute}
      >
        <SpeakerIcon muted={muted} />
      </button>
      <button
        type="button"
        className="player-btn player-close pelune-tip"
        title="Close"
        data-tooltip="Close"
        onClick={() => void closePlayer()}
      >
        <CloseIcon />
      </button>
      {overlayShown && pickerOpen && (
        <PracticePicker
          completedSessions={completedSessions}
          onChoose={chooseTechnique}
          onBack={() => setPickerOpen(false)}
        />
      )}
    </div>
  );
}
