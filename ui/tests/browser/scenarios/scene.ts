// Scenarios of the particle scene, the orb's cloud and the Begin sparks.
import { createElement as h } from "react";
import BeginSparks from "../../../src/player/BeginSparks";
import { useBeginParticles } from "../../../src/player/beginSparks";
import "../../../src/player/beginSparks.css";
import StressBall from "../../../src/player/StressBall";
import { usePageClock } from "../../../src/pageClock";
import SessionPlayer from "../../../src/player/SessionPlayer";
import type { Scenario } from "../scenario";

const answers = {
  invoke: { set_session_active: () => null, record_session: () => null, hide_panel: () => null },
};

const player = (score: number | null, completedSessions = 1000) => () =>
  h(SessionPlayer, {
    sessionId: "0f4b7a2e-5c6d-4e8f-9a1b-2c3d4e5f6a7b",
    onComplete: () => {},
    snapshot: score === null ? null : ({ score } as never),
    completedSessions,
    isFirstOpenToday: false,
  });

/** One practice chosen in the picker, begun, and photographed `seconds` into its practice time. */
function practice(id: string, name: string, seconds: number, extra: Scenario["shots"] = []): Scenario {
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
          ctx.clock.run(1.3 + 3 + seconds);
        },
        check: () => {
          if (document.querySelector(".info-overlay")) return "the overlay is still up";
        },
      },
      ...extra,
    ],
  };
}

const dark = { display: "flex", gap: 40, padding: 40, background: "#15121f", height: "100%", boxSizing: "border-box" } as const;

function SparkProbe() {
  const { particles, startEmitting, stopEmitting } = useBeginParticles(usePageClock());
  return h(
    "div",
    { style: { ...dark, alignItems: "center", justifyContent: "center" } },
    h(
      "div",
      { className: "probe-begin", style: { position: "relative" }, onMouseEnter: startEmitting, onMouseLeave: stopEmitting },
      h(BeginSparks, { particles }),
      h("button", { style: { position: "relative", zIndex: 1, padding: "12px 48px", borderRadius: 28, color: "white", background: "hsla(270, 50%, 45%, 0.8)", border: "none" } }, "Begin"),
    ),
  );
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
  // The mindfulness scenes: the river's leaf floats on the third prompt.
  practice("scene-river", "Let It Drift", 17, [
    { name: "paused-leaf-drifts", click: "canvas", prepare: ({ clock }) => clock.run(2) },
  ]),
  practice("scene-orbit", "Soft Gaze", 12),
  practice("scene-warm-pulse", "Bring Someone to Mind", 6),
  practice("scene-sensory", "Five Senses", 4),
  practice("scene-ambient", "Kind Words", 6),
  {
    id: "scene-overlay-cloud",
    bridge: answers,
    render: player(20, 0),
    shots: [{ name: "score-20", prepare: ({ clock }) => clock.run(1), waitMs: 2200 }],
  },
  {
    id: "scene-overlay-clear",
    bridge: answers,
    render: player(90, 0),
    shots: [{ name: "score-90", prepare: ({ clock }) => clock.run(1), waitMs: 2200 }],
  },
  {
    id: "scene-overlay-sparks",
    bridge: answers,
    render: player(null, 0),
    shots: [
      { name: "pointer-on-begin", prepare: ({ clock }) => clock.run(0.2), waitMs: 2200, hover: ".begin-btn" },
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
  {
    id: "orb-cloud",
    render: () => h("div", { style: dark }, [20, 90].map((score) => h(StressBall, { key: score, score }))),
    shots: [
      {
        name: "score-20-and-90",
        waitMs: 900,
        check: () => {
          const [low, high] = [...document.querySelectorAll(".stress-ball")].map(
            (el) => getComputedStyle(el, "::before").opacity,
          );
          if (!(Number(low) === 1 && Number(high) === 0)) return `cloud opacities ${low}, ${high}`;
        },
      },
    ],
  },
  {
    id: "begin-sparks",
    render: () => h(SparkProbe),
    shots: [
      { name: "pointer-enters", hover: ".probe-begin button" },
      {
        name: "under-the-pointer",
        hover: ".probe-begin button",
        prepare: ({ clock }) => clock.run(0.6),
        check: () => {
          const n = document.querySelectorAll(".begin-spark").length;
          if (n < 5) return `only ${n} sparks`;
        },
      },
    ],
  },
];
export default scenarios;
