// Scenarios of the particle scene, the orb's cloud and the Begin sparks.
import { createElement as h } from "react";
import BeginSparks from "../../../src/player/BeginSparks";
import { useBeginParticles } from "../../../src/player/beginSparks";
import "../../../src/player/beginSparks.css";
import StressBall from "../../../src/player/StressBall";
import { usePageClock } from "../../../src/pageClock";
import type { Scenario } from "../scenario";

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
