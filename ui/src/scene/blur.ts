// The overlays' 20 px blur of the scene, drawn by the page itself: the web view draws no
// backdrop-filter without accelerated compositing, and a CSS filter blur of a canvas that
// repaints every frame costs tens of milliseconds in software. Halving the picture down to 1/32
// and doubling it back up to 1/4, each step smoothing, gives a soft look for a small fraction of
// that; CSS stretches the last stage over the scene. Scaling alone blurs an edge about like a
// 12 px Gaussian, so the 1/16 stage on the way down is also spread over its neighbours once,
// which brings an edge's 10-90 % rise to that of a 20 px Gaussian, about 50 px
// (tools/probes/blur/edge.sh).

export interface BlurChain {
  /** From 1/2 down to 1/32, then 1/16 and 1/8 back up. */
  stages: HTMLCanvasElement[];
  /** The 1/4 stage, put on the page stretched over the scene. */
  shown: HTMLCanvasElement;
  /** Scratch of the spread stage's size. */
  scratch: HTMLCanvasElement;
}

const SCALES = [2, 4, 8, 16, 32, 16, 8];
const SHOWN_SCALE = 4;
/** The stage that is spread, and how many times. */
const SPREAD_AT = 3;
const SPREAD_PASSES = 1;

export function makeBlurChain(
  width: number,
  height: number,
  create: () => HTMLCanvasElement = () => document.createElement("canvas"),
): BlurChain {
  const chain = { stages: SCALES.map(() => create()), shown: create(), scratch: create() };
  sizeBlurChain(chain, width, height);
  return chain;
}

/**
 * Sizes the chain's canvases for a scene of width × height. At 0 × 0 they give their pixels back
 * now, rather than whenever the engine collects them.
 */
export function sizeBlurChain(chain: BlurChain, width: number, height: number): void {
  const size = (c: HTMLCanvasElement, scale: number) => {
    const released = width === 0 || height === 0;
    c.width = released ? 0 : Math.max(1, Math.round(width / scale));
    c.height = released ? 0 : Math.max(1, Math.round(height / scale));
  };
  chain.stages.forEach((c, i) => size(c, SCALES[i]));
  size(chain.shown, SHOWN_SCALE);
  size(chain.scratch, SCALES[SPREAD_AT]);
}

/** Each canvas takes the one before, scaled to its size and smoothed. */
function smoothThrough(canvases: HTMLCanvasElement[]): void {
  for (let i = 1; i < canvases.length; i++) {
    const c = canvases[i];
    const ctx = c.getContext("2d");
    if (!ctx) return;
    ctx.imageSmoothingEnabled = true;
    ctx.drawImage(canvases[i - 1], 0, 0, c.width, c.height);
  }
}

/**
 * Blurs the canvas by a quarter, a half and a quarter of each pixel and its two neighbours, across
 * and then down, by way of the scratch canvas. The picture is opaque, so each draw over the last
 * mixes: 1/3 of the left neighbour over the pixel, then 1/4 of the right one over that.
 */
function spread(c: HTMLCanvasElement, scratch: HTMLCanvasElement): void {
  type At = [number, number];
  const pass = (from: HTMLCanvasElement, to: HTMLCanvasElement, before: At, after: At) => {
    const ctx = to.getContext("2d");
    if (!ctx) return;
    ctx.globalAlpha = 1;
    ctx.drawImage(from, 0, 0);
    ctx.globalAlpha = 1 / 3;
    ctx.drawImage(from, ...before);
    ctx.globalAlpha = 1 / 4;
    ctx.drawImage(from, ...after);
    ctx.globalAlpha = 1;
  };
  pass(c, scratch, [-1, 0], [1, 0]);
  pass(scratch, c, [0, -1], [0, 1]);
}

/** Copies the scene through the chain; each step averages or spreads neighbouring pixels. */
export function drawBlur(source: CanvasImageSource, chain: BlurChain): void {
  const [first] = chain.stages;
  const ctx = first.getContext("2d");
  if (!ctx) return;
  ctx.imageSmoothingEnabled = true;
  ctx.drawImage(source, 0, 0, first.width, first.height);
  const all = [...chain.stages, chain.shown];
  smoothThrough(all.slice(0, SPREAD_AT + 1));
  for (let i = 0; i < SPREAD_PASSES; i++) spread(all[SPREAD_AT], chain.scratch);
  smoothThrough(all.slice(SPREAD_AT));
}

// The centre button's 6 px blur, the same way on a small square: the part of the scene behind the
// button, with a margin the blur draws from, halved down to 1/8 and doubled back up to 1/4.
const SPOT_SCALES = [2, 4, 8];
const SPOT_SHOWN_SCALE = 4;

export interface SpotBlur {
  /** The square's side and its top-left corner on the scene, in CSS pixels. */
  side: number;
  x: number;
  y: number;
  stages: HTMLCanvasElement[];
  shown: HTMLCanvasElement;
}

export function makeSpotBlur(
  side: number,
  x: number,
  y: number,
  create: () => HTMLCanvasElement = () => document.createElement("canvas"),
): SpotBlur {
  const make = (scale: number) => {
    const c = create();
    c.width = c.height = Math.max(1, Math.round(side / scale));
    return c;
  };
  return { side, x, y, stages: SPOT_SCALES.map(make), shown: make(SPOT_SHOWN_SCALE) };
}

/** Blurs the square of the canvas (drawn at `scale` device pixels per CSS pixel). */
export function drawSpotBlur(source: HTMLCanvasElement, scale: number, spot: SpotBlur): void {
  const [first, ...rest] = spot.stages;
  const ctx = first.getContext("2d");
  if (!ctx) return;
  ctx.imageSmoothingEnabled = true;
  const s = spot.side * scale;
  ctx.drawImage(source, spot.x * scale, spot.y * scale, s, s, 0, 0, first.width, first.height);
  smoothThrough([first, ...rest, spot.shown]);
}
