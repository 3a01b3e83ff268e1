// Frame step 8: the particle scene moves and draws the particles and the background. Until the
// scene is wired in here, the background is the player's colour alone.
import type { PlayerState } from "./state";
import type { FrameInfo } from "./step";

export function sceneStep(
  ctx: CanvasRenderingContext2D,
  W: number,
  H: number,
  s: PlayerState,
  frame: FrameInfo,
): void {
  void frame;
  const [h, sat, l] = s.bgColor;
  ctx.fillStyle = `hsl(${h}, ${sat}%, ${l}%)`;
  ctx.fillRect(0, 0, W, H);
}
