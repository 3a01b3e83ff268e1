import { describe, expect, it } from "vitest";
import { spawnParticle } from "../particles";
import { scripted } from "./random";

describe("spawnParticle", () => {
  // u values in draw order: angle, distance, baseSize, size, opacity, noiseOffsetX, noiseOffsetY.
  const cases = [
    {
      name: "right of centre, nearest",
      u: [0, 0, 0, 0, 0, 0, 0],
      x: 260,
      y: 320,
      dist: 30,
      side: 1,
    },
    {
      name: "left of centre, far",
      u: [0.5, 0.999, 0.5, 0.9, 0.5, 0.25, 0.75],
      x: 80.12,
      y: 320,
      dist: 149.88,
      side: -1,
    },
    {
      name: "straight below",
      u: [0.25, 0.5, 1 / 3, 0.1, 0.99, 0.5, 0.1],
      x: 230,
      y: 410,
      dist: 90,
      side: 1,
    },
  ];
  it.each(cases)("$name", ({ u, x, y, dist, side }) => {
    const p = spawnParticle(460, 640, scripted(...u));
    expect(p.x).toBeCloseTo(x, 6);
    expect(p.y).toBeCloseTo(y, 6);
    expect(Math.hypot(p.x - 230, p.y - 320)).toBeCloseTo(dist, 6);
    expect(p.side).toBe(side);
    expect(p.homeY).toBe(p.y);
    expect([p.vx, p.vy]).toEqual([0, 0]);
    expect(p.baseSize).toBeCloseTo(1.5 + 1.5 * u[2], 12);
    // The size is a draw of its own, not the base size.
    expect(p.size).toBeCloseTo(1.5 + 1.5 * u[3], 12);
    expect(p.opacity).toBeCloseTo(0.3 + 0.4 * u[4], 12);
    expect(p.noiseOffsetX).toBeCloseTo(1000 * u[5], 9);
    expect(p.noiseOffsetY).toBeCloseTo(1000 * u[6], 9);
  });
});
