// Building the player's state: at mount, and again when the frame loop is set up anew.
import { BREATHING_TECHNIQUES, pickTechnique } from "../catalogue";
import { PARTICLE_COUNT, spawnParticle } from "../scene/particles";
import { makeNoise2D } from "../scene/noise";
import { NEUTRAL_BG } from "./constants";
import type { PlayerState } from "./state";

export function newPlayerState(
  width: number,
  height: number,
  completed: number,
  isFirstOpenToday: boolean,
): PlayerState {
  const boxBreath = BREATHING_TECHNIQUES.find((t) => t.name === "Box Breath");
  return {
    particles: Array.from({ length: PARTICLE_COUNT }, () => spawnParticle(width, height)),
    noise: makeNoise2D(),
    technique: (isFirstOpenToday && boxBreath) || pickTechnique(completed),
    time: 0,
    waiting: true,
    paused: false,
    introTime: 0,
    introDone: false,
    phaseIndex: 0,
    phaseTime: 0,
    round: 0,
    promptIndex: 0,
    promptTime: 0,
    promptOpacity: 0,
    leafX: width * 0.35,
    leafY: height * 0.5,
    leafOpacity: 0,
    done: false,
    doneTime: 0,
    bgColor: [...NEUTRAL_BG],
    targetBgColor: [...NEUTRAL_BG],
    labelOpacity: 0,
    nameOpacity: 0,
    subtitleOpacity: 0,
    shownLabel: "",
    prevLabel: "",
    labelT: 1,
  };
}

// What survives a new set-up of the frame loop: the practice's progress, colours and label.
const CARRIED = [
  "technique",
  "waiting",
  "introDone",
  "introTime",
  "phaseIndex",
  "phaseTime",
  "round",
  "promptIndex",
  "promptTime",
  "done",
  "doneTime",
  "bgColor",
  "targetBgColor",
  "shownLabel",
  "prevLabel",
  "labelT",
] as const satisfies readonly (keyof PlayerState)[];

/** A fresh state that keeps the practice's progress, colours and label of `old`. */
export function carryOver(old: PlayerState, fresh: PlayerState): PlayerState {
  const next = { ...fresh };
  for (const key of CARRIED) (next as Record<string, unknown>)[key] = old[key];
  return next;
}

/** A practice chosen in the picker starts over from its beginning. */
export function restartPractice(s: PlayerState, technique: PlayerState["technique"]): void {
  s.technique = technique;
  s.introTime = 0;
  s.introDone = false;
  s.phaseIndex = 0;
  s.phaseTime = 0;
  s.round = 0;
  s.promptIndex = 0;
  s.promptTime = 0;
}
