// The overlay orb's glow and drop shadow, kept out of the card's column (see orbGlow.ts): it
// breathes with the orb, fades with the column when Begin is pressed and cross-fades to a new
// palette in 0.8 s, as the shadows it replaces did.
import { forwardRef, useEffect, useRef, useState } from "react";
import { type OrbPalette, orbPalette } from "./orb";
import { drawOrbGlow, orbShadows, GLOW_HALF } from "./orbGlow";
import "./orbGlow.css";

const GLOW_BOX = { width: 2 * GLOW_HALF, height: 2 * GLOW_HALF };

type Glow = Pick<OrbPalette, "glow" | "glowFaint">;
interface Layer extends Glow {
  id: number;
  state: "shown" | "entering" | "leaving";
}

function GlowCanvas({ layer, onGone }: { layer: Layer; onGone: (id: number) => void }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const { glow, glowFaint } = layer;
  // A layer keeps its palette: a new one gets a layer of its own.
  useEffect(() => {
    const canvas = ref.current!;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = canvas.height = Math.round(2 * GLOW_HALF * ratio);
    const ctx = canvas.getContext("2d");
    if (ctx) drawOrbGlow(ctx, orbShadows({ glow, glowFaint }), ratio);
    // The engine frees a canvas's pixels only when it collects the element, which a hidden page
    // may not do for a long time: a layer that goes gives its 0.7 MB back at once.
    return () => {
      canvas.width = canvas.height = 0;
    };
  }, [glow, glowFaint]);
  return (
    <canvas
      ref={ref}
      className={layer.state === "shown" ? undefined : `is-${layer.state}`}
      onAnimationEnd={layer.state === "leaving" ? () => onGone(layer.id) : undefined}
    />
  );
}

export interface OrbGlowProps {
  score: number;
  exiting: boolean;
  covered: boolean;
}

const OrbGlow = forwardRef<HTMLDivElement, OrbGlowProps>(function OrbGlow(
  { score, exiting, covered },
  ref,
) {
  const { glow, glowFaint } = orbPalette(score);
  const [layers, setLayers] = useState<Layer[]>([{ id: 0, glow, glowFaint, state: "shown" }]);
  const top = layers[layers.length - 1];
  useEffect(() => {
    if (top.glow === glow && top.glowFaint === glowFaint) return;
    setLayers((now) => [
      ...now.slice(-1).map((l) => ({ ...l, state: "leaving" as const })),
      { id: now[now.length - 1].id + 1, glow, glowFaint, state: "entering" },
    ]);
  }, [glow, glowFaint, top]);
  const gone = (id: number) => setLayers((now) => now.filter((l) => l.id !== id));
  const classes = ["info-orb-glow", exiting && "is-exiting", covered && "is-covered"];
  return (
    <div ref={ref} className={classes.filter(Boolean).join(" ")} style={GLOW_BOX}>
      <div className="orb-glow-breath">
        {layers.map((layer) => (
          <GlowCanvas key={layer.id} layer={layer} onGone={gone} />
        ))}
      </div>
    </div>
  );
});

export default OrbGlow;
