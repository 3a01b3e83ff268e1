import { describe, expect, it } from "vitest";
import type { Hsl } from "../../catalogue/types";
import {
  backdropKey,
  drawBackdrop,
  hslToBytes,
  type BackdropLayer,
  newBackdropLayer,
  paintBackdrop,
  releaseBackdropLayer,
  TRIAL_FRAMES,
} from "../backdrop";
import { drawScene } from "../draw";
import { H, W, playerState } from "./fixtures";
import { type FakeGradient, type Paint, recordingContext } from "./recordingContext";

/** What a list of paints puts on the canvas, gradients by their geometry and stops. */
const picture = (paints: Paint[]) =>
  paints.map(({ op, style, alpha, path }) => {
    const g = style as FakeGradient;
    return {
      op,
      alpha,
      path,
      style: typeof style === "string" ? style : [g.kind, g.args, g.stops],
    };
  });

describe("hslToBytes", () => {
  it.each([
    { hsl: [0, 100, 50], rgb: [255, 0, 0] },
    { hsl: [120, 100, 25], rgb: [0, 128, 0] },
    { hsl: [240, 100, 50], rgb: [0, 0, 255] },
    { hsl: [60, 100, 50], rgb: [255, 255, 0] },
    { hsl: [300, 50, 50], rgb: [191, 64, 191] },
    { hsl: [230, 28, 12], rgb: [22, 25, 39] },
    { hsl: [0, 0, 100], rgb: [255, 255, 255] },
    // hues past the circle wrap round; saturation above 100 % counts as 100 %
    { hsl: [370, 100, 50], rgb: [255, 43, 0] },
    { hsl: [-10, 120, 50], rgb: [255, 0, 43] },
  ])("hsl($hsl) is rgb($rgb)", ({ hsl, rgb }) => {
    expect(hslToBytes(hsl[0], hsl[1], hsl[2])).toEqual(rgb);
  });
});

/** A layer canvas whose context records what is painted onto it. */
function layerCanvases() {
  const made: { canvas: HTMLCanvasElement; paints: Paint[]; transform: () => number[] }[] = [];
  const create = () => {
    const rec = recordingContext(0, 0);
    const canvas = {
      width: 0,
      height: 0,
      getContext: () => rec.asContext,
    } as unknown as HTMLCanvasElement;
    made.push({ canvas, paints: rec.paints, transform: () => rec.ctx.transform });
    return canvas;
  };
  return { made, create };
}

/** A layer whose trial is over and found copying cheaper. */
const copyingLayer = (): BackdropLayer => ({ ...newBackdropLayer(), choice: "copy" });

describe("the backdrop layer", () => {
  const frame = (
    bg: Hsl,
    layer = copyingLayer(),
    create = layerCanvases().create,
    size = [W, H],
  ) => {
    const rec = recordingContext(size[0], size[1]);
    drawBackdrop(rec.asContext, W, H, bg, layer, create);
    return rec.paints;
  };

  it("holds what painting the backdrop directly gives, and is copied pixel for pixel", () => {
    const { made, create } = layerCanvases();
    const bg: Hsl = [230, 28, 12];
    const shown = frame(bg, copyingLayer(), create, [920, 1280]);
    const direct = recordingContext();
    paintBackdrop(direct.asContext, W, H, bg);
    expect(made.length).toBe(1);
    expect(picture(made[0].paints)).toEqual(picture(direct.paints));
    // At twice the size, the layer is twice as large and drawn at twice the scale.
    expect([made[0].canvas.width, made[0].canvas.height]).toEqual([920, 1280]);
    expect(made[0].transform()).toEqual([2, 0, 0, 2, 0, 0]);
    expect(shown).toEqual([
      expect.objectContaining({ op: "drawImage", image: made[0].canvas, path: [[0, 0, W, H]] }),
    ]);
  });

  it.each([
    { name: "the same colour", next: [230, 28, 12], size: [W, H], repainted: false },
    {
      name: "a shift that moves no byte",
      next: [230.01, 28.01, 12.001],
      size: [W, H],
      repainted: false,
    },
    { name: "a hue one degree on", next: [231, 28, 12], size: [W, H], repainted: true },
    { name: "a lightness a point up", next: [230, 28, 13], size: [W, H], repainted: true },
    { name: "a new device size", next: [230, 28, 12], size: [920, 1280], repainted: true },
  ])("after a frame, $name repaints it: $repainted", ({ next, size, repainted }) => {
    const { made, create } = layerCanvases();
    const layer = copyingLayer();
    frame([230, 28, 12], layer, create);
    made[0].paints.length = 0;
    const shown = frame(next as Hsl, layer, create, size);
    // One layer canvas throughout, repainted or not.
    expect(made.length).toBe(1);
    const direct = recordingContext();
    paintBackdrop(direct.asContext, W, H, next as Hsl);
    expect(picture(made[0].paints)).toEqual(repainted ? picture(direct.paints) : []);
    expect(shown.map((p) => [p.op, p.image])).toEqual([["drawImage", made[0].canvas]]);
  });

  it("released, it holds no pixels and is painted afresh at full size by the next draw", () => {
    const { made, create } = layerCanvases();
    const layer = copyingLayer();
    frame([230, 28, 12], layer, create);
    releaseBackdropLayer(layer);
    expect([made[0].canvas.width, made[0].canvas.height]).toEqual([0, 0]);
    made[0].paints.length = 0;
    frame([230, 28, 12], layer, create);
    expect([made[0].canvas.width, made[0].canvas.height]).toEqual([W, H]);
    const direct = recordingContext();
    paintBackdrop(direct.asContext, W, H, [230, 28, 12]);
    expect(picture(made[0].paints)).toEqual(picture(direct.paints));
  });

  it("a key tells apart colours whose stops differ by a byte, and only those", () => {
    expect(backdropKey([230, 28, 12], W, H)).toBe(backdropKey([230.01, 28.01, 12.001], W, H));
    expect(backdropKey([230, 28, 12], W, H)).not.toBe(backdropKey([230, 28, 12.3], W, H));
  });

  it("without a layer drawScene paints the backdrop itself; with one it copies it", () => {
    const state = playerState({ bgColor: [200, 30, 12] });
    const plain = recordingContext();
    drawScene(plain.asContext, W, H, state, 0.016);
    const direct = recordingContext();
    paintBackdrop(direct.asContext, W, H, state.bgColor);
    expect(picture(plain.paints.slice(0, 2))).toEqual(picture(direct.paints));

    const { made, create } = layerCanvases();
    const layered = recordingContext();
    const layer = copyingLayer();
    drawBackdrop(layered.asContext, W, H, state.bgColor, layer, create);
    drawScene(layered.asContext, W, H, state, 0.016, layer);
    expect(layered.paints.map((p) => p.op)).toEqual(["drawImage", "drawImage"]);
    expect(made.length).toBe(1);
  });
});

describe("the trial between painting and copying", () => {
  /** Frames on one canvas with a clock that each fill and each copy moves on by its cost. */
  function run(
    cost: { paint: number; copy: number },
    frames: number,
    bg: (i: number) => Hsl = () => [230, 28, 12],
  ) {
    const { made, create } = layerCanvases();
    const screen = recordingContext();
    const layer = newBackdropLayer();
    let timed = 0;
    const now = () => {
      timed++;
      const paints = [screen.paints, ...made.map((m) => m.paints)].flat();
      // The backdrop is two fills.
      return paints.reduce((t, p) => t + (p.op === "drawImage" ? cost.copy : cost.paint / 2), 0);
    };
    const ways: string[] = [];
    for (let i = 0; i < frames; i++) {
      const before = screen.paints.length;
      drawBackdrop(screen.asContext, W, H, bg(i), layer, create, now);
      ways.push(screen.paints[before].op === "drawImage" ? "copy" : "paint");
    }
    return { layer, made, ways, timed: () => timed };
  }

  it.each([
    { engine: "a software canvas", cost: { paint: 3, copy: 0.06 }, kept: "copy" },
    { engine: "a GPU canvas", cost: { paint: 0.3, copy: 1.5 }, kept: "paint" },
    { engine: "a clock too coarse to tell", cost: { paint: 0, copy: 0 }, kept: "paint" },
  ])("in $engine the trial keeps $kept", ({ cost, kept }) => {
    const t = run(cost, 2 * TRIAL_FRAMES + 10);
    expect(t.ways.slice(0, 4)).toEqual(["paint", "copy", "paint", "copy"]);
    expect(t.layer.choice).toBe(kept);
    expect(new Set(t.ways.slice(2 * TRIAL_FRAMES))).toEqual(new Set([kept]));
    // A layer that is no longer copied holds no pixels.
    const layerPixels = t.made[0].canvas.width * t.made[0].canvas.height;
    expect(layerPixels > 0).toBe(kept === "copy");
  });

  it("counts a copy's repaints in its cost, and stops timing once it has chosen", () => {
    // Every copy frame has a new colour, so each copy also paints the layer: dearer than painting.
    const t = run({ paint: 3, copy: 0.06 }, 2 * TRIAL_FRAMES + 10, (i) => [200 + i, 28, 12]);
    expect(t.layer.choice).toBe("paint");
    // Two readings of the clock in each trial frame, none in the ten frames after it.
    expect(t.timed()).toBe(2 * 2 * TRIAL_FRAMES);
  });
});
