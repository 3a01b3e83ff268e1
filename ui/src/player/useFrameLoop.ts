// The player's animation-frame loop: a thin driver over the pure steps in step.ts, stepping the
// state in its ref and drawing each frame on the canvas.
import { type MutableRefObject, useEffect } from "react";
import type { PageClock } from "../pageClock";
import { drawSpotBlur } from "../scene/blur";
import { CANVAS_HEIGHT as H, CANVAS_WIDTH as W, MAX_STEP_SEC } from "./constants";
import { makeDraft } from "./draft";
import { drawProgress, drawTexts } from "./draw";
import { carryOver, newPlayerState } from "./newState";
import type { Run } from "./run";
import { sceneStep } from "./sceneStep";
import type { PlayerState } from "./state";
import { stepClocks, stepTexts } from "./step";
import type { PlayerResources } from "./usePlayerResources";

export interface FrameLoop {
  clock: PageClock;
  stateRef: MutableRefObject<PlayerState | null>;
  run: Run;
  resources: PlayerResources;
  /** Sends the session's record, at most once. */
  reportRef: MutableRefObject<(completed: boolean) => void>;
  /** Calls onComplete, at most once. */
  finish: () => void;
  completedSessions: number;
  isFirstOpenToday: boolean;
  /** A new one sets the loop up again. */
  onComplete: () => void;
  /** A new one sets the loop up again. */
  sessionId: string;
}

export function useFrameLoop(loop: FrameLoop): void {
  const { clock, stateRef, run, reportRef, finish, completedSessions, isFirstOpenToday } = loop;
  const { canvasRef, audio, blur, spot, backdrop } = loop.resources;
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
        // one closed during its closing sequence was completed all the same (see the player's
        // closePlayer).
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
  }, [loop.onComplete, loop.sessionId]);
}
