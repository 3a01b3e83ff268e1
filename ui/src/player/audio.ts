// The practice's looped ambient track: loaded silently ahead of its start, start with a ramp,
// mute, pause and resume, and the fades of the closing sequence, of Close, of unmount and of a
// hidden page; a page shown again without a new player (a panel restored from being minimised)
// has its track back. A track faded out for good lets go of its source at once rather than at unmount,
// which may be hours later: a paused element holds the whole track, and a rewound one reads it
// all again (26.7 MB for the WAV). Letting go also rewinds it.
//
// The web view's media backend plays only blob, data, file and http(s) URLs (and GStreamer has no
// source for the app's own scheme), so the track is fetched from the page's origin, made a blob
// piece by piece as it comes, and played from a blob URL once the element has read its metadata.
// Timers of a hidden page fire about once a second, so every fade follows the elapsed time, not
// its count of timer ticks.

import { onPageVisibilityChange, pageHidden } from "../pageVisibility";
import { type AudioEvent, type AudioPhase, hasStarted, IDLE, nextPhase } from "./audioPhase";
import { blobInPieces } from "./trackPieces";

export const AUDIO_TRACKS = ["/audio/serene.mp3", "/audio/ocean.mp3", "/audio/forest.wav"];

const RAMP_TOP = 0.35;
/** The fade of a page that became hidden: well inside the second its timers may take. */
const HIDDEN_FADE_MS = 400;

/** A fade from a volume: its timer's period, its whole length and the volume after `elapsedMs`. */
interface FadeShape {
  everyMs: number;
  lengthMs: number;
  level(elapsedMs: number): number;
}

/** Drops by `step` every `everyMs`, down to 0. */
function steps(from: number, step: number, everyMs: number): FadeShape {
  return {
    everyMs,
    lengthMs: Math.ceil(from / step) * everyMs,
    level: (elapsed) => from - step * Math.floor(elapsed / everyMs),
  };
}

/** The part of an HTML audio element the controller uses. */
export interface MediaElement {
  loop: boolean;
  volume: number;
  muted: boolean;
  currentTime: number;
  play(): Promise<void> | void;
  pause(): void;
  /** With load(), drops the source: the engine frees the media pipeline and the track's data. */
  removeAttribute(name: "src"): void;
  load(): void;
  /** 0 until the metadata is in (HAVE_NOTHING), 1 or more after. */
  readonly readyState: number;
  readonly seeking: boolean;
  addEventListener(type: "error" | "loadedmetadata" | "seeked", listener: () => void): void;
}

const HAVE_METADATA = 1;

/** From the track's bytes being in to its element being made. */
export const ELEMENT_AFTER_MS = 60;

/** Fresh elements tried after a load error, before the track is left silent. */
const LOAD_RETRIES = 2;

export interface AudioClock {
  now(): number;
  setTimeout(callback: () => void, ms: number): number;
  clearTimeout(id: number): void;
  setInterval(callback: () => void, ms: number): number;
  clearInterval(id: number): void;
}

/** Whether the page is hidden, and a way to hear when that changes. */
export interface PageVisibility {
  hidden(): boolean;
  onChange(callback: () => void): () => void;
}

export interface AudioDeps {
  clock: AudioClock;
  /** A media element on a source URL that loads no more than the track's metadata until played. */
  createElement(src: string): MediaElement;
  /** The track's bytes from the page's own origin; rejects on any failure or once aborted. */
  fetchTrack(path: string, signal: AbortSignal): Promise<Blob>;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  visibility: PageVisibility;
  random?: () => number;
}

export interface AudioController {
  /**
   * Picks a track and loads it silently, so that start() has only to play it: the loading's work
   * lands while nothing needs the sound yet. Once per player; start() does it when not done.
   */
  prepare(): void;
  /** Plays the track, ramping the volume up. Once per player. */
  start(): void;
  /** Flips the mute flag once the track was started, and answers the flag. */
  toggleMute(): boolean;
  pause(): void;
  /** Resume always plays: a muted element plays silently, so unmuting brings the sound back. */
  resume(): void;
  /** One frame of the closing sequence, dt in seconds. */
  closingFrame(dt: number): void;
  /** Close: fades out quickly, then pauses and lets go of the track; `after` runs once it has. */
  close(after?: () => void): void;
  /** The player goes: fades out, pauses, and lets go of the track. */
  unmount(): void;
}

export function browserAudioDeps(clock: AudioClock): AudioDeps {
  return {
    clock,
    createElement: (src) => Object.assign(new Audio(), { preload: "metadata", src }),
    fetchTrack: async (path, signal) => {
      const response = await fetch(path, { signal });
      if (!response.ok) throw new Error(`${path}: ${response.status}`);
      if (!response.body) return response.blob();
      return blobInPieces(response.body, response.headers.get("Content-Type") ?? "");
    },
    createObjectURL: (blob) => URL.createObjectURL(blob),
    revokeObjectURL: (url) => URL.revokeObjectURL(url),
    visibility: {
      hidden: pageHidden,
      onChange: onPageVisibilityChange,
    },
  };
}

export function createAudioController(deps: AudioDeps): AudioController {
  const { clock } = deps;
  const random = deps.random ?? Math.random;
  let element: MediaElement | null = null;
  let url: string | null = null;
  let phase: AudioPhase = IDLE;
  let muted = false;
  let paused = false;
  let track: string | null = null;
  let ramp: number | null = null;
  let fade: number | null = null;
  let fadeEnd: number | null = null;
  let fadeFinish: (() => void) | null = null;

  /** Takes the move the phase table gives for `event`; false, and nothing changes, on a refusal. */
  function move(event: AudioEvent): boolean {
    const next = nextPhase(phase, event);
    if (next === null) return false;
    phase = next;
    return true;
  }

  /** Not hidden, closed or gone: the track may load and, once started, sound. */
  const awake = () => phase.kind === "ready" || phase.kind === "playing";

  /** A track still on its way is not needed once it may not sound: its bytes stop coming. */
  let loading = new AbortController();

  let stopVisibility: (() => void) | null = null;
  const onVisibility = () => {
    if (!deps.visibility.hidden()) {
      // Shown again without a new player: the same track again, ramped up from silence.
      if (!move("show")) return;
      // The old track's fade ends now, so that it is let go of before the new one comes.
      fadeFinish?.();
      loading = new AbortController();
      if (track !== null) fetchTrack(track);
      return;
    }
    // Close has its own fade, which a hide after it must not replace.
    if (!move("hide")) return;
    loading.abort();
    fadeOut((from) => ({
      everyMs: 50,
      lengthMs: from > 0 ? HIDDEN_FADE_MS : 0,
      level: (elapsed) => from * (1 - elapsed / HIDDEN_FADE_MS),
    }));
  };

  function stopRamp() {
    if (ramp !== null) clock.clearInterval(ramp);
    ramp = null;
  }

  function stopFade() {
    if (fade !== null) clock.clearInterval(fade);
    if (fadeEnd !== null) clock.clearTimeout(fadeEnd);
    fade = null;
    fadeEnd = null;
    fadeFinish = null;
  }

  /** Elements whose load failed: the engine is done with them, whatever their ready state. */
  const failed = new WeakSet<MediaElement>();

  function settled(el: MediaElement) {
    return failed.has(el) || (el.readyState >= HAVE_METADATA && !el.seeking);
  }

  function play(el: MediaElement) {
    try {
      // A refused play leaves the track silent; the fades still set its volume.
      Promise.resolve(el.play()).catch(() => {});
    } catch {
      // Some engines throw instead of rejecting.
    }
  }

  function release() {
    const el = element;
    const src = url;
    element = null;
    url = null;
    // A paused element keeps its decoder and the whole track alive until its source goes.
    const drop = () => {
      if (el) {
        el.removeAttribute("src");
        el.load();
      }
      if (src !== null) deps.revokeObjectURL(src);
    };
    if (!el || settled(el)) {
      drop();
      return;
    }
    // Dropping the source while the media pipeline still reads its stream's start or seeks can
    // freeze the web process for good: the pipeline's thread then waits on the page's thread,
    // which waits on it. So the source goes once the engine is done, or has failed.
    let dropped = false;
    const dropOnce = (failed: boolean) => {
      if (dropped || !(failed || settled(el))) return;
      dropped = true;
      drop();
    };
    el.addEventListener("loadedmetadata", () => dropOnce(false));
    el.addEventListener("seeked", () => dropOnce(false));
    el.addEventListener("error", () => dropOnce(true));
  }

  /**
   * Starts a fade (replacing any other) from the current volume; at its end the element is paused
   * and let go of. Only for a track that may not sound again. The end is a timeout due at the
   * fade's end: a hidden page runs a repeating timer only about once a second, but a timeout set
   * from an event handler still fires on time.
   */
  function fadeOut(shape: (from: number) => FadeShape, after?: () => void) {
    stopRamp();
    stopFade();
    const el = element;
    if (!el) {
      after?.();
      return;
    }
    const from = el.volume;
    const { everyMs, lengthMs, level } = shape(from);
    const startedAt = clock.now();
    const finish = () => {
      stopFade();
      el.volume = 0;
      el.pause();
      release();
      after?.();
    };
    if (lengthMs <= 0) {
      finish();
      return;
    }
    fadeFinish = finish;
    fade = clock.setInterval(() => {
      const v = Math.max(0, level(clock.now() - startedAt));
      if (v > 0) el.volume = v;
      else finish();
    }, everyMs);
    fadeEnd = clock.setTimeout(finish, lengthMs);
  }

  function prepare() {
    if (move("prepare")) load();
  }

  function load() {
    stopVisibility = deps.visibility.onChange(onVisibility);
    track = AUDIO_TRACKS[Math.floor(random() * AUDIO_TRACKS.length)];
    fetchTrack(track);
  }

  function fetchTrack(path: string) {
    const { signal } = loading;
    deps.fetchTrack(path, signal).then(
      (blob) => loaded(blob, signal),
      () => {},
    );
  }

  function loaded(blob: Blob, signal: AbortSignal) {
    // The element comes a little after the blob: the blob's making and the media backend's
    // first reads then fall in different frames.
    clock.setTimeout(() => {
      if (signal.aborted || !awake()) return;
      if (deps.visibility.hidden()) {
        move("hide");
        loading.abort();
        return;
      }
      url = deps.createObjectURL(blob);
      attach(url, 0, LOAD_RETRIES);
      if (phase.kind === "playing") rampUp();
    }, ELEMENT_AFTER_MS);
  }

  function rampUp() {
    const startedAt = clock.now();
    ramp = clock.setInterval(() => {
      const el = element;
      if (!el) return;
      const steps = Math.floor((clock.now() - startedAt) / 80);
      el.volume = Math.min(steps * 0.02, RAMP_TOP);
      // By the steps, not the volume read back: the engine keeps it as a float, 0.35 as 0.3499…,
      // and a ramp that never stopped would undo the closing sequence's fade.
      if (steps * 0.02 >= RAMP_TOP) stopRamp();
    }, 80);
  }

  function attach(src: string, volume: number, retries: number) {
    const el = deps.createElement(src);
    el.loop = true;
    el.volume = volume;
    el.muted = muted;
    element = el;
    el.addEventListener("error", () => {
      failed.add(el);
      // Fading out or already let go of: the fade's end lets go of it.
      if (el !== element || !awake()) return;
      // Left silent: nothing plays it again, so its source and the blob go now.
      if (retries <= 0) {
        release();
        return;
      }
      // The same data on a fresh element, in case the engine stumbled over this one.
      el.removeAttribute("src");
      el.load();
      attach(src, el.volume, retries - 1);
    });
    // A play asked for before the metadata is in makes WebKit buffer the whole blob while its
    // type is still being found: the engine then asks for the range just past the blob's end,
    // which fails the load (media error 4). Once the metadata is in, playing is safe.
    el.addEventListener("loadedmetadata", () => {
      if (el === element && phase.kind === "playing" && !paused) play(el);
    });
  }

  return {
    prepare,

    start() {
      const from = phase.kind;
      if (!move("start")) return;
      if (from === "idle") load();
      const el = element;
      if (!el) return; // still loading: its arrival ramps, its metadata plays
      rampUp();
      if (el.readyState >= HAVE_METADATA && !paused) play(el);
    },

    toggleMute() {
      if (!hasStarted(phase)) return muted;
      muted = !muted;
      if (element) element.muted = muted;
      return muted;
    },

    pause() {
      paused = true;
      element?.pause();
    },

    resume() {
      paused = false;
      // Before the metadata the element is not played yet; its metadata starts it.
      if (phase.kind === "playing" && element && element.readyState >= HAVE_METADATA) {
        play(element);
      }
    },

    closingFrame(dt) {
      const el = element;
      if (!el || muted || el.volume <= 0 || fade !== null) return;
      el.volume = Math.max(0, el.volume - 0.15 * dt);
      if (el.volume > 0) return;
      el.pause();
      // Nothing plays it again once the practice is done.
      release();
    },

    close(after) {
      move("close");
      loading.abort();
      fadeOut((from) => steps(from, 0.05, 30), after);
    },

    unmount() {
      if (!move("unmount")) return;
      loading.abort();
      stopVisibility?.();
      stopVisibility = null;
      fadeOut((from) => steps(from, 0.03, 50));
    },
  };
}
