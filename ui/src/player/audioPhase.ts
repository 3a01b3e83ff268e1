// Where the ambient track is in its life, and every move between those places. The controller
// (audio.ts) asks `nextPhase` before it acts on a call or an event, and does nothing on a refusal.
// Mute and pause are the listener's own settings, kept apart: any phase may have either.

export type AudioPhase =
  /** Nothing asked yet. */
  | { kind: "idle" }
  /** Prepared: the track loads, or has loaded, silently until it starts. */
  | { kind: "ready" }
  /** Started: it sounds once its element has the metadata, unless paused. */
  | { kind: "playing" }
  /** The page is hidden: the track has gone, and comes back as `wake` once the page shows. */
  | { kind: "asleep"; wake: "ready" | "playing" }
  /** Close: its own fade, then silent for good. */
  | { kind: "closed"; started: boolean }
  /** The player has gone: silent for good, and nothing more to let go of. */
  | { kind: "gone"; started: boolean };

export type AudioEvent = "prepare" | "start" | "hide" | "show" | "close" | "unmount";

export const IDLE: AudioPhase = { kind: "idle" };

export function hasStarted(phase: AudioPhase): boolean {
  switch (phase.kind) {
    case "idle":
    case "ready":
      return false;
    case "playing":
      return true;
    case "asleep":
      return phase.wake === "playing";
    case "closed":
    case "gone":
      return phase.started;
  }
}

/** The phase after `event`, or null when the event is refused there and changes nothing. */
export function nextPhase(from: AudioPhase, event: AudioEvent): AudioPhase | null {
  switch (event) {
    case "prepare":
      return from.kind === "idle" ? { kind: "ready" } : null;
    case "start":
      if (from.kind === "idle" || from.kind === "ready") return { kind: "playing" };
      // Started while hidden: it sounds once the page shows again.
      if (from.kind === "asleep" && from.wake === "ready")
        return { kind: "asleep", wake: "playing" };
      return null;
    case "hide":
      return from.kind === "ready" || from.kind === "playing"
        ? { kind: "asleep", wake: from.kind }
        : null;
    case "show":
      return from.kind === "asleep" ? { kind: from.wake } : null;
    case "close":
      // Close always fades what there is; after unmount the player stays gone.
      return from.kind === "gone" ? from : { kind: "closed", started: hasStarted(from) };
    case "unmount":
      return from.kind === "gone" ? null : { kind: "gone", started: hasStarted(from) };
  }
}
