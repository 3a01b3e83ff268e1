// A player state for scene tests: no particles unless given, a noise field that is 0 unless given.
import type { Technique } from "../../catalogue/types";
import type { PlayerState } from "../../player/state";
import type { Particle } from "../types";

export const W = 460;
export const H = 640;

export function technique(motion: string, brightnessBoost?: number): Technique {
  return {
    kind: "breathing",
    name: "Test Breath",
    subtitle: "",
    unlockTier: "seed",
    instructions: "",
    visual: {
      colors: { inhale: [230, 28, 12], hold: [240, 25, 11], exhale: [250, 22, 10] },
      motion,
      ...(brightnessBoost === undefined ? {} : { brightnessBoost }),
    },
    phases: [{ type: "inhale", label: "inhale", duration: 4 }],
    rounds: 4,
  };
}

export function particle(over: Partial<Particle> = {}): Particle {
  const y = over.y ?? H / 2;
  return {
    x: W / 2,
    y,
    vx: 0,
    vy: 0,
    baseSize: 2,
    size: 2,
    opacity: 0.5,
    noiseOffsetX: 0,
    noiseOffsetY: 0,
    homeY: y,
    side: 1,
    ...over,
  };
}

export function playerState(over: Partial<PlayerState> = {}): PlayerState {
  return {
    particles: [],
    noise: () => 0,
    technique: technique("converge"),
    time: 0,
    waiting: false,
    paused: false,
    introTime: 3,
    introDone: true,
    phaseIndex: 0,
    phaseTime: 0,
    round: 0,
    promptIndex: 0,
    promptTime: 0,
    promptOpacity: 0,
    leafX: W * 0.35,
    leafY: H * 0.5,
    leafOpacity: 0,
    done: false,
    doneTime: 0,
    bgColor: [260, 15, 11],
    targetBgColor: [260, 15, 11],
    labelOpacity: 0,
    nameOpacity: 0,
    subtitleOpacity: 0,
    shownLabel: "",
    prevLabel: "",
    labelT: 1,
    ...over,
  };
}
