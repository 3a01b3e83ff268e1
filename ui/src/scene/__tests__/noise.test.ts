import { describe, expect, it } from "vitest";
import { makeNoise2D } from "../noise";
import { seeded } from "./random";

describe("makeNoise2D", () => {
  it("is 0 at every lattice point, also past the table's wrap and below zero", () => {
    const noise = makeNoise2D(seeded(1));
    for (const x of [-300, -1, 0, 1, 7, 255, 256, 1000])
      for (const y of [-2, 0, 3, 254, 511]) expect(Math.abs(noise(x, y))).toBe(0);
  });

  it("stays within -1..1 and changes smoothly between lattice points", () => {
    const noise = makeNoise2D(seeded(2));
    let largest = 0;
    let steepest = 0;
    for (let i = 0; i < 800; i++)
      for (let j = 0; j < 800; j++) {
        const x = i * 0.025 - 3;
        const y = j * 0.025 - 7;
        const v = noise(x, y);
        largest = Math.max(largest, Math.abs(v));
        steepest = Math.max(
          steepest,
          Math.abs(noise(x + 0.001, y) - v),
          Math.abs(noise(x, y + 0.001) - v),
        );
      }
    expect(largest).toBeLessThanOrEqual(1);
    expect(largest).toBeGreaterThan(0.5);
    // A 0.001 step moves the value by a few thousandths at most: no jumps at the cell edges.
    expect(steepest).toBeLessThan(0.005);
  });

  it("takes its values from the table's gradients", () => {
    // A random value just below 1 swaps every entry with itself: the identity table.
    const noise = makeNoise2D(() => 0.9999999);
    // Corner hashes 0, 1, 1, 2 at (0.5, 0.5) and 1, 2, 2, 3 at (1.5, 0.5), worked by hand.
    expect(noise(0.5, 0.5)).toBeCloseTo(0.25, 12);
    expect(noise(1.5, 0.5)).toBeCloseTo(0.25, 12);
    // At (0.25, 0.5): the two rows mix to 0.75 + 0.5·u and -0.75 + u, u = fade(0.25).
    expect(noise(0.25, 0.5)).toBeCloseTo(0.75 * fade(0.25), 12);
  });

  it("gives two separately made functions different fields", () => {
    const a = makeNoise2D(seeded(3));
    const b = makeNoise2D(seeded(4));
    const points = Array.from({ length: 50 }, (_, i) => [i * 0.731 + 0.2, i * 0.419 + 0.4]);
    expect(points.some(([x, y]) => a(x, y) !== b(x, y))).toBe(true);
  });
});

function fade(t: number) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}
