// Paints the whole scene from its state every frame. Only the background and glow may
// come from a layer (backdrop.ts), which holds exactly the picture they would paint.
// Only the river's leaf fields are written here.
import { lerp } from "../lib/math";
import { type BackdropLayer, drawBackdrop, hsla, paintBackdrop } from "./backdrop";
import type { SceneState } from "./types";

type Ctx = CanvasRenderingContext2D;

function stepLeaf(state: SceneState, W: number, H: number, dt: number) {
  const k = state.promptIndex;
  const t = state.time;
  if (k === 1) {
    state.leafOpacity = lerp(state.leafOpacity, 0.8, 2 * dt);
    state.leafX = lerp(state.leafX, 0.35 * W, 0.5 * dt);
  } else if (k === 2) {
    state.leafOpacity = lerp(state.leafOpacity, 0.75, dt);
    state.leafX += 18 * dt;
  } else if (k === 3) {
    state.leafX += 25 * dt;
    state.leafOpacity = lerp(state.leafOpacity, 0, 1.5 * dt);
  } else {
    state.leafOpacity = lerp(state.leafOpacity, 0, 3 * dt);
    if (k === 0) state.leafX = 0.35 * W;
  }
  if (k >= 1 && k <= 3) state.leafY = H / 2 + 5 * Math.sin(1.2 * t + 1);
}

function drawRiver(ctx: Ctx, W: number, H: number, state: SceneState, dt: number) {
  const [h, s, l] = state.bgColor;
  const t = state.time;
  ctx.lineWidth = 1.5;
  for (let j = 0; j < 6; j++) {
    const yj = H / 2 - 40 + 16 * j;
    ctx.beginPath();
    ctx.moveTo(-10, yj);
    for (let x = 0; x <= W + 10; x += 5) {
      const y =
        yj +
        6 * Math.sin((2.5 * Math.PI * x) / W + 0.7 * t + 0.8 * j) +
        3 * Math.sin((4 * Math.PI * x) / W + 0.4 * t + 1.2 * j);
      ctx.lineTo(x, y);
    }
    ctx.strokeStyle = hsla(h + 10, s + 15, l + 20, j === 2 || j === 3 ? 0.09 : 0.06);
    ctx.stroke();
  }

  stepLeaf(state, W, H, dt);
  if (state.leafOpacity <= 0.01) return;
  ctx.save();
  ctx.translate(state.leafX, state.leafY);
  ctx.rotate(0.15 * Math.sin(0.8 * t));
  ctx.globalAlpha = state.leafOpacity;
  ctx.beginPath();
  ctx.moveTo(-7, 0);
  ctx.quadraticCurveTo(0, -8, 7, 0);
  ctx.quadraticCurveTo(0, 8, -7, 0);
  ctx.fillStyle = hsla(90, 35, 35, 1);
  ctx.fill();
  ctx.beginPath();
  ctx.moveTo(-5, 0);
  ctx.lineTo(5, 0);
  ctx.lineWidth = 0.7;
  ctx.strokeStyle = hsla(90, 25, 28, 0.6);
  ctx.stroke();
  ctx.beginPath();
  ctx.arc(0, 0, 16, 0, Math.PI * 2);
  ctx.fillStyle = hsla(80, 30, 40, state.leafOpacity * 0.1);
  ctx.fill();
  ctx.globalAlpha = 1;
  ctx.restore();
}

function drawOrb(ctx: Ctx, W: number, H: number, state: SceneState) {
  const cx = W / 2;
  const cy = H / 2;
  const e = 0.5 + 0.15 * Math.sin(0.6 * state.time);
  const A = state.done ? lerp(0.5, 0, Math.min(state.doneTime / 3, 1)) : e;

  const outer = ctx.createRadialGradient(cx, cy, 0, cx, cy, 130);
  outer.addColorStop(0, hsla(40, 50, 55, 0.12 * A));
  outer.addColorStop(1, hsla(40, 50, 55, 0));
  ctx.fillStyle = outer;
  ctx.fillRect(cx - 130, cy - 130, 260, 260);

  const inner = ctx.createRadialGradient(cx, cy, 0, cx, cy, 64);
  inner.addColorStop(0, hsla(38, 55, 60, 0.35 * A));
  inner.addColorStop(1, hsla(38, 55, 60, 0));
  ctx.fillStyle = inner;
  ctx.fillRect(cx - 64, cy - 64, 128, 128);

  ctx.beginPath();
  ctx.arc(cx, cy, 18 + 5 * e, 0, Math.PI * 2);
  ctx.fillStyle = hsla(38, 60, 65, 0.9 * A);
  ctx.fill();
  ctx.beginPath();
  ctx.arc(cx, cy, 7, 0, Math.PI * 2);
  ctx.fillStyle = hsla(40, 40, 85, 0.85 * A);
  ctx.fill();
}

function drawParticles(ctx: Ctx, state: SceneState) {
  const [h, s, l] = state.bgColor;
  const b = state.technique.visual.brightnessBoost ?? 0;
  const sp = Math.min(s + 50, 90);
  const lp = Math.min(l + 50 + 100 * b, 85);
  for (const p of state.particles) {
    const hp = h + (p.noiseOffsetX % 20) - 10;
    const a = Math.min(p.opacity + 0.1, 0.75);
    const r = p.size;

    const halo = ctx.createRadialGradient(p.x, p.y, 0.5 * r, p.x, p.y, 5 * r);
    halo.addColorStop(0, hsla(hp, sp, lp, 0.15 * a));
    halo.addColorStop(1, hsla(hp, sp, lp, 0));
    ctx.fillStyle = halo;
    ctx.fillRect(p.x - 5 * r, p.y - 5 * r, 10 * r, 10 * r);

    const body = ctx.createRadialGradient(p.x - 0.3 * r, p.y - 0.3 * r, 0.1 * r, p.x, p.y, r);
    body.addColorStop(0, hsla(hp, Math.max(sp - 15, 20), Math.min(lp + 25, 95), a));
    body.addColorStop(0.4, hsla(hp, sp, lp, a));
    body.addColorStop(0.8, hsla(hp, sp + 5, Math.max(lp - 10, 15), a));
    body.addColorStop(1, hsla(hp, sp + 10, Math.max(lp - 20, 10), 0.6 * a));
    ctx.fillStyle = body;
    ctx.beginPath();
    ctx.arc(p.x, p.y, r, 0, Math.PI * 2);
    ctx.fill();
  }
}

/** Paints the background, the practice's own layer and the particles; runs also while paused. */
export function drawScene(
  ctx: Ctx,
  W: number,
  H: number,
  state: SceneState,
  dt: number,
  backdrop?: BackdropLayer,
): void {
  if (backdrop) drawBackdrop(ctx, W, H, state.bgColor, backdrop);
  else paintBackdrop(ctx, W, H, state.bgColor);
  const motion = state.technique.visual.motion;
  if (motion === "river" && state.introDone && !state.done) drawRiver(ctx, W, H, state, dt);
  if (motion === "orbit" && state.introDone) drawOrb(ctx, W, H, state);
  drawParticles(ctx, state);
}
