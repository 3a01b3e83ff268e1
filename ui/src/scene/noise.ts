// 2-D gradient noise over a lattice of unit cells, one shuffled permutation table per call.
import type { Noise2D } from "./types";

const fade = (t: number) => t * t * t * (t * (t * 6 - 15) + 10);
const mix = (a: number, b: number, t: number) => a + t * (b - a);

function grad(h: number, a: number, b: number): number {
  const c = h & 3;
  const first = c < 2 ? a : b;
  const second = c < 2 ? b : a;
  return ((c & 1) !== 0 ? -first : first) + ((c & 2) !== 0 ? -second : second);
}

export function makeNoise2D(random: () => number = Math.random): Noise2D {
  const p = new Uint8Array(512);
  for (let i = 0; i < 256; i++) p[i] = i;
  for (let i = 255; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    const t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
  for (let i = 0; i < 256; i++) p[i + 256] = p[i];

  return (x, y) => {
    const fx0 = Math.floor(x);
    const fy0 = Math.floor(y);
    const X = fx0 & 255;
    const Y = fy0 & 255;
    const fx = x - fx0;
    const fy = y - fy0;
    const aa = p[p[X] + Y];
    const ab = p[p[X] + Y + 1];
    const ba = p[p[X + 1] + Y];
    const bb = p[p[X + 1] + Y + 1];
    const u = fade(fx);
    return mix(
      mix(grad(aa, fx, fy), grad(ba, fx - 1, fy), u),
      mix(grad(ab, fx, fy - 1), grad(bb, fx - 1, fy - 1), u),
      fade(fy),
    );
  };
}
