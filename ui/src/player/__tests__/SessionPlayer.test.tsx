import { act } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { button, mountPlayer, type Mounted } from "./playerHarness";

// Whole practices frame by frame: seconds of work when the suite runs in parallel.
// The scene has its own tests; here it would only slow thousands of frames down.
vi.mock("../sceneStep", () => ({ sceneStep: () => {} }));

vi.setConfig({ testTimeout: 60_000 });

let m: Mounted;
afterEach(() => m.cleanup());

const canvasEl = () => m.view.container.querySelector("canvas")!;
const overlay = () => m.view.container.querySelector(".info-overlay");
const drawn = (text: string) => m.canvas.texts.some((t) => t.text === text);

/** Begin, then the 1.3 s transition: the intro starts with the next frame. */
async function begin() {
  await m.click(button(m, "Begin"));
  await m.run(1.3);
}

describe("a practice at a steady frame rate", () => {
  it("records Box Breath at 60 fps in the frame its last hold ends, then completes 4 s later", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await m.click(button(m, "Begin"));
    expect(m.bridge.callsOf("set_session_active").map((c) => c.args)).toEqual([{ active: true }]);
    const begunAt = m.clock.now();
    await m.runUntil(() => overlay() === null);
    const waited = await m.runUntil(() => m.records().length > 0);

    // Begin transition 1.3 s, intro 3 s, practice 64 s: the record comes within a frame of it.
    expect((m.clock.now() - begunAt) / 1000).toBeCloseTo(68.3, 1);
    expect(waited).toBeGreaterThan(66);
    const [record] = m.records();
    expect(record).toEqual({
      sessionId: "5f0c1e3a-0000-4000-8000-000000000001",
      startedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/),
      techniqueName: "Box Breath",
      techniqueKind: "breathing",
      intendedDurationSec: 64,
      actualDurationSec: 64,
      completed: true,
    });
    expect(m.onComplete).not.toHaveBeenCalled();

    const recordedAt = m.clock.now();
    await m.runUntil(() => m.onComplete.mock.calls.length > 0);
    expect((m.clock.now() - recordedAt) / 1000).toBeCloseTo(4, 1);
    // The loop has ended: no more frames, no more calls.
    expect(m.clock.pendingFrames).toBe(0);
    await m.run(2);
    expect(m.onComplete).toHaveBeenCalledTimes(1);
    expect(m.records()).toHaveLength(1);
  });

  it("at 10 fps the practice runs longer than planned, and the record says so", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await begin();
    await m.runUntil(() => m.records().length > 0, 10);
    const [record] = m.records();
    expect(record).toMatchObject({ completed: true, intendedDurationSec: 64 });
    // Each frame moves the practice by the 50 ms cap only: about twice the planned length.
    expect(record.actualDurationSec).toBeGreaterThan(64);
    expect(record.actualDurationSec).toBeCloseTo(128, -1);
  });
});

describe("closing and pausing", () => {
  it("Close after 20.5 s of practice records once, not completed, 21 s, and nothing more ever", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await begin();
    await m.run(3); // the intro
    await m.run(20.5);
    await m.click(button(m, "Close"));
    expect(m.records()).toEqual([
      expect.objectContaining({ completed: false, actualDurationSec: 21 }),
    ]);
    expect(m.bridge.callsOf("set_session_active").map((c) => c.args)).toEqual([
      { active: true },
      { active: false },
    ]);
    expect(m.bridge.callsOf("hide_panel")).toHaveLength(1);

    // Frames may run on behind the hidden panel; the closed player stays finished.
    await m.run(60);
    expect(m.records()).toHaveLength(1);
    expect(m.onComplete).not.toHaveBeenCalled();
  });

  it.each([
    { frames: "run on", fps: 60 },
    // A hidden panel gets no animation frames: the timers alone end it.
    { frames: "stop", fps: 0 },
  ])(
    "Close during the closing sequence keeps the completed record and completes once; frames $frames",
    async ({ fps }) => {
      m = await mountPlayer(vi, { isFirstOpenToday: true });
      await begin();
      await m.runUntil(() => m.records().length > 0);
      await m.run(1);
      await m.click(button(m, "Close"));
      expect(m.bridge.callsOf("hide_panel")).toHaveLength(1);
      if (fps) await m.run(5, fps);
      else act(() => m.clock.advance(5000));
      expect(m.onComplete).toHaveBeenCalledTimes(1);
      expect(m.records()).toEqual([
        expect.objectContaining({ completed: true, actualDurationSec: 64 }),
      ]);
    },
  );

  it("Close during the intro leaves no draft: frames run on to the end and record nothing", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await begin();
    await m.run(1);
    await m.click(button(m, "Close"));
    await m.run(80);
    expect(m.records()).toEqual([]);
    expect(m.onComplete).not.toHaveBeenCalled();
  });

  it("a 10 s pause adds about 10 s, and the centre button shows it", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await begin();
    await m.run(3 + 10);
    await m.click(canvasEl());
    expect(button(m, "Resume")).toBeTruthy();
    await m.run(10);
    await m.click(button(m, "Resume"));
    expect(button(m, "Pause")).toBeTruthy();
    await m.runUntil(() => m.records().length > 0);
    expect(m.records()[0]).toMatchObject({ completed: true, actualDurationSec: 74 });
  });

  it("clicks during the Begin transition, the intro and the closing sequence do not pause", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await m.click(button(m, "Begin"));
    await m.run(0.6);
    await m.click(canvasEl()); // Begin transition
    await m.run(0.7);
    await m.run(1.5);
    await m.click(canvasEl()); // intro
    expect(button(m, "Pause")).toBeTruthy();
    await m.runUntil(() => m.records().length > 0);
    expect(m.records()[0]).toMatchObject({ actualDurationSec: 64 });
    await m.run(1);
    await m.click(canvasEl()); // closing sequence
    expect(button(m, "Pause")).toBeTruthy();
    await m.runUntil(() => m.onComplete.mock.calls.length > 0);
    expect(m.onComplete).toHaveBeenCalledTimes(1);
  });

  it("Close during the Begin transition starts nothing: no intro, no draft, no record", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await m.click(button(m, "Begin"));
    await m.run(0.5);
    await m.click(button(m, "Close"));
    expect(m.clock.pendingTimers).toBe(0);
    m.canvas.clear();
    await m.run(90);
    expect(overlay()).not.toBeNull();
    expect(drawn("Box Breath")).toBe(false);
    expect(m.records()).toEqual([]);
    expect(m.onComplete).not.toHaveBeenCalled();
    expect(m.bridge.callsOf("hide_panel")).toHaveLength(1);
  });

  it("Close before Begin sends no record, clears the session flag and hides the panel", async () => {
    m = await mountPlayer(vi);
    await m.click(button(m, "Close"));
    expect(m.bridge.calls.filter((c) => c.kind === "invoke").map((c) => [c.name, c.args])).toEqual([
      ["set_session_active", { active: false }],
      ["hide_panel", {}],
    ]);
  });

  it("unmount clears every timer and frame of the player and clears the session flag", async () => {
    m = await mountPlayer(vi);
    await m.click(button(m, "Begin"));
    await m.run(0.5);
    act(() => m.view.unmount());
    expect(m.clock.pendingTimers).toBe(0);
    expect(m.clock.pendingFrames).toBe(0);
    expect(m.bridge.callsOf("set_session_active").map((c) => c.args)).toEqual([
      { active: true },
      { active: false },
    ]);
    m.view = { unmount() {} } as never;
  });

  it.each([
    ["before Begin", false],
    ["during the practice", true],
  ])(
    "unmount %s leaves the scene's canvas, its blurred copy and the orb's glow without pixels",
    async (_, begun) => {
      m = await mountPlayer(vi);
      const canvases = [
        canvasEl(),
        m.view.container.querySelector<HTMLCanvasElement>(".scene-blur canvas")!,
        m.view.container.querySelector<HTMLCanvasElement>(".info-orb-glow canvas")!,
      ];
      expect(canvases.map((c) => c.width * c.height > 0)).toEqual([true, true, true]);
      if (begun) await begin();
      act(() => m.view.unmount());
      expect(canvases.map((c) => `${c.width}x${c.height}`)).toEqual(["0x0", "0x0", "0x0"]);
      m.view = { unmount() {} } as never;
    },
  );

  it("before Begin, Mute does nothing and keeps its title", async () => {
    m = await mountPlayer(vi);
    await m.click(button(m, "Mute"));
    expect(button(m, "Mute").getAttribute("data-tooltip")).toBe("Mute");
  });
});

describe("the overlay and the picker", () => {
  const texts = () => m.view.container.querySelector(".info-content")!.textContent;

  it("greets the first open of the day with Box Breath; a choice in the picker replaces both", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true, completedSessions: 0 });
    expect(texts()).toContain("Start your day with a breath.");
    expect(texts()).toContain("60s goes a long way.");

    await m.click(button(m, "Try a different one"));
    const row = (name: string) =>
      [...m.view.container.querySelectorAll(".picker-row")].find((r) =>
        r.textContent!.includes(name),
      )!;
    // A locked row: focusable, with its tooltip, and a click changes nothing.
    const locked = row("Cooling Breath");
    expect(locked.getAttribute("aria-disabled")).toBe("true");
    expect(locked.hasAttribute("disabled")).toBe(false);
    expect(locked.getAttribute("data-tooltip")).toBe("Opens after 5 more practices · Glow");
    await m.click(locked);
    expect(m.view.container.querySelector(".picker-overlay")).not.toBeNull();

    await m.click(row("Wind Down"));
    expect(m.view.container.querySelector(".picker-overlay")).toBeNull();
    expect(texts()).toContain("Wind Down");
    expect(texts()).toContain("deep relaxation · 75s");
    expect(texts()).not.toContain("Start your day");

    await begin();
    await m.run(0.5);
    expect(drawn("Wind Down")).toBe(true);
    await m.runUntil(() => m.records().length > 0);
    expect(m.records()[0]).toMatchObject({ techniqueName: "Wind Down", intendedDurationSec: 76 });
  });

  it("keeps the orb's glow out of the blurred card: hidden under the picker, fading on Begin", async () => {
    m = await mountPlayer(vi);
    const glow = () => m.view.container.querySelector(".info-orb-glow")!;
    expect(glow().closest(".info-content")).toBeNull();
    expect(glow().querySelectorAll("canvas")).toHaveLength(1);
    const ball = m.view.container.querySelector<HTMLElement>(".info-content .stress-ball")!;
    expect(ball.style.boxShadow.split("),").every((s) => s.trim().startsWith("inset"))).toBe(true);
    await m.click(button(m, "Try a different one"));
    expect(glow().classList.contains("is-covered")).toBe(true);
    await m.click(button(m, "Back"));
    await m.click(button(m, "Begin"));
    expect([...glow().classList]).toEqual(["info-orb-glow", "is-exiting"]);
  });

  it("Back closes the picker and keeps the greeting", async () => {
    m = await mountPlayer(vi, { isFirstOpenToday: true });
    await m.click(button(m, "Try a different one"));
    await m.click(button(m, "Back"));
    expect(m.view.container.querySelector(".picker-overlay")).toBeNull();
    expect(texts()).toContain("Start your day with a breath.");
  });
});
