import { describe, expect, it } from "vitest";
import { drawBlur, drawSpotBlur, makeBlurChain, makeSpotBlur, sizeBlurChain } from "../blur";

type Size = { width: number; height: number };
const name = (c: Size) => `${c.width}x${c.height}`;

/** Canvases whose drawImage hands the source, its arguments and the target canvas to draw. */
function recordingCanvases(
  draw: (
    smoothing: boolean,
    src: Size,
    args: number[],
    target: Size & { getContext(): { globalAlpha: number } },
  ) => void,
) {
  return () => {
    let context:
      | {
          imageSmoothingEnabled: boolean;
          globalAlpha: number;
          drawImage(src: Size, ...args: number[]): void;
        }
      | undefined;
    const canvas = {
      width: 0,
      height: 0,
      getContext: () =>
        (context ??= {
          imageSmoothingEnabled: false,
          globalAlpha: 1,
          drawImage(src: Size, ...args: number[]) {
            draw(this.imageSmoothingEnabled, src, args, canvas);
          },
        }),
    };
    return canvas as unknown as HTMLCanvasElement;
  };
}

describe("the scene's blur chain", () => {
  it("halves the scene down to 1/32, spreading the 1/16 stage, and doubles it back up to the 1/4 canvas it shows", () => {
    const drawn: (string | number)[][] = [];
    const create = recordingCanvases((smoothing, from, args, canvas) => {
      if (args.length === 2) {
        // The spread: the stage over itself, then a neighbour on either side at 1/3 and 1/4.
        drawn.push([name(from), ...args, canvas.getContext().globalAlpha, name(canvas)]);
        return;
      }
      expect([...args, smoothing]).toEqual([0, 0, canvas.width, canvas.height, true]);
      drawn.push([name(from), name(canvas)]);
    });
    const chain = makeBlurChain(460, 640, create);
    drawBlur({ width: 460, height: 640 } as HTMLCanvasElement, chain);
    expect(drawn).toEqual([
      ["460x640", "230x320"],
      ["230x320", "115x160"],
      ["115x160", "58x80"],
      ["58x80", "29x40"],
      ["29x40", 0, 0, 1, "29x40"],
      ["29x40", -1, 0, 1 / 3, "29x40"],
      ["29x40", 1, 0, 1 / 4, "29x40"],
      ["29x40", 0, 0, 1, "29x40"],
      ["29x40", 0, -1, 1 / 3, "29x40"],
      ["29x40", 0, 1, 1 / 4, "29x40"],
      ["29x40", "14x20"],
      ["14x20", "29x40"],
      ["29x40", "58x80"],
      ["58x80", "115x160"],
    ]);
    expect(name(chain.shown)).toBe("115x160");
  });

  it("sized 0 × 0 holds no pixels, and sized again matches a fresh chain", () => {
    const sizes = (chain: ReturnType<typeof makeBlurChain>) =>
      [...chain.stages, chain.shown].map(name);
    const create = () => ({ width: 300, height: 150 }) as HTMLCanvasElement;
    const chain = makeBlurChain(460, 640, create);
    const fresh = sizes(chain);
    for (const [w, h] of [
      [0, 0],
      [460, 0],
      [0, 640],
    ]) {
      sizeBlurChain(chain, w, h);
      expect(sizes(chain)).toEqual(fresh.map(() => "0x0"));
      sizeBlurChain(chain, 460, 640);
      expect(sizes(chain)).toEqual(fresh);
    }
  });

  it.each([
    { scale: 1, from: [194, 284, 72, 72] },
    // On a canvas of twice the device pixels the same square is twice as many pixels.
    { scale: 2, from: [388, 568, 144, 144] },
  ])(
    "blurs the centre square at device scale $scale: 1/2, 1/4, 1/8, then 1/4 shown",
    ({ scale, from }) => {
      const drawn: (string | number)[][] = [];
      const create = recordingCanvases((smoothing, src, args, canvas) => {
        expect(smoothing).toBe(true);
        // The last four arguments always fill this canvas.
        expect(args.slice(-4)).toEqual([0, 0, canvas.width, canvas.height]);
        drawn.push([name(src), ...args.slice(0, -4), name(canvas)]);
      });
      const spot = makeSpotBlur(72, (460 - 72) / 2, (640 - 72) / 2, create);
      drawSpotBlur({ width: 460 * scale, height: 640 * scale } as HTMLCanvasElement, scale, spot);
      expect(drawn).toEqual([
        [`${460 * scale}x${640 * scale}`, ...from, "36x36"],
        ["36x36", "18x18"],
        ["18x18", "9x9"],
        ["9x9", "18x18"],
      ]);
      expect(name(spot.shown)).toBe("18x18");
    },
  );
});
