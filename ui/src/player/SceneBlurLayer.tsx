// The blurred copy of the scene behind the pre-start overlay's tint and inside the paused centre
// button (see scene/blur.ts).
import { useEffect, useRef } from "react";
import "./sceneBlur.css";

export default function SceneBlurLayer({
  chain,
  className = "scene-blur",
}: {
  chain: { shown: HTMLCanvasElement };
  className?: string;
}) {
  const holder = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = holder.current!;
    el.appendChild(chain.shown);
    return () => {
      chain.shown.remove();
    };
  }, [chain]);
  return <div className={className} ref={holder} />;
}
