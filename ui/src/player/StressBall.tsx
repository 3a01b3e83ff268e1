// The orb: a disc coloured by the load score (100, no load, while there is no snapshot).
import { type CSSProperties, forwardRef } from "react";
import { orbCloud, orbPalette } from "./orb";
import "./stressBall.css";
import "./stressBallLayers.css";

// Its glow and drop shadow are OrbGlow's, drawn apart; only the shading inside stays here.
const StressBall = forwardRef<HTMLDivElement, { score: number; className?: string }>(
  function StressBall({ score, className }, ref) {
    const p = orbPalette(score);
    const cloud = orbCloud(score);
    const style = {
      background: `radial-gradient(circle at 35% 30%, ${p.highlight} 0%, ${p.mid} 45%, ${p.edge} 100%)`,
      boxShadow: [
        "inset -22px -18px 36px rgba(0, 0, 0, 0.32)",
        "inset 14px 10px 26px rgba(255, 255, 255, 0.10)",
      ].join(", "),
      "--orb-hue": cloud.hue,
      "--orb-cloud": cloud.strength,
    } as CSSProperties;
    return (
      <div
        ref={ref}
        className={className ? `${className} stress-ball` : "stress-ball"}
        style={style}
      />
    );
  },
);

export default StressBall;
