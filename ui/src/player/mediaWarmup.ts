// The web view starts its media backend (GStreamer's registry and plugins: about a second of the
// page's only thread) at the first question about media. Asked while the panel is hidden, that
// second passes unseen instead of freezing the practice when its track starts.

import { onPageVisibilityChange, pageHidden } from "../pageVisibility";

export interface WarmupPage {
  hidden(): boolean;
  /** Calls back on every change of visibility; returns the unsubscribe. */
  onVisibilityChange(callback: () => void): () => void;
  setTimeout(callback: () => void, ms: number): void;
  /** The question that starts the backend. */
  askMedia(): void;
}

/** Past the page's start-up and the delayed first showing of the panel. */
export const WARMUP_DELAY_MS = 3000;

/** Asks once, WARMUP_DELAY_MS after the start when the panel is hidden then, else at its next hide. */
export function warmUpMedia(page: WarmupPage): void {
  page.setTimeout(() => {
    if (page.hidden()) {
      page.askMedia();
      return;
    }
    const stop = page.onVisibilityChange(() => {
      if (!page.hidden()) return;
      stop();
      page.askMedia();
    });
  }, WARMUP_DELAY_MS);
}

export const browserWarmupPage: WarmupPage = {
  hidden: pageHidden,
  onVisibilityChange: onPageVisibilityChange,
  setTimeout: (callback, ms) => void window.setTimeout(callback, ms),
  askMedia: () => void document.createElement("audio").canPlayType("audio/mpeg"),
};
