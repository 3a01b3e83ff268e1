import { describe, expect, it } from "vitest";
import {
  ALL_TECHNIQUES,
  BREATHING_TECHNIQUES,
  MINDFULNESS_TECHNIQUES,
  isLocked,
  lockTooltip,
  nextTier,
  pickTechnique,
  sessionsToNextTier,
  techniqueDurationSec,
  tierFor,
  TIERS,
  unlockedTechniques,
} from "..";

const byName = (name: string) => ALL_TECHNIQUES.find((t) => t.name === name)!;

describe("tiers", () => {
  it.each([
    [0, "Spark"],
    [4, "Spark"],
    [5, "Glow"],
    [14, "Glow"],
    [15, "Shine"],
    [40, "Radiance"],
    [79, "Radiance"],
    [80, "Brilliance"],
    [1000, "Brilliance"],
  ])("tierFor(%i) is %s", (n, name) => expect(tierFor(n).name).toBe(name));

  it.each([
    [0, 5],
    [4, 1],
    [5, 10],
    [39, 1],
    [80, 0],
    [200, 0],
  ])("sessionsToNextTier(%i) is %i", (n, left) => expect(sessionsToNextTier(n)).toBe(left));

  it("nextTier walks the table and ends after Brilliance", () => {
    expect(TIERS.map((t) => nextTier(t)?.id)).toEqual([
      "glow",
      "shine",
      "radiance",
      "brilliance",
      undefined,
    ]);
  });
});

describe("practices", () => {
  it("lists seven breathing then seven mindfulness practices with unique names", () => {
    expect(ALL_TECHNIQUES.map((t) => t.kind)).toEqual([
      ...Array(7).fill("breathing"),
      ...Array(7).fill("mindfulness"),
    ]);
    expect(ALL_TECHNIQUES).toEqual([...BREATHING_TECHNIQUES, ...MINDFULNESS_TECHNIQUES]);
    expect(new Set(ALL_TECHNIQUES.map((t) => t.name)).size).toBe(14);
  });

  it.each([
    ["Box Breath", 64],
    ["Ocean Breath", 60],
    ["Cooling Breath", 60],
    ["Alternate Nostril", 72],
    ["Left Nostril", 60],
    ["Belly Breath", 60],
    ["Wind Down", 76],
    ["Be Kind to Yourself", 24],
    ["Let It Drift", 33],
    ["Bring Someone to Mind", 24],
    ["Hold Yourself", 28],
    ["Kind Words", 28],
    ["Five Senses", 33],
    ["Soft Gaze", 33],
  ])("%s runs %i s", (name, seconds) => expect(techniqueDurationSec(byName(name))).toBe(seconds));

  it.each([
    [
      0,
      [
        "Box Breath",
        "Belly Breath",
        "Wind Down",
        "Be Kind to Yourself",
        "Bring Someone to Mind",
        "Hold Yourself",
        "Kind Words",
        "Five Senses",
      ],
    ],
    [
      5,
      [
        "Box Breath",
        "Cooling Breath",
        "Belly Breath",
        "Wind Down",
        "Be Kind to Yourself",
        "Bring Someone to Mind",
        "Hold Yourself",
        "Kind Words",
        "Five Senses",
      ],
    ],
    [
      15,
      [
        "Box Breath",
        "Cooling Breath",
        "Left Nostril",
        "Belly Breath",
        "Wind Down",
        "Be Kind to Yourself",
        "Let It Drift",
        "Bring Someone to Mind",
        "Hold Yourself",
        "Kind Words",
        "Five Senses",
      ],
    ],
    [40, ALL_TECHNIQUES.filter((t) => t.name !== "Soft Gaze").map((t) => t.name)],
    [80, ALL_TECHNIQUES.map((t) => t.name)],
  ])("with %i completed the open practices are, in table order, %j", (n, names) => {
    expect(unlockedTechniques(n).map((t) => t.name)).toEqual(names);
  });
});

describe("pickTechnique", () => {
  const draws = [0, 0.13, 0.5, 0.74, 0.99999];

  it("gives Box Breath for a first practice whatever the draw", () => {
    for (const r of draws) expect(pickTechnique(0, () => r).name).toBe("Box Breath");
  });

  it.each([
    [3, 0, "Box Breath"],
    [3, 0.99999, "Five Senses"],
    [80, 0.99999, "Soft Gaze"],
    [80, 0.5, "Be Kind to Yourself"],
  ])("with %i completed and the draw %f gives %s", (n, r, name) => {
    expect(pickTechnique(n, () => r).name).toBe(name);
  });

  it("draws only open practices", () => {
    const open = new Set(unlockedTechniques(3));
    for (let i = 0; i < 200; i++) expect(open.has(pickTechnique(3))).toBe(true);
  });
});

describe("locks", () => {
  it("with 0 completed locks six rows, each with its remaining count and tier", () => {
    const locked = ALL_TECHNIQUES.filter((t) => isLocked(t, 0)).map((t) => [
      t.name,
      lockTooltip(t, 0),
    ]);
    expect(locked).toEqual([
      ["Ocean Breath", "Opens after 40 more practices · Radiance"],
      ["Cooling Breath", "Opens after 5 more practices · Glow"],
      ["Alternate Nostril", "Opens after 40 more practices · Radiance"],
      ["Left Nostril", "Opens after 15 more practices · Shine"],
      ["Let It Drift", "Opens after 15 more practices · Shine"],
      ["Soft Gaze", "Opens after 80 more practices · Brilliance"],
    ]);
  });

  it("uses the singular for one remaining practice", () => {
    expect(lockTooltip(byName("Cooling Breath"), 4)).toBe("Opens after 1 more practice · Glow");
  });

  it("opens a practice exactly at its tier's threshold", () => {
    expect([4, 5].map((n) => isLocked(byName("Cooling Breath"), n))).toEqual([true, false]);
    expect([79, 80].map((n) => isLocked(byName("Soft Gaze"), n))).toEqual([true, false]);
  });
});
