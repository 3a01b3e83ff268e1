// jsdom has no 2-D canvas. This stand-in records the text drawn and answers measureText with
// 7 px per character, enough for the player's layout and wrapping to run.
export interface DrawnText {
  text: string;
  x: number;
  y: number;
  font: string;
  fillStyle: string;
}

export interface FakeCanvas {
  /** Texts drawn since the last clear. */
  texts: DrawnText[];
  /** Names of the calls made since the last clear (arc, stroke, setLineDash…), while recordCalls. */
  calls: { name: string; args: unknown[] }[];
  /** Off unless a test needs the calls: the scene makes hundreds in every frame. */
  recordCalls: boolean;
  clear(): void;
  uninstall(): void;
}

export function installFakeCanvas(): FakeCanvas {
  const fake: FakeCanvas = {
    texts: [],
    calls: [],
    recordCalls: false,
    clear() {
      fake.texts = [];
      fake.calls = [];
    },
    uninstall() {
      HTMLCanvasElement.prototype.getContext = original;
    },
  };
  const original = HTMLCanvasElement.prototype.getContext;
  const props: Record<string, unknown> = { font: "10px sans-serif", fillStyle: "#000" };
  const context = new Proxy(props, {
    get(target, key) {
      if (typeof key !== "string") return undefined;
      if (key === "measureText") return (text: string) => ({ width: text.length * 7 });
      if (key === "fillText")
        return (text: string, x: number, y: number) =>
          fake.texts.push({
            text,
            x,
            y,
            font: String(target.font),
            fillStyle: String(target.fillStyle),
          });
      if (key in target) return target[key];
      return (...args: unknown[]) => {
        if (fake.recordCalls) fake.calls.push({ name: key, args });
        return key === "createRadialGradient" || key === "createLinearGradient"
          ? { addColorStop() {} }
          : undefined;
      };
    },
    set(target, key, value) {
      target[key as string] = value;
      return true;
    },
  });
  HTMLCanvasElement.prototype.getContext = (() => context) as never;
  return fake;
}
