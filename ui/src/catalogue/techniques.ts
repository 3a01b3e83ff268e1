// The fourteen practices, in the order the picker lists them.
import type { BreathingTechnique, MindfulnessTechnique, Technique } from "./types";

export const BREATHING_TECHNIQUES: readonly BreathingTechnique[] = [
  {
    kind: "breathing",
    name: "Box Breath",
    subtitle: "calms under pressure · 65s",
    unlockTier: "spark",
    instructions: "In 4, hold 4, out 4, hold 4. Steady rhythm.",
    phases: [
      { type: "inhale", label: "inhale", duration: 4 },
      { type: "hold", label: "hold", duration: 4 },
      { type: "exhale", label: "exhale", duration: 4 },
      { type: "hold", label: "hold", duration: 4 },
    ],
    rounds: 4,
    visual: {
      colors: { inhale: [230, 28, 12], hold: [250, 18, 11], exhale: [210, 22, 11] },
      motion: "converge",
    },
  },
  {
    kind: "breathing",
    name: "Ocean Breath",
    subtitle: "slows heart rate · 60s",
    unlockTier: "radiance",
    instructions: "Soft 'haaa' sound at the back of your throat. Breathe through nose.",
    phases: [
      { type: "inhale", label: "inhale through nose", duration: 4 },
      { type: "exhale", label: "exhale slowly", duration: 6 },
    ],
    rounds: 6,
    visual: {
      colors: { inhale: [185, 30, 12], hold: [190, 20, 11], exhale: [175, 25, 11] },
      motion: "wave",
    },
  },
  {
    kind: "breathing",
    name: "Cooling Breath",
    subtitle: "lowers body heat · 60s",
    unlockTier: "glow",
    instructions: "Curl your tongue. Inhale through it, exhale through nose.",
    phases: [
      { type: "inhale", label: "inhale through mouth", duration: 4 },
      { type: "hold", label: "hold", duration: 2 },
      { type: "exhale", label: "exhale through nose", duration: 6 },
    ],
    rounds: 5,
    visual: {
      colors: { inhale: [200, 35, 13], hold: [210, 20, 11], exhale: [195, 30, 10] },
      motion: "snowfall",
      brightnessBoost: 0.15,
    },
  },
  {
    kind: "breathing",
    name: "Alternate Nostril",
    subtitle: "reset between tasks · 75s",
    unlockTier: "radiance",
    instructions: "Inhale left, exhale right. Then inhale right, exhale left.",
    phases: [
      { type: "inhale", label: "inhale left", duration: 4 },
      { type: "hold", label: "hold", duration: 4 },
      { type: "exhale", label: "exhale right", duration: 4 },
      { type: "inhale", label: "inhale right", duration: 4 },
      { type: "hold", label: "hold", duration: 4 },
      { type: "exhale", label: "exhale left", duration: 4 },
    ],
    rounds: 3,
    visual: {
      colors: { inhale: [270, 25, 12], hold: [45, 20, 11], exhale: [280, 20, 11] },
      motion: "alternate",
    },
  },
  {
    kind: "breathing",
    name: "Left Nostril",
    subtitle: "switches into rest · 60s",
    unlockTier: "shine",
    instructions: "Press right nostril closed. Breathe in and out through the left.",
    phases: [
      { type: "inhale", label: "inhale left", duration: 4 },
      { type: "hold", label: "hold", duration: 2 },
      { type: "exhale", label: "exhale right", duration: 6 },
    ],
    rounds: 5,
    visual: {
      colors: { inhale: [220, 18, 13], hold: [230, 12, 11], exhale: [215, 15, 10] },
      motion: "lunar",
      brightnessBoost: 0.1,
    },
  },
  {
    kind: "breathing",
    name: "Belly Breath",
    subtitle: "eases the body · 60s",
    unlockTier: "spark",
    instructions: "Let your belly rise on the in-breath, soften on the out.",
    phases: [
      { type: "inhale", label: "breathe into belly", duration: 4 },
      { type: "exhale", label: "release slowly", duration: 6 },
    ],
    rounds: 6,
    visual: {
      colors: { inhale: [90, 22, 12], hold: [60, 18, 11], exhale: [35, 25, 11] },
      motion: "belly",
    },
  },
  {
    kind: "breathing",
    name: "Wind Down",
    subtitle: "deep relaxation · 75s",
    unlockTier: "spark",
    instructions: "Inhale 4, hold 7, exhale 8. The long exhale is the key.",
    phases: [
      { type: "inhale", label: "inhale", duration: 4 },
      { type: "hold", label: "hold", duration: 7 },
      { type: "exhale", label: "exhale", duration: 8 },
    ],
    rounds: 4,
    visual: {
      colors: { inhale: [260, 22, 12], hold: [250, 18, 10], exhale: [245, 15, 9] },
      motion: "sedation",
    },
  },
];

export const MINDFULNESS_TECHNIQUES: readonly MindfulnessTechnique[] = [
  {
    kind: "mindfulness",
    name: "Be Kind to Yourself",
    subtitle: "softens self-criticism · 25s",
    unlockTier: "spark",
    instructions: "Read each phrase slowly. Let it land.",
    prompts: [
      { text: "this is a moment of difficulty", duration: 8 },
      { text: "difficulty is part of being human", duration: 8 },
      { text: "may I be kind to myself right now", duration: 8 },
    ],
    visual: {
      colors: { inhale: [25, 28, 12], hold: [30, 22, 11], exhale: [20, 25, 11] },
      motion: "warm-pulse",
    },
  },
  {
    kind: "mindfulness",
    name: "Let It Drift",
    subtitle: "loosens stuck thoughts · 35s",
    unlockTier: "shine",
    instructions: "Notice a thought. Place it on a leaf. Watch it float away.",
    prompts: [
      { text: "notice what's on your mind", duration: 6 },
      { text: "place the thought on a leaf", duration: 7 },
      { text: "watch it float gently downstream", duration: 8 },
      { text: "let the stream carry it away", duration: 7 },
      { text: "the stream flows on", duration: 5 },
    ],
    visual: {
      colors: { inhale: [140, 22, 12], hold: [150, 18, 11], exhale: [130, 20, 10] },
      motion: "river",
    },
  },
  {
    kind: "mindfulness",
    name: "Bring Someone to Mind",
    subtitle: "warms the mood · 25s",
    unlockTier: "spark",
    instructions: "Picture one person who matters. Feel the warmth.",
    prompts: [
      { text: "think of one person", duration: 8 },
      { text: "feel that warmth", duration: 8 },
      { text: "let it settle", duration: 8 },
    ],
    visual: {
      colors: { inhale: [35, 30, 13], hold: [40, 25, 12], exhale: [30, 28, 11] },
      motion: "warm-pulse",
      brightnessBoost: 0.1,
    },
  },
  {
    kind: "mindfulness",
    name: "Hold Yourself",
    subtitle: "signals safety · 30s",
    unlockTier: "spark",
    instructions: "Wrap your arms around yourself. Hold gently.",
    prompts: [
      { text: "wrap your arms around yourself", duration: 6 },
      { text: "hold gently", duration: 8 },
      { text: "feel the warmth of your own care", duration: 8 },
      { text: "you are held", duration: 6 },
    ],
    visual: {
      colors: { inhale: [20, 30, 13], hold: [25, 25, 12], exhale: [15, 28, 11] },
      motion: "converge",
    },
  },
  {
    kind: "mindfulness",
    name: "Kind Words",
    subtitle: "quiets the inner critic · 30s",
    unlockTier: "spark",
    instructions: "Read each line silently. Repeat it to yourself.",
    prompts: [
      { text: "I am enough", duration: 7 },
      { text: "I am doing my best", duration: 7 },
      { text: "I deserve kindness", duration: 7 },
      { text: "I am exactly where I need to be", duration: 7 },
    ],
    visual: {
      colors: { inhale: [45, 25, 12], hold: [50, 20, 11], exhale: [40, 22, 11] },
      motion: "ambient",
      brightnessBoost: 0.05,
    },
  },
  {
    kind: "mindfulness",
    name: "Five Senses",
    subtitle: "grounds you in the body · 35s",
    unlockTier: "spark",
    instructions: "Notice 5 you see, 4 you touch, 3 you hear, 2 you smell, 1 you taste.",
    prompts: [
      { text: "5 things you can see", duration: 7 },
      { text: "4 things you can touch", duration: 7 },
      { text: "3 things you can hear", duration: 7 },
      { text: "2 things you can smell", duration: 6 },
      { text: "1 thing you can taste", duration: 6 },
    ],
    visual: {
      colors: { inhale: [160, 20, 12], hold: [120, 18, 11], exhale: [80, 22, 11] },
      motion: "sensory",
    },
  },
  {
    kind: "mindfulness",
    name: "Soft Gaze",
    subtitle: "relaxes tired eyes · 35s",
    unlockTier: "brilliance",
    instructions: "Soften your eyes on the centre point. Let everything else blur.",
    prompts: [
      { text: "soften your gaze", duration: 5 },
      { text: "rest your eyes on the centre", duration: 10 },
      { text: "let everything else blur", duration: 10 },
      { text: "just seeing", duration: 8 },
    ],
    visual: {
      colors: { inhale: [270, 18, 12], hold: [265, 15, 11], exhale: [275, 12, 10] },
      motion: "orbit",
    },
  },
];

export const ALL_TECHNIQUES: readonly Technique[] = [
  ...BREATHING_TECHNIQUES,
  ...MINDFULNESS_TECHNIQUES,
];
