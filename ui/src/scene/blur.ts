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

/** Copies the scene through the chain; each step averages or spreads neighbouring pixels. */
export function drawBlur(source: CanvasImageSource, chain: BlurChain): void {
  let from: CanvasImageSource = source;
  for (const c of [...chain.stages, chain.shown]) {
    const ctx = c.getContext("2d");
    if (!ctx) return;
    ctx.imageSmoothingEnabled = true;
    ctx.drawImage(from, 0, 0, c.width, c.height);
    from = c;
  }
}
