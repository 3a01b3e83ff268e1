/** The mood choices, left to right; choice n is the dot `mood-dot-n`. */
export const MOOD_LABELS = ["Tense", "Heavy", "Neutral", "Settled", "Calm"] as const;

/** How long the thanks shows before the panel hides. */
export const MOOD_THANKS_MS = 2800;
