// Scenarios of the practice player, its overlay, picker and orb.
import { createElement } from "react";
import StressBall from "../../../src/player/StressBall";
import type { Scenario } from "../scenario";

const orbRow = () =>
  createElement(
    "div",
    { style: { display: "flex", flexWrap: "wrap", gap: 20, padding: 20, background: "#15121f", height: "100%" } },
    [100, 70, 50, 30, 0].map((score) => createElement(StressBall, { key: score, score })),
  );

const scenarios: Scenario[] = [
  {
    id: "orb-bands",
    render: orbRow,
    shots: [
      {
        name: "scores-100-70-50-30-0",
        check: () =>
          document.querySelectorAll(".stress-ball").length === 5 ? undefined : "five orbs expected",
      },
    ],
  },
];
export default scenarios;
