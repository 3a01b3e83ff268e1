import { describe, expect, it } from "vitest";
import { orbPalette } from "../orb";
import { drawOrbGlow, GLOW_HALF, type GlowContext, ORB_RADIUS, orbShadows } from "../orbGlow";

/** Notes where each fill lands once its shadow offset is applied, and how it is drawn. */
function recorder() {
  const fills: { x: number; y: number; r: number; blur: number; color: string; op: string }[] = [];
  let arc = { x: 0, y: 0, r: 0 };
  const ctx = {
    shadowColor: "",
    shadowBlur: 0,
    shadowOffsetX: 0,
    shadowOffsetY: 0,
    fillStyle: "",
    globalCompositeOperation: "source-over",
    setTransform() {},
    clearRect() {},
    beginPath() {},
    arc(x: number, y: number, r: number) {
      arc = { x, y, r };
    },
    fill() {
      const shadowed = ctx.shadowBlur > 0 || ctx.shadowColor !== "transparent";
      fills.push({
        x: arc.x + (shadowed ? ctx.shadowOffsetX : 0),
        y: arc.y + (shadowed ? ctx.shadowOffsetY : 0),
        r: arc.r,
        blur: ctx.shadowBlur,
        color: shadowed ? ctx.shadowColor : "",
        op: ctx.globalCompositeOperation,
      });
    },
  };
  return { ctx: ctx as unknown as GlowContext, fills };
}

describe("the orb's glow", () => {
  it.each([1, 2])(
    "at pixel ratio %s lands each shadow on the orb, bottom first, the drop shadow cleared under it",
    (ratio) => {
      const { ctx, fills } = recorder();
      const p = orbPalette(100);
      drawOrbGlow(ctx, orbShadows(p), ratio);
      const c = GLOW_HALF * ratio;
      expect(fills).toEqual([
        {
          x: c,
          y: c + 24 * ratio,
          r: ORB_RADIUS * ratio,
          blur: 50 * ratio,
          color: "rgba(0, 0, 0, 0.4)",
          op: "source-over",
        },
        {
          x: c,
          y: c,
          r: (ORB_RADIUS - 6) * ratio,
          blur: 8 * ratio,
          color: "#000",
          op: "destination-out",
        },
        {
          x: c,
          y: c,
          r: (ORB_RADIUS + 16) * ratio,
          blur: 64 * ratio,
          color: p.glowFaint,
          op: "source-over",
        },
        {
          x: c,
          y: c,
          r: (ORB_RADIUS + 4) * ratio,
          blur: 28 * ratio,
          color: p.glow,
          op: "source-over",
        },
      ]);
    },
  );

  it("reaches no further than the canvas: three sigmas of the widest shadow fit", () => {
    const reach = Math.max(
      ...orbShadows(orbPalette(0)).map(
        (s) => Math.abs(s.dy) + ORB_RADIUS + s.spread + 1.5 * s.blur,
      ),
    );
    expect(reach).toBeLessThanOrEqual(GLOW_HALF);
  });
});
