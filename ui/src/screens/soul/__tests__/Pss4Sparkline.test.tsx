import { afterEach, describe, expect, it } from "vitest";
import type { Pss4HistoryEntry } from "../../../api/commands";
import { Pss4Sparkline, sparklinePath, sparklinePoints } from "../Pss4Sparkline";
import { cleanupScreens, renderScreen } from "../../../testing/renderScreen";

afterEach(cleanupScreens);

const entries = (...scores: number[]): Pss4HistoryEntry[] =>
  scores.map((score, i) => ({ date: `2026-03-0${i + 1}`, score }));

describe("sparkline geometry", () => {
  it.each([
    ["one point in the middle", entries(8), [[120, 25]], undefined],
    [
      "0 then 16 from bottom left to top right",
      entries(0, 16),
      [
        [6, 44],
        [234, 6],
      ],
      "M6.0,44.0 L234.0,6.0",
    ],
    [
      "three points, one decimal each",
      entries(3, 10, 5),
      [
        [6, 36.875],
        [120, 20.25],
        [234, 32.125],
      ],
      "M6.0,36.9 L120.0,20.3 L234.0,32.1",
    ],
    [
      "non-finite and out-of-range scores dropped",
      entries(NaN, 17, -1, Infinity, 4, 16.5, 12),
      [
        [6, 34.5],
        [234, 15.5],
      ],
      "M6.0,34.5 L234.0,15.5",
    ],
    ["no point left: nothing", entries(17, NaN, -3), [], undefined],
  ])("%s", (_what, history, xy, path) => {
    const points = sparklinePoints(history);
    expect(points.map((p) => [p.x, p.y])).toEqual(xy);
    expect(sparklinePath(points)).toBe(path);
  });
});

describe("Pss4Sparkline", () => {
  async function chart(history: Pss4HistoryEntry[]) {
    const screen = await renderScreen(<Pss4Sparkline history={history} />);
    return screen;
  }

  it("two check-ins: the line, a small dot, the last dot larger and its score above it", async () => {
    const s = await chart(entries(0, 16));
    expect(s.get("svg").getAttribute("viewBox")).toBe("0 0 240 50");
    expect(s.get("path").getAttribute("d")).toBe("M6.0,44.0 L234.0,6.0");
    expect(
      s.all("circle").map((c) => [c.getAttribute("cx"), c.getAttribute("cy"), c.getAttribute("r")]),
    ).toEqual([
      ["6", "44", "2"],
      ["234", "6", "3"],
    ]);
    const label = s.get("text");
    expect([label.textContent, label.getAttribute("x"), label.getAttribute("y")]).toEqual([
      "16",
      "234",
      "12",
    ]);
  });

  it("one check-in: a dot at x 120 with its score 6 px above, and no line", async () => {
    const s = await chart(entries(4));
    expect(s.all("path")).toEqual([]);
    expect(s.all("circle").map((c) => [c.getAttribute("cx"), c.getAttribute("r")])).toEqual([
      ["120", "3"],
    ]);
    // Score 4 lies at y 34.5; the label stands 6 px above it.
    expect(s.get("text").getAttribute("y")).toBe("28.5");
  });

  it("draws nothing when no score is drawable", async () => {
    const s = await chart(entries(40, -2));
    expect(s.container.innerHTML).toBe("");
  });
});
