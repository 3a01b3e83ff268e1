// The first-run walk-through: an introduction, then the analytics choice.

export interface InfoSlide {
  kind?: undefined;
  eyebrow?: string;
  title: string;
  body?: string;
  bullets?: string[];
}

export interface ConsentSlide {
  kind: "consent";
  title: string;
  noteHead: string;
  note: string;
}

export type OnboardingSlide = InfoSlide | ConsentSlide;

export const ONBOARDING_SLIDES: OnboardingSlide[] = [
  {
    eyebrow: "Pelune",
    title: "Calm in 60 seconds.",
    body: "For founders, sales, devs, PMs, designers.",
    bullets: [
      "Data stays on your computer",
      "We spot stress in your work patterns",
      "We notify you when you need calm",
      "Breathing and mindful practices, combined",
      "Every practice under 60 seconds",
    ],
  },
  {
    kind: "consent",
    title: "Private by design",
    noteHead: "Built independently, shaped by you.",
    note:
      "Anonymous usage tells us what to make better next.\n\n" +
      "Stress scores, breath patterns, anything that identifies you. None of it leaves your computer.",
  },
];

/** Seconds after the slide shows at which bullet i comes in. */
export function bulletDelay(i: number): number {
  return 0.4 + 0.25 * i;
}
