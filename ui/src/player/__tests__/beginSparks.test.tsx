import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { SteppedClock } from "../../testing/steppedClock";
import BeginSparks from "../BeginSparks";
import {
  addSpark,
  type BeginSpark,
  spawnSpark,
  stepSparks,
  useBeginParticles,
} from "../beginSparks";

const spark = (over: Partial<BeginSpark> = {}): BeginSpark => ({
  id: 0,
  x: 0,
  y: 0,
  vx: 2,
  vy: -1,
  size: 4,
  opacity: 0.5,
  hue: 270,
  ...over,
});

describe("a spark", () => {
  it.each([
    { u: 0, vx: 1.5, vy: 0, size: 3, opacity: 0.6, hue: 260 },
    { u: 0.5, vx: -2.75, vy: 0, size: 5, opacity: 0.75, hue: 280 },
    { u: 0.25, vx: 0, vy: 2.125, size: 4, opacity: 0.675, hue: 270 },
  ])("is born at the centre from u = $u", ({ u, vx, vy, size, opacity, hue }) => {
    const s = spawnSpark(7, () => u);
    expect(s).toMatchObject({ id: 7, x: 0, y: 0 });
    expect([s.size, s.opacity, s.hue].map((v) => v.toFixed(9))).toEqual(
      [size, opacity, hue].map((v) => v.toFixed(9)),
    );
    expect(s.vx).toBeCloseTo(vx, 12);
    expect(s.vy).toBeCloseTo(vy, 12);
  });

  it("moves, slows by 0.97 and fades by 0.02 each frame; gone at 0", () => {
    const [s] = stepSparks([spark({ x: 1, y: 1 })]);
    expect(s).toMatchObject({ x: 3, y: 0, vx: 1.94, vy: -0.97, opacity: 0.48 });
    expect(
      stepSparks([spark({ opacity: 0.02 }), spark({ id: 1, opacity: 0.021 })]).map((x) => x.id),
    ).toEqual([1]);
  });

  it("list keeps the 20 newest plus the new one", () => {
    let list: BeginSpark[] = [];
    for (let id = 0; id < 30; id++) list = addSpark(list, spark({ id }));
    expect(list.map((s) => s.id)).toEqual(Array.from({ length: 21 }, (_, i) => i + 9));
  });
});

describe("useBeginParticles", () => {
  function mount() {
    const clock = new SteppedClock();
    let api!: ReturnType<typeof useBeginParticles>;
    function Probe() {
      api = useBeginParticles(clock, () => 0.5);
      return <BeginSparks particles={api.particles} />;
    }
    const view = render(<Probe />);
    return {
      clock,
      view,
      api: () => api,
      count: () => view.container.querySelectorAll(".begin-spark").length,
    };
  }

  it("spawns every 60 ms while emitting; the sparks in flight finish their fade after it stops", () => {
    const t = mount();
    act(() => t.api().startEmitting());
    act(() => t.clock.advance(59));
    expect(t.count()).toBe(0);
    act(() => t.clock.advance(1));
    expect(t.count()).toBe(1);
    act(() => t.clock.advance(240));
    expect(t.count()).toBe(5);
    act(() => t.api().stopEmitting());
    act(() => t.clock.advance(600));
    expect(t.count()).toBe(5);
    // Each frame fades 0.02 from 0.75: gone after 38 frames.
    act(() => {
      for (let i = 0; i < 37; i++) t.clock.frame();
    });
    expect(t.count()).toBe(5);
    act(() => t.clock.frame());
    expect(t.count()).toBe(0);
    expect(t.clock.pendingFrames).toBe(0);
  });

  it("paints each spark about the centre with its gradient and glow", () => {
    const t = mount();
    act(() => t.api().startEmitting());
    act(() => t.clock.advance(60));
    act(() => t.clock.frame());
    const el = t.view.container.querySelector<HTMLElement>(".begin-spark")!;
    // u = 0.5: heading left at 2.75 px a frame, 5 px wide, opacity 0.75 - 0.02
    expect(
      [el.style.left, el.style.top, el.style.width].map((v) => Number(parseFloat(v).toFixed(6))),
    ).toEqual([-5.25, -2.5, 5]);
    expect(el.style.background).toContain("hsla(280, 70%, 65%, 0.73)");
    expect(el.style.boxShadow).toBe("0 0 10px hsla(280, 70%, 55%, 0.292)");
  });

  it("clears its interval and frame at unmount", () => {
    const t = mount();
    act(() => t.api().startEmitting());
    act(() => t.clock.advance(120));
    t.view.unmount();
    expect([t.clock.pendingTimers, t.clock.pendingFrames]).toEqual([0, 0]);
  });
});
