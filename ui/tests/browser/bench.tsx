// The player's frame cost, alone and with the particle scene (the whole frame), and the frame
// rate it holds, in whatever browser loads this page
// (headless chromium through tools/bench/player_frame.mjs, or the real WebKitGTK view).
//   bench.html?frames=3600&batch=30&seconds=60
// Results: window.__benchResult and the #result text, as JSON.
import { createRoot } from "react-dom/client";
import { browserClock, PageClockContext, type PageClock } from "../../src/pageClock";
import { CANVAS_HEIGHT as H, CANVAS_WIDTH as W } from "../../src/player/constants";
import { drawProgress, drawTexts } from "../../src/player/draw";
import { newPlayerState } from "../../src/player/newState";
import { newBackdropLayer } from "../../src/scene/backdrop";
import { sceneStep } from "../../src/player/sceneStep";
import SessionPlayer from "../../src/player/SessionPlayer";
import { stepClocks, stepTexts } from "../../src/player/step";
import { installMockBridge } from "../../src/testing/mockBridge";
import "../../src/styles/base.css";

declare global {
  interface Window {
    __benchResult?: unknown;
  }
}

const params = new URLSearchParams(location.search);
const FRAMES = Number(params.get("frames") ?? 3600);
const BATCH = Number(params.get("batch") ?? 30);
const SECONDS = Number(params.get("seconds") ?? 60);

const quantile = (sorted: number[], q: number) =>
  sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const round3 = (v: number) => Math.round(v * 1000) / 1000;

const nextFrame = () => new Promise((r) => requestAnimationFrame(r));

/**
 * The player's own step (clocks, texts, dots, stroke), with or without the scene, on a real
 * canvas. Each batch ends at an animation frame, so the canvas is flushed between batches as in
 * the loop.
 */
async function frameCost(withScene: boolean) {
  const canvas = document.createElement("canvas");
  const r = window.devicePixelRatio || 1;
  canvas.width = W * r;
  canvas.height = H * r;
  const ctx = canvas.getContext("2d")!;
  ctx.scale(r, r);
  const fresh = () => {
    const s = newPlayerState(W, H, 0, true);
    s.waiting = false;
    return s;
  };
  let s = fresh();
  // The player's own backdrop layer, as in its frame loop.
  const backdrop = newBackdropLayer();
  const frame = () => {
    const info = stepClocks(s, 1 / 60);
    if (info.finished) {
      s = fresh();
      return;
    }
    if (withScene) sceneStep(ctx, W, H, s, info, undefined, backdrop);
    stepTexts(s, info);
    drawTexts(ctx, W, H, s, info);
    drawProgress(ctx, W, H, s);
  };
  // Warm-up: the first frames compile the code and load the fonts.
  for (let i = 0; i < 600; i++) frame();
  await nextFrame();
  const perFrame: number[] = [];
  // performance.now() may step by whole milliseconds: time batches of frames.
  for (let done = 0; done < FRAMES; done += BATCH) {
    const t0 = performance.now();
    for (let i = 0; i < BATCH; i++) frame();
    perFrame.push((performance.now() - t0) / BATCH);
    await nextFrame();
  }
  perFrame.sort((a, b) => a - b);
  return {
    frames: perFrame.length * BATCH,
    batch: BATCH,
    medianMs: round3(quantile(perFrame, 0.5)),
    p95Ms: round3(quantile(perFrame, 0.95)),
  };
}

/** The mounted player through Begin, then frames counted per second of a practice. */
function heldFps(): Promise<unknown> {
  return new Promise((resolve) => {
    const stamps: number[] = [];
    let counting = false;
    const clock: PageClock = {
      ...browserClock,
      requestFrame: (cb) =>
        requestAnimationFrame((ts) => {
          if (counting) stamps.push(ts);
          cb(ts);
        }),
    };
    installMockBridge({
      invoke: {
        set_session_active: () => null,
        record_session: () => null,
        hide_panel: () => null,
      },
    });
    createRoot(document.getElementById("root")!).render(
      <PageClockContext.Provider value={clock}>
        <SessionPlayer
          sessionId="00000000-0000-4000-8000-000000000000"
          onComplete={() => {}}
          completedSessions={0}
          isFirstOpenToday={true}
        />
      </PageClockContext.Provider>,
    );
    setTimeout(() => {
      (document.querySelector(".begin-btn") as HTMLButtonElement).click();
      // Counting starts with the practice's first frames after the Begin transition.
      setTimeout(() => (counting = true), 1400);
      setTimeout(
        () => {
          counting = false;
          const perSecond: number[] = [];
          const start = stamps[0];
          for (const t of stamps) {
            const i = Math.floor((t - start) / 1000);
            if (i < SECONDS) perSecond[i] = (perSecond[i] ?? 0) + 1;
          }
          const full = perSecond.slice(0, SECONDS).map((n) => n ?? 0);
          const sorted = [...full].sort((a, b) => a - b);
          const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
          resolve({
            seconds: full.length,
            meanFps: round3((stamps.length - 1) / ((stamps[stamps.length - 1] - start) / 1000)),
            minFps: sorted[0],
            medianFps: quantile(sorted, 0.5),
            longestFrameMs: round3(Math.max(...gaps)),
            framesOver20ms: gaps.filter((g) => g > 20).length,
          });
        },
        1400 + SECONDS * 1000 + 100,
      );
    }, 500);
  });
}

async function main() {
  await document.fonts.ready;
  const step = await frameCost(false);
  const whole = await frameCost(true);
  const fps = SECONDS > 0 ? await heldFps() : null;
  const result = {
    userAgent: navigator.userAgent,
    devicePixelRatio: window.devicePixelRatio,
    step,
    whole,
    fps,
  };
  window.__benchResult = result;
  document.getElementById("result")!.textContent = JSON.stringify(result, null, 2);
}

void main();
