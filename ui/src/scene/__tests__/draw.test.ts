import { describe, expect, it } from "vitest";
import type { Hsl } from "../../catalogue/types";
import { drawScene } from "../draw";
import type { PlayerState } from "../../player/state";
import { H, W, particle, playerState, technique } from "./fixtures";
import { type FakeGradient, type Paint, recordingContext } from "./recordingContext";

function draw(state: PlayerState, dt = 0.05) {
  const rec = recordingContext();
  drawScene(rec.asContext, W, H, state, dt);
  return rec;
}

const grad = (p: Paint) => p.style as FakeGradient;
const streamLines = (paints: Paint[]) =>
  paints.filter((p) => p.op === "stroke" && p.lineWidth === 1.5);

describe("drawScene's background", () => {
  it.each([
    {
      bg: [230, 28, 12] as Hsl,
      linear: ["hsl(230, 43%, 18%)", "hsl(230, 28%, 12%)", "hsl(230, 23%, 9%)"],
      glow: ["hsla(230, 58%, 22%, 0.2)", "hsla(230, 43%, 16%, 0.06)", "hsla(230, 28%, 12%, 0)"],
    },
    {
      // saturation and lightness at their limits
      bg: [10, 40, 6] as Hsl,
      linear: ["hsl(10, 45%, 12%)", "hsl(10, 40%, 6%)", "hsl(10, 35%, 5%)"],
      glow: ["hsla(10, 60%, 16%, 0.2)", "hsla(10, 50%, 10%, 0.06)", "hsla(10, 40%, 6%, 0)"],
    },
  ])("fills the canvas with the gradient and the glow of $bg", ({ bg, linear, glow }) => {
    const { paints } = draw(playerState({ bgColor: bg }));
    const [back, light] = paints;
    expect(back.path).toEqual([[0, 0, W, H]]);
    expect(grad(back).kind).toBe("linear");
    expect(grad(back).args).toEqual([0, 0, 0, H]);
    expect(grad(back).stops).toEqual([
      [0, linear[0]],
      [0.5, linear[1]],
      [1, linear[2]],
    ]);
    expect(light.path).toEqual([[0, 0, W, H]]);
    expect(grad(light).args).toEqual([W / 2, 0.35 * H, 0, W / 2, 0.35 * H, H / 2]);
    expect(grad(light).stops).toEqual([
      [0, glow[0]],
      [0.6, glow[1]],
      [1, glow[2]],
    ]);
  });
});

describe("drawScene's particles", () => {
  const bodyOf = (paints: Paint[]) =>
    paints.filter((p) => p.op === "fill" && grad(p).kind === "radial");

  it("paints a halo square and a lit body disc per particle", () => {
    const p = particle({ x: 100, y: 200, size: 2, opacity: 0.4, noiseOffsetX: 25 });
    const { paints } = draw(playerState({ bgColor: [230, 28, 12], particles: [p] }));
    const [halo, body] = paints.slice(2);
    // hue 230 + (25 mod 20) − 10, saturation 28 + 50, lightness 12 + 50, alpha 0.4 + 0.1
    expect(halo.op).toBe("fillRect");
    expect(halo.path).toEqual([[90, 190, 20, 20]]);
    expect(grad(halo).args).toEqual([100, 200, 1, 100, 200, 10]);
    expect(grad(halo).stops).toEqual([
      [0, "hsla(225, 78%, 62%, 0.075)"],
      [1, "hsla(225, 78%, 62%, 0)"],
    ]);
    expect(body.path).toEqual([[100, 200, 2]]);
    expect(grad(body).args).toEqual([99.4, 199.4, 0.2, 100, 200, 2]);
    expect(grad(body).stops).toEqual([
      [0, "hsla(225, 63%, 87%, 0.5)"],
      [0.4, "hsla(225, 78%, 62%, 0.5)"],
      [0.8, "hsla(225, 83%, 52%, 0.5)"],
      [1, "hsla(225, 88%, 42%, 0.3)"],
    ]);
  });

  it.each([
    { name: "no boost", boost: undefined, bg: [230, 28, 12] as Hsl, l: 62 },
    { name: "Cooling Breath, 15 points brighter", boost: 0.15, bg: [230, 28, 12] as Hsl, l: 77 },
    { name: "Kind Words, 5 points brighter", boost: 0.05, bg: [230, 28, 12] as Hsl, l: 67 },
    { name: "the boost is capped at 85", boost: 0.15, bg: [230, 28, 25] as Hsl, l: 85 },
    {
      name: "saturation capped at 90, alpha at 0.75",
      boost: undefined,
      bg: [230, 60, 12] as Hsl,
      l: 62,
      s: 90,
      op: 0.9,
    },
  ])("lightness and caps: $name", ({ boost, bg, l, s = 78, op = 0.4 }) => {
    const state = playerState({ technique: technique("converge", boost), bgColor: bg });
    state.particles = [particle({ opacity: op, noiseOffsetX: 10 })];
    const [body] = bodyOf(draw(state).paints);
    const a = Math.min(op + 0.1, 0.75);
    expect(grad(body).stops[1]).toEqual([0.4, `hsla(${bg[0]}, ${s}%, ${l}%, ${a})`]);
    // The boost lights only the particles: the background stays the same.
    const plain = draw(playerState({ bgColor: bg })).paints[0];
    expect(grad(draw(state).paints[0]).stops).toEqual(grad(plain).stops);
  });
});

describe("drawScene's river", () => {
  const river = (over: Partial<PlayerState> = {}) =>
    playerState({ technique: technique("river"), bgColor: [200, 30, 12], time: 1, ...over });

  it("draws six stream lines across the canvas after the intro, also while paused", () => {
    for (const paused of [false, true]) {
      const lines = streamLines(draw(river({ paused })).paints);
      expect(lines.map((l) => l.path[0])).toEqual(
        [0, 1, 2, 3, 4, 5].map((j) => [-10, 280 + 16 * j]),
      );
      expect(lines.map((l) => l.style)).toEqual(
        [0.06, 0.06, 0.09, 0.09, 0.06, 0.06].map((a) => `hsla(210, 45%, 32%, ${a})`),
      );
      const xs = lines[0].path.slice(1).map(([x]) => x);
      expect(xs[0]).toBe(0);
      expect(xs.at(-1)).toBe(W + 10);
      // The line waves about its base height, by at most 6 + 3 px.
      const t = 1;
      const x = 115;
      expect(lines[1].path.find(([px]) => px === x)![1]).toBeCloseTo(
        296 +
          6 * Math.sin(2.5 * Math.PI * 0.25 + 0.7 * t + 0.8) +
          3 * Math.sin(Math.PI + 0.4 * t + 1.2),
        10,
      );
    }
  });

  it.each([
    { name: "before the intro ends", over: { introDone: false } },
    { name: "in the closing sequence", over: { done: true, doneTime: 0.5 } },
  ])("draws no stream and moves no leaf $name", ({ over }) => {
    const state = river({ ...over, promptIndex: 2, leafOpacity: 0.5, leafX: 100 });
    expect(streamLines(draw(state).paints)).toEqual([]);
    expect([state.leafX, state.leafOpacity]).toEqual([100, 0.5]);
  });

  it.each([
    { k: 0, x: 0.35 * W, opacity: 0.5 - 0.5 * 0.15, y: 300 },
    {
      k: 1,
      x: 100 + (0.35 * W - 100) * 0.025,
      opacity: 0.5 + 0.3 * 0.1,
      y: H / 2 + 5 * Math.sin(2.2),
    },
    { k: 2, x: 100 + 18 * 0.05, opacity: 0.5 + 0.25 * 0.05, y: H / 2 + 5 * Math.sin(2.2) },
    { k: 3, x: 100 + 25 * 0.05, opacity: 0.5 - 0.5 * 0.075, y: H / 2 + 5 * Math.sin(2.2) },
    { k: 4, x: 100, opacity: 0.5 - 0.5 * 0.15, y: 300 },
  ])("moves the leaf on prompt $k", ({ k, x, opacity, y }) => {
    const state = river({ promptIndex: k, leafX: 100, leafY: 300, leafOpacity: 0.5 });
    draw(state);
    expect(state.leafX).toBeCloseTo(x, 10);
    expect(state.leafY).toBeCloseTo(y, 10);
    expect(state.leafOpacity).toBeCloseTo(opacity, 10);
  });

  it("draws the leaf at its place and opacity, then resets the alpha", () => {
    const state = river({ promptIndex: 2, leafX: 200, leafOpacity: 0.6, particles: [particle()] });
    const { paints, ctx } = draw(state);
    const leaf = paints.filter((p) => p.alpha !== 1);
    const expectedOpacity = 0.6 + 0.15 * 0.05;
    expect(leaf.map((p) => [p.op, p.style])).toEqual([
      ["fill", "hsla(90, 35%, 35%, 1)"],
      ["stroke", "hsla(90, 25%, 28%, 0.6)"],
      ["fill", `hsla(80, 30%, 40%, ${expectedOpacity * 0.1})`],
    ]);
    expect(leaf[0].alpha).toBeCloseTo(expectedOpacity, 12);
    expect(leaf[0].origin).toEqual([200.9, state.leafY]);
    expect(leaf[0].path).toEqual([
      [-7, 0],
      [7, 0],
      [-7, 0],
    ]);
    expect(ctx.globalAlpha).toBe(1);
    // The particles come after the leaf, unaffected by its alpha.
    expect(paints.at(-1)!.alpha).toBe(1);
  });

  it("draws no leaf at opacity 0.01 or below", () => {
    const state = river({ promptIndex: 4, leafOpacity: 0.011 });
    expect(draw(state).paints.filter((p) => p.alpha !== 1)).toEqual([]);
  });

  it("keeps flowing and drifting the leaf while paused, with the particles standing still", () => {
    const p = particle({ x: 50, y: 50 });
    const state = river({
      paused: true,
      promptIndex: 2,
      leafX: 200,
      leafOpacity: 0.7,
      particles: [p],
    });
    const first = streamLines(draw(state).paints)[0].path;
    state.time += 0.5;
    const second = streamLines(draw(state).paints)[0].path;
    expect(second).not.toEqual(first);
    expect(state.leafX).toBeCloseTo(200 + 2 * 18 * 0.05, 10);
    expect([p.x, p.y]).toEqual([50, 50]);
  });
});

describe("drawScene's orbit orb", () => {
  const orb = (over: Partial<PlayerState>) => {
    const paints = draw(playerState({ technique: technique("orbit"), ...over })).paints.slice(2);
    return paints.filter(
      (p) => (p.path.length === 1 && p.path[0].length === 3) || p.op === "fillRect",
    );
  };

  it("pulses its core between 19.75 and 21.25 px", () => {
    // sin(0.6 t) = -1 and +1
    const small = orb({ time: (3 * Math.PI) / 2 / 0.6 });
    const big = orb({ time: Math.PI / 2 / 0.6 });
    expect(small[2].path[0][2]).toBeCloseTo(19.75, 10);
    expect(big[2].path[0][2]).toBeCloseTo(21.25, 10);
    expect(big.map((p) => p.path[0])).toEqual([
      [W / 2 - 130, H / 2 - 130, 260, 260],
      [W / 2 - 64, H / 2 - 64, 128, 128],
      [W / 2, H / 2, expect.closeTo(21.25, 10)],
      [W / 2, H / 2, 7],
    ]);
    expect(big[3].style).toBe(`hsla(40, 40%, 85%, ${0.85 * 0.65})`);
  });

  it.each([
    { doneTime: 0, A: 0.5 },
    { doneTime: 1.5, A: 0.25 },
    { doneTime: 3.5, A: 0 },
  ])("fades over the closing sequence: strength $A at $doneTime s", ({ doneTime, A }) => {
    const [, inner, disc] = orb({ done: true, doneTime, time: 0 });
    expect(grad(inner).stops[0][1]).toBe(`hsla(38, 55%, 60%, ${0.35 * A})`);
    expect(disc.style).toBe(`hsla(38, 60%, 65%, ${0.9 * A})`);
  });

  it("is not drawn before the intro ends", () => {
    expect(orb({ introDone: false })).toEqual([]);
  });
});
