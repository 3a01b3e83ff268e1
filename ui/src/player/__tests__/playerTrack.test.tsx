// The player's track in the page: loaded behind the fading overlay, played from a blob URL once
// the overlay has gone, paused with the practice, faded by Close, unmount and a hidden page.
import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AUDIO_TRACKS } from "../audio";
import { button, type Mounted, mountPlayer } from "./playerHarness";

class FakeAudio {
  static made: FakeAudio[] = [];
  loop = false;
  volume = 1;
  muted = false;
  currentTime = 0;
  paused = true;
  preload = "auto";
  src = "";
  readyState = 0;
  seeking = false;
  constructor() {
    FakeAudio.made.push(this);
  }
  play() {
    this.paused = false;
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
  removeAttribute() {}
  load() {
    this.currentTime = 0; // as the engine's load does
  }
  addEventListener(type: string, listener: () => void) {
    // The metadata of a local blob is in at once.
    if (type !== "loadedmetadata") return;
    this.readyState = 1;
    listener();
  }
}

let fetches: { url: string; answer: () => void }[];
let revoked: string[];
let visibility: DocumentVisibilityState;
let m: Mounted | undefined;

beforeEach(() => {
  FakeAudio.made = [];
  fetches = [];
  revoked = [];
  visibility = "visible";
  vi.stubGlobal("Audio", FakeAudio);
  vi.stubGlobal(
    "fetch",
    (url: string) =>
      new Promise((resolve) =>
        fetches.push({
          url,
          answer: () => resolve({ ok: true, blob: async () => new Blob(["x"]) }),
        }),
      ),
  );
  // jsdom has no object URLs.
  Object.assign(URL, {
    createObjectURL: () => "blob:track",
    revokeObjectURL: (u: string) => void revoked.push(u),
  });
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
});

afterEach(() => {
  m?.cleanup();
  m = undefined;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function answerFetches() {
  await act(async () => {
    fetches.forEach((f) => f.answer());
    await new Promise((r) => setTimeout(r, 0));
  });
}

async function begun() {
  m = await mountPlayer(vi);
  await m.click(button(m, "Begin"));
  await m.run(1.3);
  return m;
}

describe("the player's track", () => {
  it(
    "loads during the Begin transition, plays once the overlay has gone, and ramps up",
    { timeout: 30_000 },
    async () => {
      const p = (m = await mountPlayer(vi));
      await p.click(button(p, "Begin"));
      await p.run(0.2);
      expect(fetches).toEqual([]);
      await p.run(0.2);
      expect(fetches.map((f) => f.url)).toHaveLength(1);
      expect(AUDIO_TRACKS).toContain(fetches[0].url);
      await answerFetches();
      await p.run(0.2);
      expect(FakeAudio.made.map((a) => [a.src, a.preload, a.loop, a.paused, a.volume])).toEqual([
        ["blob:track", "metadata", true, true, 0],
      ]);
      await p.run(0.8);
      expect(p.view.container.querySelector(".info-overlay")).toBeNull();
      expect(FakeAudio.made.map((a) => a.paused)).toEqual([false]);
      await p.run(2);
      expect(FakeAudio.made[0].volume).toBe(0.35);
    },
  );

  it(
    "pauses and resumes with the practice, and comes back when unmuted after a muted pause",
    { timeout: 30_000 },
    async () => {
      const p = await begun();
      await answerFetches();
      await p.run(3.1);
      const track = FakeAudio.made[0];
      await p.click(button(p, "Mute"));
      expect(track.muted).toBe(true);
      await p.click(p.view.container.querySelector("canvas")!);
      expect(track.paused).toBe(true);
      await p.click(button(p, "Resume"));
      expect(track.paused).toBe(false);
      await p.click(button(p, "Unmute"));
      expect([track.muted, track.paused]).toEqual([false, false]);
    },
  );

  it("Close while the track is on its way: it never starts", { timeout: 30_000 }, async () => {
    const p = await begun();
    await p.click(button(p, "Close"));
    await answerFetches();
    await p.run(2);
    expect(FakeAudio.made).toEqual([]);
  });

  it("Close fades it out, rewinds it and lets go of its URL", { timeout: 30_000 }, async () => {
    const p = await begun();
    await answerFetches();
    await p.run(2);
    const track = FakeAudio.made[0];
    track.currentTime = 30;
    await p.click(button(p, "Close"));
    act(() => p.clock.advance(300));
    expect([track.volume, track.paused, track.currentTime]).toEqual([0, true, 0]);
    expect(revoked).toEqual(["blob:track"]);
  });

  it("falls silent when the panel hides during the practice", { timeout: 30_000 }, async () => {
    const p = await begun();
    await answerFetches();
    await p.run(5);
    const track = FakeAudio.made[0];
    visibility = "hidden";
    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    // A hidden page gets no frames; its timers still run.
    act(() => p.clock.advance(1000));
    expect([track.volume, track.paused]).toEqual([0, true]);
  });
});
