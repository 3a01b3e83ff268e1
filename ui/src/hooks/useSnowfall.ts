import { useEffect, type RefObject } from "react";
import { usePageClock } from "../pageClock";
import { createSnowflake, MAX_SNOW_STEP_SEC, SNOWFLAKE_COUNT, stepSnowflake } from "./snowfall";

/** Runs the snow on the canvas from mount to unmount; without a canvas or a 2-D context, nothing. */
export function useSnowfall(canvasRef: RefObject<HTMLCanvasElement | null>): void {
  const clock = usePageClock();
  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;

    const d = window.devicePixelRatio || 1;
    const rect = canvas.getBoundingClientRect();
    const width = rect.width;
    const height = rect.height;
    // Sized once: a new size resets the context, so the scale comes after it.
    canvas.width = Math.round(width * d);
    canvas.height = Math.round(height * d);
    ctx.scale(d, d);

    const flakes = Array.from({ length: SNOWFLAKE_COUNT }, () =>
      createSnowflake(width, height, Math.random),
    );
    let previous = clock.now();
    let frame = 0;

    const draw = (t: number) => {
      const dt = Math.min((t - previous) / 1000, MAX_SNOW_STEP_SEC);
      previous = t;
      ctx.clearRect(0, 0, width, height);
      for (const flake of flakes) {
        const at = stepSnowflake(flake, dt, width, height, Math.random);
        ctx.beginPath();
        ctx.arc(at.x, at.y, flake.r, 0, Math.PI * 2);
        ctx.fillStyle = "rgba(255, 255, 255, " + flake.alpha + ")";
        ctx.shadowColor = "rgba(255, 255, 255, 0.6)";
        ctx.shadowBlur = 6;
        ctx.fill();
      }
      frame = clock.requestFrame(draw);
    };
    frame = clock.requestFrame(draw);
    return () => clock.cancelFrame(frame);
  }, [canvasRef, clock]);
}
