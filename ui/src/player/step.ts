// One frame of the practice as pure steps over the player's state: the clocks and colours first,
// then the texts' easing. Drawing and the side effects (draft, record, audio) are the driver's.
import type { PhaseType } from "../catalogue/types";
import { INTRO_SECONDS, NEUTRAL_BG } from "./constants";
import { lerp, lerpHsl } from "../lib/math";
import type { PlayerState } from "./state";

export interface FrameInfo {
  /** The capped time step, in seconds. */
  dt: number;
  phaseType: PhaseType;
  /** Fraction of the current phase done, 0..1. */
  phaseFraction: number;
  label: string;
  promptText: string;
  /** round / rounds for breathing, 0 for mindfulness. */
  roundFraction: number;
  /** The intro ended in this frame: the draft is due. */
  introEnded: boolean;
  /** The closing sequence is over: nothing more is drawn and the loop ends. */
  finished: boolean;
}

const CLOSING_WARM: [number, number, number] = [35, 30, 14];
const CLOSING_REST: [number, number, number] = [30, 15, 10];

/** A frame's clocks, in this order: time, intro, the practice clocks, the closing sequence, the
 * colour. The scene (sceneStep) and the texts (stepTexts) come after. */
export function stepClocks(s: PlayerState, dt: number): FrameInfo {
  const t = s.technique;
  const frame: FrameInfo = {
    dt,
    phaseType: "hold",
    phaseFraction: 0,
    label: "",
    promptText: "",
    roundFraction: t.kind === "breathing" ? s.round / t.rounds : 0,
    introEnded: false,
    finished: false,
  };
  s.time += dt;

  if (s.waiting) s.targetBgColor = [...NEUTRAL_BG];

  if (!s.waiting && !s.introDone) {
    s.introTime += dt;
    if (s.introTime < 1) {
      s.nameOpacity = lerp(s.nameOpacity, 0.9, 4 * dt);
      s.subtitleOpacity = lerp(s.subtitleOpacity, 0.55, 3 * dt);
    } else if (s.introTime < 2) {
      s.nameOpacity = 0.9;
      s.subtitleOpacity = 0.55;
    } else {
      s.nameOpacity = lerp(s.nameOpacity, 0, 4 * dt);
      s.subtitleOpacity = lerp(s.subtitleOpacity, 0, 4 * dt);
    }
    s.targetBgColor = [...NEUTRAL_BG];
    if (s.introTime >= INTRO_SECONDS) {
      s.introDone = true;
      s.nameOpacity = 0;
      s.subtitleOpacity = 0;
      frame.introEnded = true;
      if (t.kind === "breathing") s.targetBgColor = [...t.visual.colors[t.phases[0].type]];
    }
  }

  const running = s.introDone && !s.done && !s.paused;
  if (running && t.kind === "breathing") {
    const phase = t.phases[s.phaseIndex];
    frame.phaseType = phase.type;
    frame.label = phase.label;
    s.phaseTime += dt;
    frame.phaseFraction = Math.min(s.phaseTime / phase.duration, 1);
    if (s.phaseTime >= phase.duration) {
      // Breathing keeps the excess, so phases add up to the practice's length.
      s.phaseTime -= phase.duration;
      s.phaseIndex += 1;
      if (s.phaseIndex >= t.phases.length) {
        s.phaseIndex = 0;
        s.round += 1;
      }
      if (s.round >= t.rounds) {
        s.done = true;
        s.doneTime = 0;
      } else {
        s.targetBgColor = [...t.visual.colors[t.phases[s.phaseIndex].type]];
      }
    }
  }

  if (running && t.kind === "mindfulness") {
    const prompt = t.prompts[s.promptIndex];
    frame.promptText = prompt.text;
    s.promptTime += dt;
    const fadeIn = Math.min(s.promptTime / 1.5, 1);
    const fadeOut =
      prompt.duration - s.promptTime < 1 ? Math.max(0, prompt.duration - s.promptTime) : 1;
    s.promptOpacity = lerp(s.promptOpacity, fadeIn * fadeOut * 0.85, 4 * dt);
    s.targetBgColor = lerpHsl(
      t.visual.colors.inhale,
      t.visual.colors.exhale,
      s.promptIndex / t.prompts.length,
    );
    if (s.promptTime >= prompt.duration) {
      // Mindfulness drops the excess: each prompt starts from zero.
      s.promptTime = 0;
      s.promptIndex += 1;
      s.promptOpacity = 0;
      if (s.promptIndex >= t.prompts.length) {
        s.done = true;
        s.doneTime = 0;
      }
    }
  }

  if (s.done) {
    s.doneTime += dt;
    s.targetBgColor = s.doneTime < 1.5 ? [...CLOSING_WARM] : [...CLOSING_REST];
    if (s.doneTime > 4) {
      frame.finished = true;
      return frame;
    }
  }

  s.bgColor = lerpHsl(s.bgColor, s.targetBgColor, 1.2 * dt);
  return frame;
}

/** The easing of the texts' opacities and the label cross-fade, before the texts are drawn. */
export function stepTexts(s: PlayerState, frame: FrameInfo): void {
  const dt = frame.dt;
  if (s.done) {
    s.labelOpacity = lerp(s.labelOpacity, s.doneTime <= 1 ? 0 : 0.85, 2.5 * dt);
    return;
  }
  if (!s.introDone || s.technique.kind !== "breathing") return;
  s.labelOpacity = lerp(s.labelOpacity, 0.9, 3 * dt);
  if (frame.label !== s.shownLabel) {
    s.prevLabel = s.shownLabel;
    s.shownLabel = frame.label;
    s.labelT = 0;
  }
  if (s.labelT < 1) s.labelT = Math.min(1, s.labelT + dt / 0.28);
}

/** The cross-fade's eased weight of the new label. */
export function labelEase(labelT: number): number {
  return labelT < 0.5 ? 2 * labelT * labelT : 1 - (2 - 2 * labelT) ** 2 / 2;
}

/** How far the practice has come, 0..1, for the progress stroke. */
export function progressFraction(s: PlayerState): number {
  const t = s.technique;
  let p: number;
  if (t.kind === "mindfulness") {
    const prompt = t.prompts[Math.min(s.promptIndex, t.prompts.length - 1)];
    p = (s.promptIndex + s.promptTime / prompt.duration) / t.prompts.length;
  } else {
    const phase = t.phases[s.phaseIndex];
    const f = s.paused ? 0 : s.phaseTime / phase.duration;
    p = (s.round * t.phases.length + s.phaseIndex + f) / (t.rounds * t.phases.length);
  }
  return Math.min(1, Math.max(0, p));
}
