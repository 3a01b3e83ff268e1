// The scene's background gradient and glow. Painted in software they cost about 3 ms a frame, yet
// they change only with the background colour, and the colour reaches the screen as bytes: while
// none of the six stops' bytes moves, the picture is the same. So they are painted onto a layer of
// their own and copied from it, and painted again only when a stop's bytes or the size change.
// Where the canvas is drawn on a GPU the balance turns (gradients are cheap, a copy is not), so a
// layer first times both ways over a few frames each and keeps the cheaper.
import type { Hsl } from "../catalogue/types";

const hsl = (h: number, s: number, l: number) => `hsl(${h}, ${s}%, ${l}%)`;
export const hsla = (h: number, s: number, l: number, a: number) =>
  `hsla(${h}, ${s}%, ${l}%, ${a})`;

type Ctx = CanvasRenderingContext2D;

/** The stops of the background (opaque) and of the glow, each as [h, s, l, alpha]. */
function stopColors([h, s, l]: Hsl): { back: number[][]; glow: number[][] } {
  return {
    back: [
      [h, Math.min(s + 15, 45), l + 6, 1],
      [h, s, l, 1],
      [h, Math.max(s - 5, 5), Math.max(l - 3, 5), 1],
    ],
    glow: [
      [h, Math.min(s + 30, 60), l + 10, 0.2],
      [h, Math.min(s + 15, 50), l + 4, 0.06],
      [h, s, l, 0],
    ],
  };
}

/** An sRGB colour as the screen's bytes: CSS's hsl() conversion, each channel rounded. */
export function hslToBytes(h: number, s: number, l: number): [number, number, number] {
  const sat = Math.min(Math.max(s, 0), 100) / 100;
  const light = Math.min(Math.max(l, 0), 100) / 100;
  const a = sat * Math.min(light, 1 - light);
  const hue = ((h % 360) + 360) % 360;
  const channel = (n: number) => {
    const k = (n + hue / 30) % 12;
    const v = light - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
    return Math.round(v * 255);
  };
  return [channel(0), channel(8), channel(4)];
}

/** Paints the background and the glow over the whole W × H area. */
export function paintBackdrop(ctx: Ctx, W: number, H: number, bg: Hsl): void {
  const { back, glow } = stopColors(bg);
  const linear = ctx.createLinearGradient(0, 0, 0, H);
  [0, 0.5, 1].forEach((at, i) => linear.addColorStop(at, hsl(back[i][0], back[i][1], back[i][2])));
  ctx.fillStyle = linear;
  ctx.fillRect(0, 0, W, H);

  const radial = ctx.createRadialGradient(W / 2, 0.35 * H, 0, W / 2, 0.35 * H, H / 2);
  [0, 0.6, 1].forEach((at, i) =>
    radial.addColorStop(at, hsla(...(glow[i] as [number, number, number, number]))),
  );
  ctx.fillStyle = radial;
  ctx.fillRect(0, 0, W, H);
}

/** What the painted backdrop looks like: the stops' bytes and the device size. */
export function backdropKey(bg: Hsl, width: number, height: number): string {
  const { back, glow } = stopColors(bg);
  const bytes = [...back, ...glow].map(([h, s, l, a]) => `${hslToBytes(h, s, l).join(",")},${a}`);
  return `${width}x${height} ${bytes.join(" ")}`;
}

export interface BackdropLayer {
  canvas: HTMLCanvasElement | null;
  key: string;
  /** What each way cost in its trial frames, in ms. */
  trial: { paint: number[]; copy: number[] };
  /** The cheaper way once both were timed; until then they take turns. */
  choice: "paint" | "copy" | null;
}

/** Frames timed for each way before one is kept. */
export const TRIAL_FRAMES = 15;

export function newBackdropLayer(): BackdropLayer {
  return { canvas: null, key: "", trial: { paint: [], copy: [] }, choice: null };
}

/** Gives the layer's pixels back now; the next copy paints it afresh. */
export function releaseBackdropLayer(layer: BackdropLayer): void {
  if (layer.canvas) layer.canvas.width = layer.canvas.height = 0;
  layer.key = "";
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

/** After the trial: a tie goes to painting, which needs no layer's pixels. */
function decide(layer: BackdropLayer): void {
  const { paint, copy } = layer.trial;
  if (paint.length < TRIAL_FRAMES || copy.length < TRIAL_FRAMES) return;
  layer.choice = median(copy) < median(paint) ? "copy" : "paint";
  if (layer.choice === "paint") releaseBackdropLayer(layer);
}

/**
 * The backdrop, painted or copied from the layer, whichever its trial found cheaper. The layer
 * has the canvas's device size, so the copy is pixel for pixel, and it is repainted first when it
 * would look different.
 */
export function drawBackdrop(
  ctx: Ctx,
  W: number,
  H: number,
  bg: Hsl,
  layer: BackdropLayer,
  create: () => HTMLCanvasElement = () => document.createElement("canvas"),
  now: () => number = () => performance.now(),
): void {
  const { trial } = layer;
  const painting =
    layer.choice === "paint" || (layer.choice === null && trial.paint.length <= trial.copy.length);
  const started = layer.choice === null ? now() : 0;
  if (painting) paintBackdrop(ctx, W, H, bg);
  else copyBackdrop(ctx, W, H, bg, layer, create);
  if (layer.choice !== null) return;
  trial[painting ? "paint" : "copy"].push(now() - started);
  decide(layer);
}

function copyBackdrop(
  ctx: Ctx,
  W: number,
  H: number,
  bg: Hsl,
  layer: BackdropLayer,
  create: () => HTMLCanvasElement,
) {
  const { width, height } = ctx.canvas;
  const key = backdropKey(bg, width, height);
  if (key !== layer.key || !layer.canvas) {
    const canvas = layer.canvas ?? create();
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const lctx = canvas.getContext("2d");
    if (!lctx) {
      paintBackdrop(ctx, W, H, bg);
      return;
    }
    lctx.setTransform(width / W, 0, 0, height / H, 0, 0);
    paintBackdrop(lctx, W, H, bg);
    layer.canvas = canvas;
    layer.key = key;
  }
  ctx.drawImage(layer.canvas, 0, 0, W, H);
}
