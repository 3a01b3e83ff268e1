import { describe, expect, it } from "vitest";
import { ALL_TECHNIQUES } from "../../catalogue";
import type { Technique } from "../../catalogue/types";
import { NEUTRAL_BG } from "../constants";
import { newPlayerState } from "../newState";
import type { PlayerState } from "../state";
import { progressFraction, stepClocks, stepTexts, type FrameInfo } from "../step";

const technique = (name: string) => ALL_TECHNIQUES.find((t) => t.name === name)! as Technique;

/** A state whose intro has just ended. */
function practising(name: string): PlayerState {
  const s = newPlayerState(460, 640, 0, false);
  s.technique = technique(name);
  s.waiting = false;
  s.introDone = true;
  return s;
}

function frames(s: PlayerState, seconds: number, dt = 1 / 60): FrameInfo {
  let info!: FrameInfo;
  for (let i = 0; i < Math.round(seconds / dt); i++) {
    info = stepClocks(s, dt);
    stepTexts(s, info);
  }
  return info;
}

describe("the intro", () => {
  it("waits for Begin, then ends after 3 s and turns to the first phase's colour", () => {
    const s = newPlayerState(460, 640, 0, true);
    frames(s, 5);
    expect(s.introTime).toBe(0);
    expect(s.targetBgColor).toEqual(NEUTRAL_BG);
    s.waiting = false;
    frames(s, 1.5);
    expect([s.nameOpacity, s.subtitleOpacity]).toEqual([0.9, 0.55]);
    const ends: boolean[] = [];
    for (let i = 0; i < 120; i++) ends.push(stepClocks(s, 1 / 60).introEnded);
    expect(ends.filter(Boolean)).toHaveLength(1);
    expect(s.introDone).toBe(true);
    expect([s.nameOpacity, s.subtitleOpacity]).toEqual([0, 0]);
    expect(s.targetBgColor).toEqual([230, 28, 12]);
  });
});

describe("the breathing clock", () => {
  it("carries a phase's excess into the next one", () => {
    const s = practising("Box Breath");
    stepClocks(s, 3.99);
    stepClocks(s, 0.05);
    expect([s.phaseIndex, s.phaseTime]).toEqual([1, expect.closeTo(0.04, 9)]);
    expect(s.targetBgColor).toEqual([250, 18, 11]);
  });

  it("counts rounds and ends after the last phase of the last round", () => {
    const s = practising("Box Breath");
    frames(s, 16.5);
    expect([s.round, s.phaseIndex]).toEqual([1, 0]);
    frames(s, 47.4);
    expect(s.done).toBe(false);
    frames(s, 0.2);
    expect(s.done).toBe(true);
  });

  it("stands still while paused; the stroke falls back to the phase's start and the label fades", () => {
    const s = practising("Box Breath");
    frames(s, 6);
    expect(s.shownLabel).toBe("hold");
    const running = progressFraction(s);
    expect(running).toBeCloseTo((1 + 0.5) / 16, 2);
    s.paused = true;
    const info = frames(s, 0.3);
    expect(info).toMatchObject({ label: "", phaseType: "hold", phaseFraction: 0 });
    expect([s.phaseIndex, s.phaseTime]).toEqual([1, expect.closeTo(2, 6)]);
    expect(progressFraction(s)).toBeCloseTo(1 / 16, 9);
    // The cross-fade to no label is over within 0.28 s.
    expect([s.prevLabel, s.shownLabel, s.labelT]).toEqual(["hold", "", 1]);
    s.paused = false;
    frames(s, 1 / 60);
    expect(s.shownLabel).toBe("hold");
    expect(progressFraction(s)).toBeCloseTo(running, 2);
  });
});

describe("the mindfulness clock", () => {
  it("eases toward inhale, then one third and two thirds of the way to exhale", () => {
    const s = practising("Be Kind to Yourself"); // inhale [25, 28, 12], exhale [20, 25, 11]
    const targets: number[][] = [];
    for (let p = 0; p < 3; p++) {
      frames(s, 4);
      targets.push(s.targetBgColor.map((v) => Math.round(v * 1000) / 1000));
      frames(s, 4);
    }
    expect(targets).toEqual([
      [25, 28, 12],
      [23.333, 27, 11.667],
      [21.667, 26, 11.333],
    ]);
    frames(s, 0.1);
    expect(s.done).toBe(true);
  });

  it("drops a prompt's excess and fades each prompt in over 1.5 s and out over its last second", () => {
    const s = practising("Be Kind to Yourself");
    frames(s, 1.5);
    const peak = s.promptOpacity;
    expect(peak).toBeGreaterThan(0.5);
    frames(s, 5);
    expect(s.promptOpacity).toBeCloseTo(0.85, 2);
    frames(s, 1);
    const midway = s.promptOpacity;
    frames(s, 0.45);
    expect(midway).toBeLessThan(0.75);
    expect(s.promptOpacity).toBeLessThan(midway / 2);
    // 7.95 s + 0.1 s: the 0.05 s past the prompt's end are not carried over.
    stepClocks(s, 0.1);
    expect([s.promptIndex, s.promptTime, s.promptOpacity]).toEqual([1, 0, 0]);
  });
});

describe("the closing sequence", () => {
  it("warms, rests, and finishes once 4 s have passed", () => {
    const s = practising("Be Kind to Yourself");
    frames(s, 24.1);
    expect(s.done).toBe(true);
    expect(s.targetBgColor).toEqual([35, 30, 14]);
    frames(s, 1.5);
    expect(s.targetBgColor).toEqual([30, 15, 10]);
    let info = stepClocks(s, 1 / 60);
    while (!info.finished) info = stepClocks(s, 1 / 60);
    expect(s.doneTime).toBeGreaterThan(4);
    expect(s.doneTime).toBeLessThan(4 + 1 / 30);
  });
});

describe("a new set-up of the frame loop", () => {
  it("keeps the practice's progress and colours and renews the rest", async () => {
    const { carryOver } = await import("../newState");
    const old = practising("Wind Down");
    frames(old, 5.2);
    old.paused = true;
    old.promptOpacity = 0.5;
    const next = carryOver(old, newPlayerState(460, 640, 0, false));
    expect(next).toMatchObject({
      technique: old.technique,
      introDone: true,
      phaseIndex: 1,
      phaseTime: old.phaseTime,
      bgColor: old.bgColor,
      shownLabel: "hold",
      time: 0,
      paused: false,
      promptOpacity: 0,
    });
    expect(next.particles).not.toBe(old.particles);
  });
});
