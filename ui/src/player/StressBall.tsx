// The orb: a disc coloured by the load score (100, no load, while there is no snapshot).
import type { CSSProperties } from "react";
import { orbCloud, orbPalette } from "./orb";
import "./stressBall.css";
import "./stressBallLayers.css";

export default function StressBall({ score, className }: { score: number; className?: string }) {
  const p = orbPalette(score);
  const cloud = orbCloud(score);
  const style = {
    background: `radial-gradient(circle at 35% 30%, ${p.highlight} 0%, ${p.mid} 45%, ${p.edge} 100%)`,
    boxShadow: [
      `0 0 28px 4px ${p.glow}`,
      `0 0 64px 16px ${p.glowFaint}`,
      "0 24px 50px rgba(0, 0, 0, 0.4)",
      "inset -22px -18px 36px rgba(0, 0, 0, 0.32)",
      "inset 14px 10px 26px rgba(255, 255, 255, 0.10)",
    ].join(", "),
    "--orb-hue": cloud.hue,
    "--orb-cloud": cloud.strength,
  } as CSSProperties;
  return <div className={className ? `${className} stress-ball` : "stress-ball"} style={style} />;
}
