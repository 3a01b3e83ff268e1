import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FirstSessionScreen } from "../../screens/firstSession/FirstSessionScreen";
import { cleanupScreens, renderScreen } from "../../testing/renderScreen";
import { createSnowflake, stepSnowflake } from "../snowfall";
import { PageClockContext } from "../../pageClock";
import { SteppedClock } from "../../testing/steppedClock";

describe("stepSnowflake", () => {
  it("falls and sways by dt, drawn 8 px · sin(drift) from home", () => {
    const flake = { x: 100, y: 10, r: 2, vy: 20, drift: 0, driftSpeed: Math.PI, alpha: 0.5 };
    const at = stepSnowflake(flake, 0.5, 460, 640, () => 0.25);
    expect(flake).toMatchObject({ x: 100, y: 20, drift: Math.PI / 2 });
    expect(at).toEqual({ x: 108, y: 20 });
  });

  it("a flake past H + 4 comes back at -4 at a new horizontal place, drawn where it swayed", () => {
    const flake = { x: 100, y: 643.9, r: 2, vy: 20, drift: 0, driftSpeed: 0, alpha: 0.5 };
    const at = stepSnowflake(flake, 0.05, 460, 640, () => 0.25);
    expect(flake).toMatchObject({ x: 115, y: -4 });
    expect(at).toEqual({ x: 100, y: -4 });
  });

  it("a flake exactly at H + 4 keeps falling", () => {
    const flake = { x: 100, y: 644, r: 2, vy: 20, drift: 0, driftSpeed: 0, alpha: 0.5 };
    stepSnowflake(flake, 0, 460, 640, () => 0.25);
    expect(flake.y).toBe(644);
  });

  it("new flakes start above the visible area within their ranges", () => {
    for (const u of [0, 0.999999]) {
      const f = createSnowflake(460, 640, () => u);
      expect(f.y).toBeLessThan(0);
      expect(f.x).toBeLessThan(460);
      expect(f.r).toBeGreaterThanOrEqual(1);
      expect(f.r).toBeLessThan(3.4);
      expect(f.vy).toBeGreaterThanOrEqual(18);
      expect(f.vy).toBeLessThan(46);
      expect(f.alpha).toBeGreaterThanOrEqual(0.45);
      expect(f.alpha).toBeLessThan(0.9);
    }
  });
});

interface FakeContext {
  scale: ReturnType<typeof vi.fn>;
  clearRect: ReturnType<typeof vi.fn>;
  arcs: number[][];
  fills: string[];
}

describe("useSnowfall on the first-session screen", () => {
  let clock: SteppedClock;
  let ctx: FakeContext | null;

  beforeEach(() => {
    clock = new SteppedClock(1000);
    ctx = { scale: vi.fn(), clearRect: vi.fn(), arcs: [], fills: [] };
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    vi.stubGlobal("devicePixelRatio", 2);
    vi.spyOn(HTMLCanvasElement.prototype, "getBoundingClientRect").mockReturnValue({
      width: 460,
      height: 640,
    } as DOMRect);
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation((() => {
      if (!ctx) return null;
      const c = ctx;
      const fake = {
        scale: c.scale,
        clearRect: c.clearRect,
        beginPath() {},
        arc: (...a: number[]) => c.arcs.push(a),
        fill() {
          c.fills.push(`${fake.fillStyle}|${fake.shadowColor}|${fake.shadowBlur}`);
        },
        fillStyle: "",
        shadowColor: "",
        shadowBlur: 0,
      };
      return fake as unknown as CanvasRenderingContext2D;
    }) as never);
  });

  afterEach(async () => {
    await cleanupScreens();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  const mount = (onContinue = () => {}) =>
    renderScreen(
      <PageClockContext.Provider value={clock}>
        <FirstSessionScreen onContinue={onContinue} />
      </PageClockContext.Provider>,
    );

  // One frame after ms of page time, with only its own drawing recorded.
  function frame(ms: number) {
    ctx!.arcs = [];
    ctx!.fills = [];
    clock.frame(ms);
  }

  it("sizes the canvas to the device pixels and draws 60 flakes a frame, each step capped at 0.05 s", async () => {
    const screen = await mount();
    const canvas = screen.get(".aha-snow") as HTMLCanvasElement;
    expect([canvas.width, canvas.height]).toEqual([920, 1280]);
    expect(ctx!.scale).toHaveBeenCalledWith(2, 2);

    // Every u is 0.5: each flake starts at x 230, y -320, falls 32 px/s, sway phase π (speed 0.7).
    frame(16);
    expect(ctx!.clearRect).toHaveBeenLastCalledWith(0, 0, 460, 640);
    expect(ctx!.arcs).toHaveLength(60);
    const [x, y, r] = ctx!.arcs[0];
    expect(y).toBeCloseTo(-320 + 32 * 0.016, 9);
    expect(x).toBeCloseTo(230 + 8 * Math.sin(Math.PI + 0.7 * 0.016), 9);
    expect(r).toBeCloseTo(2.2, 9);
    expect(ctx!.fills[0]).toBe("rgba(255, 255, 255, 0.675)|rgba(255, 255, 255, 0.6)|6");

    // A two-second stall moves every flake by 0.05 s of travel only.
    frame(2000);
    expect(ctx!.arcs).toHaveLength(60);
    expect(ctx!.arcs.every(([, fy]) => Math.abs(fy - (y + 32 * 0.05)) < 1e-9)).toBe(true);
  });

  it("unmount cancels the pending frame", async () => {
    const screen = await mount();
    frame(16);
    expect(clock.pendingFrames).toBe(1);
    await screen.unmount();
    expect(clock.pendingFrames).toBe(0);
  });

  it("without a 2-D context there is no snow and Continue still works", async () => {
    ctx = null;
    const onContinue = vi.fn();
    const screen = await mount(onContinue);
    expect(clock.pendingFrames).toBe(0);
    expect(screen.get(".aha-headline").textContent).toBe("Happy first session.");
    expect(screen.get(".aha-eyebrow").textContent).toBe("Your first session");
    expect(screen.get(".aha-sub").textContent).toBe("Your body is already thanking you.");
    await screen.click("Continue");
    expect(onContinue).toHaveBeenCalledTimes(1);
  });
});
