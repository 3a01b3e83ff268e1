import type { Hsl } from "../catalogue/types";

export const CANVAS_WIDTH = 460;
export const CANVAS_HEIGHT = 640;
export const INTRO_SECONDS = 3;
export const NEUTRAL_BG: Hsl = [260, 15, 11];
/** The Begin transition: the overlay fades, then the intro starts. */
export const BEGIN_MS = 1300;
/**
 * When in the Begin transition the track starts loading: past its first frames, the dearest ones
 * (the card's blur is heaviest to draw while it is still faint), and early enough for an MP3 to
 * have loaded before the overlay is removed.
 */
export const TRACK_LOAD_MS = 300;
/** The longest time step a frame may take, so a stalled page moves the practice 50 ms at most. */
export const MAX_STEP_SEC = 0.05;
