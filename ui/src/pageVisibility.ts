// The page's visibility as the browser reports it: hidden while the panel is.

export const pageHidden = (): boolean => document.visibilityState === "hidden";

/** Calls back on every change of visibility; returns the unsubscribe. */
export function onPageVisibilityChange(callback: () => void): () => void {
  document.addEventListener("visibilitychange", callback);
  return () => document.removeEventListener("visibilitychange", callback);
}
