// What a browser scenario is. A scenario renders one component on the test page with the mock
// bridge and a stepped page clock, then runs its shots in order in the same page: each shot may
// click, step the clock, hover, check the page, and is then photographed.
import type { ReactNode } from "react";
import type { MockBridge, MockBridgeOptions } from "../../src/testing/mockBridge";
import type { SteppedClock } from "../../src/testing/steppedClock";

export interface ScenarioContext {
  clock: SteppedClock;
  bridge: MockBridge;
  /** Lets React render and pending answers arrive (real time, a few animation frames). */
  settle(ms?: number): Promise<void>;
}

export interface Shot {
  /** The screenshot is written as <scenario id>-<name>.png. */
  name: string;
  /** A CSS selector clicked (by the browser, a real click) before `prepare`. */
  click?: string;
  /** Runs in the page after the click: step the clock, emit events. */
  prepare?(ctx: ScenarioContext): void | Promise<void>;
  /** A CSS selector the pointer rests on for the picture (tooltips, hover styles). */
  hover?: string;
  /** Real milliseconds to wait before the picture, for CSS animations and transitions. */
  waitMs?: number;
  /** Returns what is wrong on the page, if anything; the run fails with it. */
  check?(ctx: ScenarioContext): string | undefined | void;
}

export interface Scenario {
  /** Unique over all scenario files; also the screenshot names' prefix. */
  id: string;
  bridge?: MockBridgeOptions;
  render(ctx: ScenarioContext): ReactNode;
  shots: Shot[];
}

/** The first of the texts not found in the page's visible text, as a check's failure. */
export function missingText(...texts: string[]): string | undefined {
  // innerText is as shown, upper-cased labels included: compare without case.
  const body = document.body.innerText.toLowerCase();
  const missing = texts.find((t) => !body.includes(t.toLowerCase()));
  return missing === undefined ? undefined : `text not shown: ${JSON.stringify(missing)}`;
}
