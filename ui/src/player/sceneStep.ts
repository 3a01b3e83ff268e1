// A frame's scene, after its clocks: the particles move (unless paused) and it paints the
// background, the practice's own layer and the particles; behind the pre-start overlay it also
// feeds the blur.
import type { BackdropLayer } from "../scene/backdrop";
import { type BlurChain, drawBlur } from "../scene/blur";
import { drawScene } from "../scene/draw";
import { moveParticles } from "../scene/motion";
import type { PlayerState } from "./state";
import type { FrameInfo } from "./step";

export function sceneStep(
  ctx: CanvasRenderingContext2D,
  W: number,
  H: number,
  s: PlayerState,
  frame: FrameInfo,
  blur?: BlurChain,
  backdrop?: BackdropLayer,
): void {
  if (!s.paused)
    moveParticles(
      s,
      W,
      H,
      frame.dt,
      frame.phaseType,
      frame.phaseFraction,
      frame.label,
      frame.roundFraction,
    );
  drawScene(ctx, W, H, s, frame.dt, backdrop);
  if (blur && s.waiting) drawBlur(ctx.canvas, blur);
}
