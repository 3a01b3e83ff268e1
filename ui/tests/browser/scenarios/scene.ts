// Scenarios of the particle scene, the orb's cloud and the Begin sparks.
import { createElement as h } from "react";
import SessionPlayer from "../../../src/player/SessionPlayer";
import type { Scenario } from "../scenario";

const answers = {
  invoke: { set_session_active: () => null, record_session: () => null, hide_panel: () => null },
};

const player =
  (score: number | null, completedSessions = 1000) =>
  () =>
    h(SessionPlayer, {
      sessionId: "0f4b7a2e-5c6d-4e8f-9a1b-2c3d4e5f6a7b",
      onComplete: () => {},
      snapshot: score === null ? null : ({ score } as never),
      completedSessions,
      isFirstOpenToday: false,
    });

/** The orb's cloud layer shows at this opacity (its strength, 1 at most). */
function cloudIs(opacity: number) {
  const orb = document.querySelector(".stress-ball");
  const shown = orb ? Number(getComputedStyle(orb, "::before").opacity) : NaN;
  if (shown !== opacity) return `cloud opacity ${shown}, expected ${opacity}`;
}

/** One practice chosen in the picker, begun, and photographed `seconds` into its practice time. */
function practice(
  id: string,
  name: string,
  seconds: number,
  extra: Scenario["shots"] = [],
): Scenario {
  return {
    id,
    bridge: answers,
    render: player(null),
    shots: [
      {
        name: `${seconds}s`,
        click: ".info-secondary-btn",
        prepare: async (ctx) => {
          await ctx.settle();
          const row = [...document.querySelectorAll<HTMLElement>(".picker-row")].find((r) =>
            r.textContent?.includes(name),
          );
          row?.click();
          await ctx.settle();
          document.querySelector<HTMLButtonElement>(".begin-btn")?.click();
          await ctx.settle();
          // 30 frames a second keep the run short; the scene steps by real time either way.
          ctx.clock.run(1.3 + 3 + seconds, 30);
        },
        check: () => {
          if (document.querySelector(".info-overlay")) return "the overlay is still up";
        },
      },
      ...extra,
    ],
  };
}

const scenarios: Scenario[] = [
  // One breathing practice per motion family, each mid-phase.
  practice("scene-converge", "Box Breath", 2),
  practice("scene-wave", "Ocean Breath", 5),
  practice("scene-snowfall", "Cooling Breath", 6),
  practice("scene-alternate", "Alternate Nostril", 3),
  practice("scene-lunar", "Left Nostril", 8),
  practice("scene-belly", "Belly Breath", 3),
  practice("scene-sedation", "Wind Down", 6),
  // The two mindfulness scenes with layers of their own; the river's leaf floats on the third prompt.
  practice("scene-river", "Let It Drift", 17, [
    { name: "paused-leaf-drifts", click: "canvas", prepare: ({ clock }) => clock.run(2) },
  ]),
  practice("scene-orbit", "Soft Gaze", 12),
  {
    id: "scene-overlay-cloud",
    bridge: answers,
    render: player(20, 0),
    shots: [
      {
        name: "score-20",
        prepare: ({ clock }) => clock.run(1),
        waitMs: 2200,
        check: () => cloudIs(1),
      },
    ],
  },
  {
    id: "scene-overlay-clear",
    bridge: answers,
    render: player(90, 0),
    shots: [
      {
        name: "score-90",
        prepare: ({ clock }) => clock.run(1),
        waitMs: 2200,
        check: () => cloudIs(0),
      },
    ],
  },
  {
    id: "scene-overlay-sparks",
    bridge: answers,
    render: player(null, 0),
    shots: [
      {
        name: "pointer-on-begin",
        prepare: ({ clock }) => clock.run(0.2),
        waitMs: 2200,
        hover: ".begin-btn",
      },
      {
        name: "sparks",
        hover: ".begin-btn",
        prepare: ({ clock }) => clock.run(0.5),
        check: () => {
          const n = document.querySelectorAll(".begin-spark").length;
          if (n < 5) return `only ${n} sparks`;
        },
      },
    ],
  },
];
export default scenarios;
