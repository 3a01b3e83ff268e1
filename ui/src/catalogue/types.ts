// The shapes of the practice and tier tables.

/** A canvas colour: [hue in degrees, saturation %, lightness %]. */
export type Hsl = [number, number, number];

export type PhaseType = "inhale" | "hold" | "exhale";

export interface Tier {
  id: string;
  name: string;
  /** Completed practices from which the tier is reached. */
  threshold: number;
}

export interface TechniquePhase {
  type: PhaseType;
  label: string;
  /** Whole seconds. */
  duration: number;
}

export interface TechniquePrompt {
  text: string;
  /** Whole seconds. */
  duration: number;
}

export interface TechniqueVisual {
  colors: Record<PhaseType, Hsl>;
  /** The particle motion's id; an unknown one moves like "converge". */
  motion: string;
  /** Raises the particles' lightness by 100 × this, in points; 0 when absent. */
  brightnessBoost?: number;
}

interface TechniqueCommon {
  /** Unique: the practice's identity. */
  name: string;
  subtitle: string;
  /** The `id` of the tier from which the practice is open. */
  unlockTier: string;
  instructions: string;
  visual: TechniqueVisual;
}

export interface BreathingTechnique extends TechniqueCommon {
  kind: "breathing";
  phases: TechniquePhase[];
  rounds: number;
}

export interface MindfulnessTechnique extends TechniqueCommon {
  kind: "mindfulness";
  prompts: TechniquePrompt[];
}

export type Technique = BreathingTechnique | MindfulnessTechnique;
