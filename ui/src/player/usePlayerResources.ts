// The player's canvases, blur layers and track, made once per mount on first render. The engine
// frees a canvas's pixels only when it collects the element, which an idle page may not do for a
// long time: at unmount they give theirs back at once, and the track fades and lets go.
import { type RefObject, useEffect, useRef } from "react";
import type { PageClock } from "../pageClock";
import { type BackdropLayer, newBackdropLayer, releaseBackdropLayer } from "../scene/backdrop";
import {
  type BlurChain,
  makeBlurChain,
  makeSpotBlur,
  sizeBlurChain,
  type SpotBlur,
} from "../scene/blur";
import { CANVAS_HEIGHT as H, CANVAS_WIDTH as W } from "./constants";
import { createPlayerAudio, type PlayerAudio } from "./playerAudio";

const CENTER_SPOT = 72;

export interface PlayerResources {
  canvasRef: RefObject<HTMLCanvasElement>;
  audio: PlayerAudio;
  blur: BlurChain;
  /** The centre button's square (48 px and a 12 px margin), blurred while paused. */
  spot: SpotBlur;
  backdrop: BackdropLayer;
}

export function usePlayerResources(clock: PageClock): PlayerResources {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const audioRef = useRef<PlayerAudio | null>(null);
  audioRef.current ??= createPlayerAudio(clock);
  const blurRef = useRef<BlurChain | null>(null);
  blurRef.current ??= makeBlurChain(W, H);
  const spotRef = useRef<SpotBlur | null>(null);
  spotRef.current ??= makeSpotBlur(CENTER_SPOT, (W - CENTER_SPOT) / 2, (H - CENTER_SPOT) / 2);
  const backdropRef = useRef<BackdropLayer | null>(null);
  backdropRef.current ??= newBackdropLayer();

  const audio = audioRef.current;
  const blur = blurRef.current;
  const backdrop = backdropRef.current;

  useEffect(() => {
    const canvas = canvasRef.current!;
    // Sized again for a development build, which mounts every effect twice.
    sizeBlurChain(blur, W, H);
    return () => {
      canvas.width = 0;
      canvas.height = 0;
      sizeBlurChain(blur, 0, 0);
      releaseBackdropLayer(backdrop);
      audio.unmount();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the canvases, layers and track are made once per mount and freed at unmount only
  }, []);

  return { canvasRef, audio, blur, spot: spotRef.current, backdrop };
}
