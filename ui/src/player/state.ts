// The player's one mutable record. It lives in a ref: frames read and write it without
// re-rendering the component.
import type { Hsl, Technique } from "../catalogue/types";
import type { Noise2D, Particle } from "../scene/types";

export interface PlayerState {
  particles: Particle[];
  noise: Noise2D;
  technique: Technique;
  /** Scene time in seconds; grows while waiting and while paused too. */
  time: number;
  waiting: boolean;
  paused: boolean;
  introTime: number;
  introDone: boolean;
  phaseIndex: number;
  phaseTime: number;
  round: number;
  promptIndex: number;
  promptTime: number;
  promptOpacity: number;
  leafX: number;
  leafY: number;
  leafOpacity: number;
  done: boolean;
  doneTime: number;
  bgColor: Hsl;
  targetBgColor: Hsl;
  labelOpacity: number;
  nameOpacity: number;
  subtitleOpacity: number;
  shownLabel: string;
  prevLabel: string;
  labelT: number;
}
