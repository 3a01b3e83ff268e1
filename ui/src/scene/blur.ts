// The overlays' 20 px blur of the scene, drawn by the page itself: the web view draws no
// backdrop-filter without accelerated compositing, and a CSS filter blur of a canvas that
// repaints every frame costs tens of milliseconds in software. Halving the picture down to 1/32
// and doubling it back up to 1/4, each step smoothing, gives the same soft look for a small
// fraction of that; CSS stretches the last stage over the scene.

export interface BlurChain {
  /** From 1/2 down to 1/32, then 1/16 and 1/8 back up. */
  stages: HTMLCanvasElement[];
  /** The 1/4 stage, put on the page stretched over the scene. */
  shown: HTMLCanvasElement;
}

const SCALES = [2, 4, 8, 16, 32, 16, 8];
const SHOWN_SCALE = 4;

export function makeBlurChain(
  width: number,
  height: number,
  create: () => HTMLCanvasElement = () => document.createElement("canvas"),
): BlurChain {
  const chain = { stages: SCALES.map(() => create()), shown: create() };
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

/** Copies the scene through the chain; each step averages or spreads neighbouring pixels. */
export function drawBlur(source: CanvasImageSource, chain: BlurChain): void {
  const [first, ...rest] = chain.stages;
  const ctx = first.getContext("2d");
  if (!ctx) return;
  ctx.imageSmoothingEnabled = true;
  ctx.drawImage(source, 0, 0, first.width, first.height);
  smoothThrough([first, ...rest, chain.shown]);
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
