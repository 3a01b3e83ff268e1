// The player's own drawing over the scene: the texts, the round dots and the progress stroke.
import { wrapText } from "../lib/math";
import type { PlayerState } from "./state";
import { labelEase, progressFraction, type FrameInfo } from "./step";

const font = (weight: number, px: number) => `${weight} ${px}px 'Poppins', sans-serif`;
const white = (a: number) => `rgba(255, 255, 255, ${a})`;
const STROKE_INSET = 1.5;
const STROKE_RADIUS = 16;

export function drawTexts(
  ctx: CanvasRenderingContext2D,
  W: number,
  H: number,
  s: PlayerState,
  frame: FrameInfo,
): void {
  const t = s.technique;
  const x = W / 2;
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.letterSpacing = "1.5px";
  const lines = (text: string, top: number, gap: number) =>
    wrapText(ctx, text, W - 60).forEach((line, i) => ctx.fillText(line, x, top + i * gap));

  if (s.done) {
    ctx.font = font(300, 20);
    ctx.fillStyle = `rgba(255, 245, 230, ${s.labelOpacity})`;
    ctx.fillText("well done", x, H * 0.7);
    if (s.doneTime > 1.8) {
      ctx.font = font(300, 13);
      ctx.fillStyle = `rgba(255, 245, 230, ${Math.min((s.doneTime - 1.8) * 0.9, 0.75)})`;
      ctx.fillText("take this calm with you", x, H * 0.7 + 24);
    }
    return;
  }

  if (!s.introDone) {
    if (s.nameOpacity <= 0 && s.subtitleOpacity <= 0) return;
    ctx.font = font(300, 22);
    ctx.fillStyle = white(s.nameOpacity);
    ctx.fillText(t.name, x, H * 0.68);
    ctx.font = font(300, 13);
    ctx.fillStyle = white(s.subtitleOpacity);
    ctx.fillText(t.subtitle, x, H * 0.68 + 24);
    return;
  }

  if (t.kind === "mindfulness") {
    if (frame.promptText) {
      ctx.font = font(500, 17);
      ctx.fillStyle = `rgba(255, 250, 240, ${s.promptOpacity})`;
      const count = wrapText(ctx, frame.promptText, W - 60).length;
      lines(frame.promptText, H * 0.72 - (count - 1) * 12, 24);
    }
    ctx.font = font(400, 12);
    ctx.fillStyle = white(0.7);
    lines(t.instructions, H * 0.86, 16);
    return;
  }

  ctx.font = font(500, 15);
  ctx.shadowBlur = 14;
  ctx.shadowColor = `rgba(255, 245, 235, ${s.labelOpacity * 0.55})`;
  const e = labelEase(s.labelT);
  if (s.labelT < 1 && s.prevLabel) {
    ctx.fillStyle = white(s.labelOpacity * (1 - e));
    ctx.fillText(s.prevLabel, x, H * 0.72);
  }
  ctx.fillStyle = white(s.labelOpacity * e);
  ctx.fillText(s.shownLabel, x, H * 0.72);
  ctx.shadowBlur = 0;
  ctx.shadowColor = "transparent";
  ctx.font = font(400, 12);
  ctx.fillStyle = white(s.labelOpacity * 0.9);
  lines(t.instructions, H * 0.79, 16);
}

/** Clockwise from the top edge, 16 px right of the top-left corner. */
function strokePath(ctx: CanvasRenderingContext2D, W: number, H: number): void {
  const l = STROKE_INSET;
  const t = STROKE_INSET;
  const r = l + W - 2 * STROKE_INSET;
  const b = t + H - 2 * STROKE_INSET;
  const k = STROKE_RADIUS;
  ctx.beginPath();
  ctx.moveTo(l + k, t);
  ctx.lineTo(r - k, t);
  ctx.arc(r - k, t + k, k, -Math.PI / 2, 0);
  ctx.lineTo(r, b - k);
  ctx.arc(r - k, b - k, k, 0, Math.PI / 2);
  ctx.lineTo(l + k, b);
  ctx.arc(l + k, b - k, k, Math.PI / 2, Math.PI);
  ctx.lineTo(l, t + k);
  ctx.arc(l + k, t + k, k, Math.PI, (3 * Math.PI) / 2);
}

export function strokeLength(W: number, H: number): number {
  const w = W - 2 * STROKE_INSET;
  const h = H - 2 * STROKE_INSET;
  return 2 * (w - 2 * STROKE_RADIUS) + 2 * (h - 2 * STROKE_RADIUS) + 2 * Math.PI * STROKE_RADIUS;
}

export function drawProgress(
  ctx: CanvasRenderingContext2D,
  W: number,
  H: number,
  s: PlayerState,
): void {
  if (!s.introDone || s.done) return;
  const [h, sat, l] = s.bgColor;
  const t = s.technique;
  const count = t.kind === "breathing" ? t.rounds : t.prompts.length;
  const current = t.kind === "breathing" ? s.round : s.promptIndex;
  const dot = `hsla(${h + 40}, ${sat + 20}%, ${l + 25}%, `;
  const left = W / 2 - ((count - 1) * 12) / 2;
  for (let i = 0; i < count; i++) {
    ctx.fillStyle = i < current ? `${dot}0.5)` : i === current ? `${dot}0.35)` : white(0.1);
    ctx.beginPath();
    ctx.arc(left + i * 12, H - 24, 3, 0, Math.PI * 2);
    ctx.fill();
  }

  const L = strokeLength(W, H);
  ctx.lineWidth = 2;
  ctx.lineCap = "round";
  ctx.strokeStyle = `hsla(${h + 30}, ${Math.min(sat + 40, 80)}%, ${Math.min(l + 35, 70)}%, 0.5)`;
  strokePath(ctx, W, H);
  ctx.setLineDash([progressFraction(s) * L, L]);
  ctx.stroke();
  ctx.setLineDash([]);
}
