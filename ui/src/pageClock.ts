// The page's clocks as one injectable service: the monotonic clock, animation frames and timers.
// Components take it from PageClockContext, so a test or a browser scenario can step time and
// frames itself instead of waiting for them.
import { createContext, useContext } from "react";

export interface PageClock {
  /** The page's monotonic clock in milliseconds (performance.now). */
  now(): number;
  requestFrame(callback: (timestamp: number) => void): number;
  cancelFrame(id: number): void;
  setTimeout(callback: () => void, ms: number): number;
  clearTimeout(id: number): void;
  setInterval(callback: () => void, ms: number): number;
  clearInterval(id: number): void;
}

export const browserClock: PageClock = {
  now: () => performance.now(),
  requestFrame: (cb) => requestAnimationFrame(cb),
  cancelFrame: (id) => cancelAnimationFrame(id),
  setTimeout: (cb, ms) => window.setTimeout(cb, ms),
  clearTimeout: (id) => window.clearTimeout(id),
  setInterval: (cb, ms) => window.setInterval(cb, ms),
  clearInterval: (id) => window.clearInterval(id),
};

export const PageClockContext = createContext<PageClock>(browserClock);

export function usePageClock(): PageClock {
  return useContext(PageClockContext);
}
