import { describe, expect, it } from "vitest";
import { drawBlur, makeBlurChain, sizeBlurChain } from "../blur";

describe("the scene's blur chain", () => {
  it("halves the scene down to 1/32 and doubles it back up to the 1/4 canvas it shows", () => {
    const drawn: [string, string][] = [];
    const name = (c: { width: number; height: number }) => `${c.width}x${c.height}`;
    const create = () => {
      const canvas = {
        width: 0,
        height: 0,
        getContext: () => ({
          imageSmoothingEnabled: false,
          drawImage(from: { width: number; height: number }, x: number, y: number, w: number, h: number) {
            expect([x, y, w, h, this.imageSmoothingEnabled]).toEqual([0, 0, canvas.width, canvas.height, true]);
            drawn.push([name(from), name(canvas)]);
          },
        }),
      };
      return canvas as unknown as HTMLCanvasElement;
    };
    const chain = makeBlurChain(460, 640, create);
    drawBlur({ width: 460, height: 640 } as HTMLCanvasElement, chain);
    expect(drawn).toEqual([
      ["460x640", "230x320"],
      ["230x320", "115x160"],
      ["115x160", "58x80"],
      ["58x80", "29x40"],
      ["29x40", "14x20"],
      ["14x20", "29x40"],
      ["29x40", "58x80"],
      ["58x80", "115x160"],
    ]);
    expect(name(chain.shown)).toBe("115x160");
  });

  it("sized 0 × 0 holds no pixels, and sized again matches a fresh chain", () => {
    const sizes = (chain: ReturnType<typeof makeBlurChain>) =>
      [...chain.stages, chain.shown].map((c) => `${c.width}x${c.height}`);
    const create = () => ({ width: 300, height: 150 }) as HTMLCanvasElement;
    const chain = makeBlurChain(460, 640, create);
    const fresh = sizes(chain);
    for (const [w, h] of [[0, 0], [460, 0], [0, 640]]) {
      sizeBlurChain(chain, w, h);
      expect(sizes(chain)).toEqual(fresh.map(() => "0x0"));
      sizeBlurChain(chain, 460, 640);
      expect(sizes(chain)).toEqual(fresh);
    }
  });
});
