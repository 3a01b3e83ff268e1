// Blur probe: the practice scene under the pre-start overlay, with the overlay's blur drawn one
// of three ways (#none, #backdrop: backdrop-filter on the overlay, #filter: filter on the canvas).
// After the run the page's title carries the figures as JSON.
import type { PhaseType } from "../../../ui/src/catalogue/types";
import { newPlayerState } from "../../../ui/src/player/newState";
import type { PlayerState } from "../../../ui/src/player/state";
import { drawBlur, makeBlurChain } from "../../../ui/src/scene/blur";
import { drawScene } from "../../../ui/src/scene/draw";
import { moveParticles } from "../../../ui/src/scene/motion";

const W = 460;
const H = 640;
const params = new URLSearchParams(location.search);
const mode = params.get("mode") ?? "none";
const seconds = Number(params.get("seconds") ?? "20");

const canvas = document.querySelector("canvas")!;
const overlay = document.querySelector<HTMLElement>(".overlay")!;
const r = window.devicePixelRatio || 1;
canvas.width = W * r;
canvas.height = H * r;
const ctx = canvas.getContext("2d")!;
ctx.scale(r, r);
if (mode === "backdrop") overlay.classList.add("backdrop");
if (mode === "filter") canvas.classList.add("blurred");
if (mode === "bare") overlay.remove();
const chain = mode === "chain" ? makeBlurChain(canvas.width, canvas.height) : null;
if (chain) {
  chain.shown.className = "blur-layer";
  canvas.after(chain.shown);
}

// Box Breath, already past its intro, on its inhale colour.
const state: PlayerState = {
  ...newPlayerState(W, H, 0, true),
  waiting: false,
  introTime: 3,
  introDone: true,
  bgColor: [230, 28, 12],
  targetBgColor: [230, 28, 12],
};

const phases: PhaseType[] = ["inhale", "hold", "exhale", "hold"];
let last = performance.now();
const start = last;
let frames = 0;
let work = 0;

function frame(ts: number) {
  const dt = Math.min((ts - last) / 1000, 0.05);
  last = ts;
  const t0 = performance.now();
  state.time += dt;
  const phase = phases[Math.floor(state.time / 4) % 4];
  moveParticles(state, W, H, dt, phase, (state.time % 4) / 4, phase, 0);
  drawScene(ctx, W, H, state, dt);
  if (chain) drawBlur(canvas, chain);
  work += performance.now() - t0;
  frames++;
  if (params.has("still")) return;
  if (ts - start < seconds * 1000) {
    if (params.has("still")) {
  // A fixed picture for comparing the looks: three seconds of frames, then stop.
  for (let i = 1; i <= 180; i++) frame(start + (i * 1000) / 60);
  document.title = "still";
} else {
  requestAnimationFrame(frame);
}
    return;
  }
  const elapsed = (ts - start) / 1000;
  document.title = "done:" + JSON.stringify({ mode, frames, fps: frames / elapsed, scriptMsPerFrame: work / frames });
}
if (params.has("still")) {
  // A fixed picture for comparing the looks: three seconds of frames, then stop.
  for (let i = 1; i <= 180; i++) frame(start + (i * 1000) / 60);
  document.title = "still";
} else {
  requestAnimationFrame(frame);
}
