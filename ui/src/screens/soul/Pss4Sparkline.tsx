// The check-in scores as a small line chart: 0 at the bottom, 16 at the top (lower is calmer).
import type { Pss4HistoryEntry } from "../../api/commands";

export interface SparkPoint {
  x: number;
  y: number;
  score: number;
}

const WIDTH = 240;
const HEIGHT = 50;
const PAD = 6;

/** The chart's points: only finite scores from 0 to 16, in list order. */
export function sparklinePoints(history: readonly Pss4HistoryEntry[]): SparkPoint[] {
  const scores = history
    .map((e) => e.score)
    .filter((s) => typeof s === "number" && Number.isFinite(s) && s >= 0 && s <= 16);
  const m = scores.length;
  return scores.map((score, k) => ({
    x: m === 1 ? WIDTH / 2 : PAD + (k / (m - 1)) * (WIDTH - 2 * PAD),
    y: PAD + (1 - score / 16) * (HEIGHT - 2 * PAD),
    score,
  }));
}

/** The line through the points, one decimal per coordinate; none for fewer than two points. */
export function sparklinePath(points: readonly SparkPoint[]): string | undefined {
  if (points.length < 2) return undefined;
  return points
    .map((p, k) => `${k === 0 ? "M" : "L"}${p.x.toFixed(1)},${p.y.toFixed(1)}`)
    .join(" ");
}

export function Pss4Sparkline({ history }: { history: readonly Pss4HistoryEntry[] }) {
  const points = sparklinePoints(history);
  if (points.length === 0) return null;
  const path = sparklinePath(points);
  const last = points[points.length - 1];
  return (
    <svg
      className="soul-spark"
      width={WIDTH}
      height={HEIGHT}
      viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
      aria-hidden="true"
    >
      <line
        x1={PAD}
        y1={25}
        x2={WIDTH - PAD}
        y2={25}
        stroke="rgba(255, 255, 255, 0.06)"
        strokeWidth={1}
      />
      {path && (
        <path
          d={path}
          fill="none"
          stroke="hsla(265, 60%, 70%, 0.85)"
          strokeWidth={1.5}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      )}
      {points.map((p, k) => {
        const isLast = k === points.length - 1;
        return (
          <circle
            key={k}
            cx={p.x}
            cy={p.y}
            r={isLast ? 3 : 2}
            fill={isLast ? "hsla(265, 70%, 80%, 1)" : "hsla(265, 50%, 60%, 0.7)"}
          />
        );
      })}
      <text
        x={last.x}
        y={Math.max(12, last.y - 6)}
        textAnchor="middle"
        fontSize={10}
        fill="rgba(255, 255, 255, 0.85)"
        fontFamily="Poppins, sans-serif"
      >
        {last.score}
      </text>
    </svg>
  );
}
