// The weekly check-in's questions, answers and score bands.

export const PSS4_PREFIX = "In the last week,";

export const PSS4_QUESTIONS = [
  "How often have you felt unable to control the important things in your life?",
  "How often have you felt confident about your ability to handle your personal problems?",
  "How often have you felt that things were going your way?",
  "How often have you felt difficulties were piling up so high that you could not overcome them?",
] as const;

/** The value sent for an answer is its position. */
export const PSS4_OPTIONS = [
  "Never",
  "Almost never",
  "Sometimes",
  "Fairly often",
  "Very often",
] as const;

export interface Pss4Band {
  label: string;
  message: string;
  hue: number;
}

const BANDS: { upTo: number; band: Pss4Band }[] = [
  {
    upTo: 4,
    band: { label: "Calm", message: "You're carrying this lightly right now.", hue: 250 },
  },
  { upTo: 8, band: { label: "Normal", message: "A typical week.", hue: 265 } },
  { upTo: 12, band: { label: "Dense", message: "More weight than usual.", hue: 335 } },
];
const HEAVY: Pss4Band = { label: "Heavy", message: "A lot is sitting on you right now.", hue: 20 };

export function pss4Band(score: number): Pss4Band {
  return BANDS.find((b) => score <= b.upTo)?.band ?? HEAVY;
}

export function pss4BandColor(band: Pss4Band): string {
  return `hsla(${band.hue}, 60%, 70%, 1)`;
}

/**
 * The score the native side computes from four answers: each limited to 4, questions 2 and 3
 * reversed. Used when the native side could not answer, so the result still shows the real score.
 */
export function pss4Score(answers: readonly number[]): number {
  const [a1, a2, a3, a4] = answers.map((a) => Math.min(a, 4));
  return a1 + (4 - a2) + (4 - a3) + a4;
}
