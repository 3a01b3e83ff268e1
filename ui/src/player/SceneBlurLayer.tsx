// The blurred copy of the scene behind the pre-start overlay's tint (see scene/blur.ts).
import { useEffect, useRef } from "react";
import type { BlurChain } from "../scene/blur";
import "./sceneBlur.css";

export default function SceneBlurLayer({ chain }: { chain: BlurChain }) {
  const holder = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = holder.current!;
    el.appendChild(chain.shown);
    return () => {
      chain.shown.remove();
    };
  }, [chain]);
  return <div className="scene-blur" ref={holder} />;
}
