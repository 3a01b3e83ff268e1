// The test page: ?scenario=ID renders that scenario; without it the page renders nothing
// and only hands the scenario ids to the runner.
// The runner talks to it through window.__pelune_test.
import { createRoot } from "react-dom/client";
import { PageClockContext } from "../../src/pageClock";
import { installMockBridge } from "../../src/testing/mockBridge";
import { SteppedClock } from "../../src/testing/steppedClock";
import "../../src/styles/base.css";
import type { ScenarioContext } from "./scenario";
import { scenarios } from "./scenarios";

export interface TestPage {
  ids: string[];
  shots: { name: string; click?: string; hover?: string; waitMs?: number }[];
  prepare(index: number): Promise<void>;
  check(index: number): string | undefined;
}

declare global {
  interface Window {
    __pelune_test?: TestPage;
  }
}

const settle = (ms = 60) =>
  new Promise<void>((resolve) =>
    setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => resolve())), ms),
  );

const id = new URLSearchParams(location.search).get("scenario");
const ids = scenarios.map((s) => s.id);
const scenario = scenarios.find((s) => s.id === id);

if (!scenario) {
  window.__pelune_test = { ids, shots: [], prepare: async () => {}, check: () => undefined };
} else {
  const clock = new SteppedClock();
  const bridge = installMockBridge(scenario.bridge);
  const ctx: ScenarioContext = { clock, bridge, settle };
  document.documentElement.style.visibility = "visible";
  createRoot(document.getElementById("root")!).render(
    <PageClockContext.Provider value={clock}>{scenario.render(ctx)}</PageClockContext.Provider>,
  );
  window.__pelune_test = {
    ids,
    shots: scenario.shots.map(({ name, click, hover, waitMs }) => ({ name, click, hover, waitMs })),
    async prepare(index) {
      await settle();
      await scenario.shots[index].prepare?.(ctx);
      await settle();
    },
    check: (index) => scenario.shots[index].check?.(ctx) ?? undefined,
  };
}
