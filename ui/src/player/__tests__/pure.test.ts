import { describe, expect, it } from "vitest";
import type { Hsl } from "../../catalogue/types";
import { lerp, lerpHsl, wrapText } from "../../lib/math";
import { orbCloud, orbPalette } from "../orb";

describe("lerp", () => {
  it.each([
    [0, 10, 0.25, 2.5],
    [10, 0, 1.5, -5],
    [3, 3, 7, 3],
  ])("lerp(%f, %f, %f) = %f", (a, b, t, v) => expect(lerp(a, b, t)).toBeCloseTo(v, 12));
});

describe("lerpHsl", () => {
  it.each<[string, Hsl, Hsl, number, Hsl]>([
    ["plain", [100, 10, 20], [200, 30, 40], 0.5, [150, 20, 30]],
    ["up across 360", [350, 0, 0], [10, 0, 0], 0.5, [0, 0, 0]],
    ["up across 360, a quarter", [350, 0, 0], [10, 0, 0], 0.25, [355, 0, 0]],
    ["down across 0", [10, 0, 0], [350, 0, 0], 0.25, [5, 0, 0]],
    ["down across 0, three quarters", [10, 0, 0], [350, 0, 0], 0.75, [355, 0, 0]],
    ["the short way, not the long", [30, 0, 0], [300, 0, 0], 0.5, [345, 0, 0]],
    ["t 1 reaches the target", [260, 15, 11], [230, 28, 12], 1, [230, 28, 12]],
  ])("%s", (_what, a, b, t, want) => {
    const got = lerpHsl(a, b, t);
    got.forEach((v, i) => expect(v).toBeCloseTo(want[i], 9));
  });
});

describe("wrapText", () => {
  // Ten pixels per character.
  const ctx = { measureText: (s: string) => ({ width: s.length * 10 }) };

  it.each([
    ["fits on one line", "ab cd", 60, ["ab cd"]],
    ["breaks when the joined width reaches the limit", "ab cd", 50, ["ab", "cd"]],
    ["fills each line before breaking", "aa bb cc dd", 60, ["aa bb", "cc dd"]],
    [
      "a word wider than the width stands alone",
      "a verylongword b",
      50,
      ["a", "verylongword", "b"],
    ],
    ["empty text is one empty line", "", 100, [""]],
  ])("%s", (_what, text, width, lines) => expect(wrapText(ctx, text, width)).toEqual(lines));
});

describe("orbPalette", () => {
  it.each([
    [100, "hsla(220, 25%, 92%, 0.95)"],
    [80, "hsla(220, 25%, 92%, 0.95)"],
    [79.99, "hsla(280, 40%, 82%, 0.95)"],
    [60, "hsla(280, 40%, 82%, 0.95)"],
    [40, "hsla(330, 55%, 78%, 0.95)"],
    [20, "hsla(12, 65%, 70%, 0.95)"],
    [19.99, "hsla(355, 70%, 65%, 0.95)"],
    [0, "hsla(355, 70%, 65%, 0.95)"],
  ])("score %f has the mid colour %s", (score, mid) => expect(orbPalette(score).mid).toBe(mid));

  it("gives every colour of a band", () => {
    expect(orbPalette(0)).toEqual({
      highlight: "rgba(255, 230, 226, 0.95)",
      mid: "hsla(355, 70%, 65%, 0.95)",
      edge: "hsla(355, 80%, 45%, 0.9)",
      glow: "hsla(355, 90%, 50%, 0.7)",
      glowFaint: "hsla(355, 85%, 45%, 0.3)",
    });
  });
});

describe("orbCloud", () => {
  it.each([
    [120, 220, 0],
    [80, 220, 0],
    [70, 280, 0.29],
    [60, 280, 0.47],
    [40, 330, 0.77],
    [20, 12, 1.02],
    [0, 355, 1.25],
    [-10, 355, 1.25],
  ])("score %f: hue %i, strength about %f", (score, hue, strength) => {
    const cloud = orbCloud(score);
    expect(cloud.hue).toBe(hue);
    expect(cloud.strength).toBeCloseTo(strength, 2);
  });
});
