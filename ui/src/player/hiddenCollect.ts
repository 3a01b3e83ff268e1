// WebKit collects a page's garbage between the frames it renders, and a hidden page renders
// none: what a showing leaves behind (the practice's frames, the track's buffers) would stay
// until the next showing, tens of megabytes (measured a minute after one practice: 67 to 95 MB
// above a fresh start, 34 MB once collected). Large buffers count towards the collector's
// budget, so a few short-lived ones allocated once the panel has stayed hidden make it collect.

import { onPageVisibilityChange, pageHidden } from "../pageVisibility";

export interface CollectPage {
  hidden(): boolean;
  /** Calls back on every change of visibility; returns the unsubscribe. */
  onVisibilityChange(callback: () => void): () => void;
  setTimeout(callback: () => void, ms: number): number;
  clearTimeout(id: number): void;
  /** Allocates a buffer of this many bytes and gives its memory back at once. */
  allocate(bytes: number): void;
}

/** Measured: a collection 3 s after the hide freed a third to two thirds of what it does at 20 s. */
export const COLLECT_DELAY_MS = 20000;
/** Eight buffers of 8 MiB: one collection of a post-practice heap (about 110 ms of the page). */
export const NUDGE_BUFFERS = 8;
export const NUDGE_BUFFER_BYTES = 8 << 20;

/** After every showing, once the page has been hidden for COLLECT_DELAY_MS. */
export function collectWhenHidden(page: CollectPage): () => void {
  let timer: number | null = null;
  let shownSinceLast = !page.hidden();
  const cancel = () => {
    if (timer !== null) page.clearTimeout(timer);
    timer = null;
  };
  const onChange = () => {
    cancel();
    if (!page.hidden()) {
      shownSinceLast = true;
      return;
    }
    if (!shownSinceLast) return;
    timer = page.setTimeout(() => {
      timer = null;
      shownSinceLast = false;
      for (let i = 0; i < NUDGE_BUFFERS; i++) page.allocate(NUDGE_BUFFER_BYTES);
    }, COLLECT_DELAY_MS);
  };
  const stop = page.onVisibilityChange(onChange);
  return () => {
    cancel();
    stop();
  };
}

export const browserCollectPage: CollectPage = {
  hidden: pageHidden,
  onVisibilityChange: onPageVisibilityChange,
  setTimeout: (callback, ms) => window.setTimeout(callback, ms),
  clearTimeout: (id) => window.clearTimeout(id),
  // Detached at once: a buffer left to the collector lands on pages the last showing freed, is
  // zeroed there, and holds them resident until the next collection, which may not come.
  allocate: (bytes) => void new ArrayBuffer(bytes).transfer(0),
};
