// The player's ambient track, as the operations the player calls. The player holds one instance
// per mount; `createPlayerAudio` is the one place the track implementation is chosen.
import type { PageClock } from "../pageClock";

export interface PlayerAudio {
  /** Whether the track exists (it is created when the overlay has been removed). */
  readonly exists: boolean;
  /** The overlay is gone: start the track and its volume ramp. */
  start(): void;
  /** Flips muting and answers the new flag; undefined, changing nothing, before the track exists. */
  toggleMute(): boolean | undefined;
  pause(): void;
  /** Resume plays again only when not muted. */
  resume(muted: boolean): void;
  /** One frame of the closing sequence, with the frame's time step in seconds. */
  closingFrame(dt: number, muted: boolean): void;
  /** Close: fade out and rewind. */
  closeFade(): void;
  /** The player goes: fade out, stop the ramp. */
  unmountFade(): void;
}

/** No track: every operation does nothing, as before a track exists. */
export function createPlayerAudio(clock: PageClock): PlayerAudio {
  void clock;
  return {
    exists: false,
    start() {},
    toggleMute: () => undefined,
    pause() {},
    resume() {},
    closingFrame() {},
    closeFade() {},
    unmountFade() {},
  };
}
