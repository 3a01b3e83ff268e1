// A 2-D context that records what is painted: each fill or stroke with its style, alpha and path.

export interface FakeGradient {
  kind: "linear" | "radial";
  args: number[];
  stops: [number, string][];
  addColorStop(offset: number, color: string): void;
}

export interface Paint {
  op: "fill" | "stroke" | "fillRect" | "drawImage";
  style: string | FakeGradient;
  alpha: number;
  lineWidth: number;
  /** The path's points (moveTo, lineTo, curve ends) or the rectangle; arcs as [cx, cy, r]. */
  path: number[][];
  /** The translation in force. */
  origin: [number, number];
  /** drawImage's source. */
  image?: unknown;
}

/** A context on a canvas of the given device size (460 × 640 unless given). */
export function recordingContext(width = 460, height = 640) {
  const paints: Paint[] = [];
  let path: number[][] = [];
  let origin: [number, number] = [0, 0];
  const saved: [number, number][] = [];
  const gradient = (kind: FakeGradient["kind"], args: number[]): FakeGradient => ({
    kind,
    args,
    stops: [],
    addColorStop(offset, color) {
      this.stops.push([offset, color]);
    },
  });
  const ctx = {
    canvas: { width, height },
    transform: [1, 0, 0, 1, 0, 0],
    setTransform: (...m: number[]) => {
      ctx.transform = m;
    },
    fillStyle: "" as string | FakeGradient,
    strokeStyle: "" as string | FakeGradient,
    globalAlpha: 1,
    lineWidth: 1,
    createLinearGradient: (...args: number[]) => gradient("linear", args),
    createRadialGradient: (...args: number[]) => gradient("radial", args),
    beginPath: () => {
      path = [];
    },
    moveTo: (x: number, y: number) => path.push([x, y]),
    lineTo: (x: number, y: number) => path.push([x, y]),
    quadraticCurveTo: (_cx: number, _cy: number, x: number, y: number) => path.push([x, y]),
    arc: (x: number, y: number, r: number) => path.push([x, y, r]),
    save: () => saved.push(origin),
    restore: () => {
      origin = saved.pop() ?? [0, 0];
    },
    translate: (x: number, y: number) => {
      origin = [origin[0] + x, origin[1] + y];
    },
    rotate: () => {},
    fill: () => paints.push(paint("fill", ctx.fillStyle)),
    stroke: () => paints.push(paint("stroke", ctx.strokeStyle)),
    fillRect: (x: number, y: number, w: number, h: number) =>
      paints.push({ ...paint("fillRect", ctx.fillStyle), path: [[x, y, w, h]] }),
    drawImage: (image: unknown, x: number, y: number, w: number, h: number) =>
      paints.push({ ...paint("drawImage", ""), path: [[x, y, w, h]], image }),
  };
  function paint(op: Paint["op"], style: string | FakeGradient): Paint {
    return { op, style, alpha: ctx.globalAlpha, lineWidth: ctx.lineWidth, path: [...path], origin };
  }
  return { ctx, paints, asContext: ctx as unknown as CanvasRenderingContext2D };
}
