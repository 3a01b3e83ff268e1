// The practice player. Its state lives in a ref and is stepped by the frame loop (useFrameLoop.ts);
// only the overlay, the buttons and the picker re-render, on their own state changes.
import { useEffect, useRef, useState } from "react";
import { hidePanel, recordSession, setSessionActive } from "../api/commands";
import type { Technique } from "../catalogue/types";
import type { SituationalSnapshot } from "../api/commands";
import { usePageClock } from "../pageClock";
import { BEGIN_MS, CANVAS_HEIGHT as H, CANVAS_WIDTH as W, TRACK_LOAD_MS } from "./constants";
import { useBeginParticles } from "./beginSparks";
import "./beginSparks.css";
import { sessionRecord } from "./draft";
import { CloseIcon, PauseIcon, PlayIcon, SpeakerIcon } from "./icons";
import InfoOverlay from "./InfoOverlay";
import { newPlayerState, restartPractice } from "./newState";
import PracticePicker from "./PracticePicker";
import { newRun, type Run } from "./run";
import SceneBlurLayer from "./SceneBlurLayer";
import type { PlayerState } from "./state";
import { useFrameLoop } from "./useFrameLoop";
import { usePlayerResources } from "./usePlayerResources";
import "./player.css";

export interface SessionPlayerProps {
  sessionId: string;
  onComplete: () => void;
  snapshot?: SituationalSnapshot | null;
  completedSessions: number;
  isFirstOpenToday: boolean;
}

const ignore = () => {};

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
  const runRef = useRef<Run>(newRun());
  const resources = usePlayerResources(clock);
  const { canvasRef, audio, blur, spot } = resources;
  const sparks = useBeginParticles(clock);
  const sessionIdRef = useRef(sessionId);
  sessionIdRef.current = sessionId;

  const [technique, setTechnique] = useState<Technique>(() => stateRef.current!.technique);
  const [muted, setMuted] = useState(false);
  const [overlayShown, setOverlayShown] = useState(true);
  const [exiting, setExiting] = useState(false);
  const [pausedView, setPausedView] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [firstOpenText, setFirstOpenText] = useState(isFirstOpenToday);

  const run = runRef.current;

  // At most one record per player, whichever of the closing sequence and Close comes first.
  const reportSession = (completed: boolean) => {
    if (!run.draft || run.recorded) return;
    run.recorded = true;
    run.completed = completed;
    const record = sessionRecord(run.draft, sessionIdRef.current, clock.now(), completed);
    recordSession(record).catch(ignore);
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

  useFrameLoop({
    clock,
    stateRef,
    run,
    resources,
    reportRef,
    finish,
    completedSessions,
    isFirstOpenToday,
    onComplete,
    sessionId,
  });

  // Unmount: no practice may start after the player is gone, and the panel may hide.
  useEffect(
    () => () => {
      if (run.beginTimer !== undefined) clock.clearTimeout(run.beginTimer);
      run.beginTimer = undefined;
      setSessionActive(false).catch(ignore);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs at unmount only; run and clock live for the whole mount
    [],
  );

  const beginPractice = () => {
    const s = stateRef.current!;
    if (run.begun || run.closed || !s.waiting) return;
    run.begun = true;
    sparks.stopEmitting();
    setExiting(true);
    setSessionActive(true).catch(ignore);
    // The track loads behind the fading overlay; once it is gone, it only has to play. Close and
    // unmount silence the controller, so a load due after them starts nothing.
    clock.setTimeout(() => audio.prepare(), TRACK_LOAD_MS);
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
    setSessionActive(false).catch(ignore);
    // Also before the track exists: a fetch answering later then starts nothing. A practice
    // already recorded as completed completes once the fade is over: the hidden panel gets no
    // frames to end its closing sequence with, and completing sooner would unmount the player
    // and its track's fade with it.
    audio.close(run.completed ? finish : undefined);
    await hidePanel().catch(ignore);
  };

  return (
    <div className="session-player">
      <canvas ref={canvasRef} onClick={togglePause} />
      {overlayShown && (
        <InfoOverlay
          blur={blur}
          exiting={exiting}
          pickerOpen={pickerOpen}
          score={snapshot?.score ?? 100}
          title={firstOpenText ? "Start your day with a breath." : technique.name}
          subtitle={firstOpenText ? "60s goes a long way." : technique.subtitle}
          sparks={sparks}
          onBegin={beginPractice}
          onOpenPicker={() => setPickerOpen(true)}
        />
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
