// The Begin button's sparks: spawned at the centre of the Begin area while the pointer is over
// it, flying outward, slowing and fading.
import { useCallback, useEffect, useRef, useState } from "react";
import type { PageClock } from "../pageClock";

export interface BeginSpark {
  id: number;
  /** Pixels from the centre of the Begin area. */
  x: number;
  y: number;
  /** Pixels per animation frame. */
  vx: number;
  vy: number;
  size: number;
  opacity: number;
  hue: number;
}

const SPAWN_EVERY_MS = 60;
/** The newest sparks kept when a new one is added. */
const KEEP = 20;

export function spawnSpark(id: number, random: () => number = Math.random): BeginSpark {
  const angle = random() * Math.PI * 2;
  const speed = 1.5 + 2.5 * random();
  return {
    id,
    x: 0,
    y: 0,
    vx: Math.cos(angle) * speed,
    vy: Math.sin(angle) * speed,
    size: 3 + 4 * random(),
    opacity: 0.6 + 0.3 * random(),
    hue: 260 + 40 * random(),
  };
}

/** One animation frame: move, slow, fade; sparks at opacity 0 or below are dropped. */
export function stepSparks(sparks: BeginSpark[]): BeginSpark[] {
  const next: BeginSpark[] = [];
  for (const s of sparks) {
    const moved = {
      ...s,
      x: s.x + s.vx,
      y: s.y + s.vy,
      vx: s.vx * 0.97,
      vy: s.vy * 0.97,
      opacity: s.opacity - 0.02,
    };
    if (moved.opacity > 0) next.push(moved);
  }
  return next;
}

export function addSpark(sparks: BeginSpark[], spark: BeginSpark): BeginSpark[] {
  return [...sparks.slice(-KEEP), spark];
}

type SparkClock = Pick<PageClock, "requestFrame" | "cancelFrame" | "setInterval" | "clearInterval">;

export function useBeginParticles(clock: SparkClock, random: () => number = Math.random) {
  const [particles, setParticles] = useState<BeginSpark[]>([]);
  const list = useRef<BeginSpark[]>([]);
  const emitter = useRef<number | null>(null);
  const frame = useRef<number | null>(null);
  const nextId = useRef(0);

  const publish = useCallback((next: BeginSpark[]) => {
    list.current = next;
    setParticles(next);
  }, []);

  const onFrame = useCallback(() => {
    frame.current = null;
    publish(stepSparks(list.current));
    if (list.current.length > 0) frame.current = clock.requestFrame(onFrame);
  }, [clock, publish]);

  const startEmitting = useCallback(() => {
    if (emitter.current !== null) return;
    emitter.current = clock.setInterval(() => {
      publish(addSpark(list.current, spawnSpark(nextId.current++, random)));
      if (frame.current === null) frame.current = clock.requestFrame(onFrame);
    }, SPAWN_EVERY_MS);
  }, [clock, onFrame, publish, random]);

  const stopEmitting = useCallback(() => {
    if (emitter.current !== null) clock.clearInterval(emitter.current);
    emitter.current = null;
  }, [clock]);

  useEffect(
    () => () => {
      stopEmitting();
      if (frame.current !== null) clock.cancelFrame(frame.current);
      frame.current = null;
    },
    [clock, stopEmitting],
  );

  return { particles, startEmitting, stopEmitting };
}
