// A page clock that only moves when told to: frames and timers run in time order as it is
// stepped. Used by the unit tests and by the browser scenarios.
import type { PageClock } from "../pageClock";

interface Timer {
  due: number;
  callback: () => void;
  every?: number;
}

export class SteppedClock implements PageClock {
  private t: number;
  private nextId = 1;
  private frameCallbacks = new Map<number, (timestamp: number) => void>();
  private timers = new Map<number, Timer>();

  constructor(start = 1000) {
    this.t = start;
  }

  now = (): number => this.t;

  requestFrame = (callback: (timestamp: number) => void): number => {
    const id = this.nextId++;
    this.frameCallbacks.set(id, callback);
    return id;
  };

  cancelFrame = (id: number): void => {
    this.frameCallbacks.delete(id);
  };

  setTimeout = (callback: () => void, ms: number): number => {
    const id = this.nextId++;
    this.timers.set(id, { due: this.t + Math.max(0, ms), callback });
    return id;
  };

  clearTimeout = (id: number): void => {
    this.timers.delete(id);
  };

  setInterval = (callback: () => void, ms: number): number => {
    const id = this.nextId++;
    const every = Math.max(1, ms);
    this.timers.set(id, { due: this.t + every, callback, every });
    return id;
  };

  clearInterval = (id: number): void => {
    this.timers.delete(id);
  };

  /** Frame requests waiting for the next frame. */
  get pendingFrames(): number {
    return this.frameCallbacks.size;
  }

  /** Timers and intervals still scheduled. */
  get pendingTimers(): number {
    return this.timers.size;
  }

  /** Moves the clock on by ms, running the timers that fall due on the way, in time order. */
  advance(ms: number): void {
    const end = this.t + ms;
    for (;;) {
      let soonest: [number, Timer] | undefined;
      for (const entry of this.timers)
        if (entry[1].due <= end && (!soonest || entry[1].due < soonest[1].due)) soonest = entry;
      if (!soonest) break;
      const [id, timer] = soonest;
      this.t = Math.max(this.t, timer.due);
      if (timer.every) timer.due += timer.every;
      else this.timers.delete(id);
      timer.callback();
    }
    this.t = end;
  }

  /** Advances by ms, then runs every frame callback requested before this frame. */
  frame(ms = 1000 / 60): void {
    this.advance(ms);
    const callbacks = [...this.frameCallbacks.values()];
    this.frameCallbacks.clear();
    for (const callback of callbacks) callback(this.t);
  }

  /** Runs frames at a steady rate for a span of page time. */
  run(seconds: number, fps = 60): void {
    const frames = Math.round(seconds * fps);
    for (let i = 0; i < frames; i++) this.frame(1000 / fps);
  }
}
