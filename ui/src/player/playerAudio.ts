// The player's ambient track: one controller per mount over the page clock (see audio.ts).
import type { PageClock } from "../pageClock";
import { type AudioController, browserAudioDeps, createAudioController } from "./audio";

export type PlayerAudio = AudioController;

export function createPlayerAudio(clock: PageClock): PlayerAudio {
  return createAudioController(browserAudioDeps(clock));
}
