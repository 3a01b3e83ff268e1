import { describe, expect, it } from "vitest";
import { SteppedClock } from "../../testing/steppedClock";
import {
  AUDIO_TRACKS,
  type AudioClock,
  createAudioController,
  ELEMENT_AFTER_MS,
  type MediaElement,
} from "../audio";
import { type AudioEvent, type AudioPhase, hasStarted, IDLE, nextPhase } from "../audioPhase";

class FakeElement implements MediaElement {
  loop = false;
  volume = 1;
  muted = false;
  currentTime = 0;
  paused = true;
  plays = 0;
  readyState = 0;
  seeking = false;
  loads = 0;
  constructor(
    readonly src: string,
    private refuse: boolean,
    /** The metadata is in as soon as anyone listens; otherwise only at `loaded()`. */
    private metadataAtOnce: boolean,
  ) {}
  play() {
    this.plays++;
    if (this.refuse) return Promise.reject(new DOMException("refused", "NotAllowedError"));
    this.paused = false;
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
  sourceDropped = false;
  removeAttribute(name: string) {
    if (name === "src") this.sourceDropped = true;
  }
  load() {
    if (!this.sourceDropped) throw new Error("load() with the source still set would reload it");
    this.loads++;
    this.currentTime = 0; // as the engine's load does
  }
  private onError: (() => void)[] = [];
  private onMetadata: (() => void)[] = [];
  private onSeeked: (() => void)[] = [];
  addEventListener(type: string, listener: () => void) {
    if (type === "error") this.onError.push(listener);
    if (type === "seeked") this.onSeeked.push(listener);
    if (type !== "loadedmetadata") return;
    if (this.metadataAtOnce) {
      this.readyState = 1;
      listener();
    } else this.onMetadata.push(listener);
  }
  /** The engine has read the track's metadata. */
  loaded() {
    this.readyState = 1;
    this.onMetadata.splice(0).forEach((l) => l());
  }
  /** The engine failing to load the source. */
  fail() {
    this.paused = true;
    this.onError.forEach((l) => l());
  }
  /** A seek the engine has not finished yet, and its end. */
  seekStarted() {
    this.seeking = true;
  }
  seekDone() {
    this.seeking = false;
    this.onSeeked.forEach((l) => l());
  }
}

/** A hidden page's timers: every interval fires only on the whole seconds of the page clock; a
 * timeout set from an event still fires on time. */
function throttled(clock: SteppedClock): AudioClock {
  const intervals = new Map<number, number>();
  let nextId = 1;
  return {
    now: clock.now,
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    setInterval: (cb) => {
      const id = nextId++;
      const toSecond = 1000 - (clock.now() % 1000);
      intervals.set(
        id,
        clock.setTimeout(() => {
          cb();
          if (intervals.has(id)) intervals.set(id, clock.setInterval(cb, 1000));
        }, toSecond),
      );
      return id;
    },
    clearInterval: (id) => {
      const timer = intervals.get(id);
      intervals.delete(id);
      if (timer === undefined) return;
      clock.clearTimeout(timer);
      clock.clearInterval(timer);
    },
  };
}

function setup(
  opts: {
    random?: number;
    refuse?: boolean;
    fail?: boolean;
    clock?: "throttled";
    metadata?: "later";
  } = {},
) {
  const clock = new SteppedClock();
  const elements: FakeElement[] = [];
  const fetched: string[] = [];
  const signals: AbortSignal[] = [];
  const urls = { made: [] as string[], revoked: [] as string[] };
  const answers: (() => void)[] = [];
  let hidden = false;
  const listeners = new Set<() => void>();
  const audio = createAudioController({
    clock: opts.clock === "throttled" ? throttled(clock) : clock,
    createElement: (src) => {
      const el = new FakeElement(src, opts.refuse ?? false, opts.metadata !== "later");
      elements.push(el);
      return el;
    },
    fetchTrack: (path, signal) => {
      fetched.push(path);
      signals.push(signal);
      return new Promise<Blob>((resolve, reject) =>
        answers.push(() => (opts.fail ? reject(new Error("404")) : resolve(new Blob([path])))),
      );
    },
    createObjectURL: () => {
      const url = `blob:pelune://localhost/${urls.made.length + 1}`;
      urls.made.push(url);
      return url;
    },
    revokeObjectURL: (url) => urls.revoked.push(url),
    visibility: {
      hidden: () => hidden,
      onChange: (cb) => {
        listeners.add(cb);
        return () => listeners.delete(cb);
      },
    },
    random: () => opts.random ?? 0,
  });
  return {
    clock,
    audio,
    elements,
    fetched,
    signals,
    urls,
    listeners,
    get el() {
      return elements[0];
    },
    /** Lets the pending fetches answer, and the elements be made that wait for them. */
    async answer() {
      answers.splice(0).forEach((a) => a());
      await new Promise((r) => setTimeout(r, 0));
      clock.advance(ELEMENT_AFTER_MS);
    },
    /** `tell`: the listeners hear of it; without, only the page's state changes. */
    setHidden(value: boolean, tell = true) {
      hidden = value;
      if (tell) listeners.forEach((cb) => cb());
    },
  };
}

type Playing = Awaited<ReturnType<typeof playing>>;

async function playing(opts: Parameters<typeof setup>[0] = {}) {
  const t = setup(opts);
  t.audio.start();
  await t.answer();
  return t;
}

describe("the ambient track", () => {
  it.each([
    [0, AUDIO_TRACKS[0]],
    [0.5, AUDIO_TRACKS[1]],
    [0.999, AUDIO_TRACKS[2]],
  ])("at random %s plays %s from a blob URL, looped, from volume 0", async (random, track) => {
    const t = await playing({ random });
    expect(t.fetched).toEqual([track]);
    expect(t.elements.map((e) => [e.src, e.loop, e.volume, e.paused])).toEqual([
      ["blob:pelune://localhost/1", true, 0, false],
    ]);
  });

  it("is fetched once per player", async () => {
    const t = await playing();
    t.audio.start();
    t.audio.start();
    await t.answer();
    expect(t.fetched).toHaveLength(1);
    expect(t.elements).toHaveLength(1);
  });

  it("ramps up to 0.35 in 18 steps of 80 ms, then stops ramping", async () => {
    const t = await playing();
    const volumes: number[] = [];
    for (let i = 0; i < 18; i++) {
      t.clock.advance(80);
      volumes.push(t.el.volume);
    }
    expect(volumes.slice(0, 3)).toEqual([0.02, 0.04, 0.06]);
    expect(volumes[16]).toBeCloseTo(0.34, 12);
    expect(volumes[17]).toBe(0.35);
    expect(t.clock.pendingTimers).toBe(0);
  });

  it("stops ramping when the engine keeps the volume as a float, 0.35 reading back as 0.3499…", async () => {
    const t = await playing();
    let stored = t.el.volume;
    Object.defineProperty(t.el, "volume", {
      get: () => stored,
      set: (v: number) => (stored = Math.fround(v)),
    });
    t.clock.advance(80 * 18);
    expect(t.el.volume).toBeLessThan(0.35);
    expect(t.clock.pendingTimers).toBe(0);
    // So the closing sequence's fade is not undone.
    t.audio.closingFrame(0.05);
    t.clock.advance(80);
    expect(t.el.volume).toBeCloseTo(0.3425, 6);
  });

  it("ramps by elapsed time when the timers come late", async () => {
    const t = await playing({ clock: "throttled" });
    t.clock.advance(1000);
    expect(t.el.volume).toBe(0.22); // 11 steps of 80 ms since the element came, at 60 ms
    t.clock.advance(1000);
    expect(t.el.volume).toBe(0.35);
  });

  it("keeps a refused play silent while the ramp still sets the volume", async () => {
    const t = await playing({ refuse: true });
    t.clock.advance(80 * 18);
    expect([t.el.plays, t.el.paused, t.el.volume]).toEqual([1, true, 0.35]);
  });

  it("starts nothing when the fetch fails", async () => {
    const t = await playing({ fail: true });
    expect(t.elements).toEqual([]);
    expect(t.urls.made).toEqual([]);
  });
});

describe("before the element has read the track's metadata", () => {
  it.each([
    { name: "nothing", act: () => {}, starts: true },
    { name: "a pause", act: (t: Playing) => t.audio.pause(), starts: false },
    {
      name: "a pause and a resume",
      act: (t: Playing) => (t.audio.pause(), t.audio.resume()),
      starts: true,
    },
    { name: "Close", act: (t: Playing) => t.audio.close(), starts: false },
    { name: "unmount", act: (t: Playing) => t.audio.unmount(), starts: false },
    { name: "a hidden page", act: (t: Playing) => t.setHidden(true), starts: false },
  ])(
    "nothing is played yet; after $name, the metadata starts the track: $starts",
    async ({ act, starts }) => {
      const t = await playing({ metadata: "later" });
      act(t);
      expect(t.el.plays).toBe(0);
      t.el.loaded();
      expect([t.el.plays, t.el.paused]).toEqual(starts ? [1, false] : [0, true]);
    },
  );

  it("a fresh element after a load error waits for its own metadata", async () => {
    const t = await playing({ metadata: "later" });
    t.el.loaded();
    t.el.fail();
    const retry = t.elements[1];
    expect(retry.plays).toBe(0);
    t.audio.resume();
    expect(retry.plays).toBe(0);
    t.el.loaded(); // the first element's late news changes nothing
    expect(retry.plays).toBe(0);
    retry.loaded();
    expect([retry.plays, retry.paused]).toEqual([1, false]);
  });
});

describe("mute, pause and resume", () => {
  it("does nothing to mute before the track is started", () => {
    const t = setup();
    expect(t.audio.toggleMute()).toBe(false);
  });

  it("flips the element's muted flag", async () => {
    const t = await playing();
    expect(t.audio.toggleMute()).toBe(true);
    expect(t.el.muted).toBe(true);
    expect(t.audio.toggleMute()).toBe(false);
    expect(t.el.muted).toBe(false);
  });

  it("brings the sound back after a pause taken while muted", async () => {
    const t = await playing();
    t.audio.toggleMute();
    t.audio.pause();
    expect(t.el.paused).toBe(true);
    t.audio.resume();
    expect(t.el.paused).toBe(false);
    t.audio.toggleMute();
    expect([t.el.muted, t.el.paused, t.el.plays]).toEqual([false, false, 2]);
  });

  it("applies a mute and a pause made while the track is being fetched", async () => {
    const t = setup();
    t.audio.start();
    expect(t.audio.toggleMute()).toBe(true);
    t.audio.pause();
    await t.answer();
    expect([t.el.muted, t.el.paused, t.el.plays]).toEqual([true, true, 0]);
    t.audio.resume();
    expect([t.el.muted, t.el.paused]).toEqual([true, false]);
  });
});

describe("the fades", () => {
  it("closing sequence: 0.15 per second of frame time, then paused, rewound and let go", async () => {
    const t = await playing();
    t.clock.advance(80 * 18);
    t.el.currentTime = 42;
    t.audio.closingFrame(0.05);
    expect(t.el.volume).toBeCloseTo(0.3425, 12);
    for (let i = 0; i < 46 && !t.el.paused; i++) t.audio.closingFrame(0.05);
    expect([t.el.volume, t.el.paused, t.el.currentTime]).toEqual([0, true, 0]);
    expect([t.el.sourceDropped, t.urls.revoked]).toEqual([true, ["blob:pelune://localhost/1"]]);
  });

  it("closing sequence leaves a muted track playing, silent", async () => {
    const t = await playing();
    t.clock.advance(80 * 18);
    t.audio.toggleMute();
    for (let i = 0; i < 100; i++) t.audio.closingFrame(0.05);
    expect([t.el.volume, t.el.paused]).toEqual([0.35, false]);
  });

  it.each([
    { act: "close", every: 30, ticks: 7 },
    { act: "unmount", every: 50, ticks: 12 },
  ] as const)(
    "$act fades to 0 in $ticks steps of $every ms, then pauses, rewinds and lets go",
    async ({ act, every, ticks }) => {
      const t = await playing();
      t.clock.advance(80 * 18);
      t.el.currentTime = 42;
      t.audio[act]();
      t.clock.advance(every * (ticks - 1));
      expect(t.el.volume).toBeGreaterThan(0);
      expect([t.el.paused, t.el.sourceDropped, t.urls.revoked]).toEqual([false, false, []]);
      t.clock.advance(every);
      expect([t.el.volume, t.el.paused, t.el.currentTime]).toEqual([0, true, 0]);
      expect([t.el.sourceDropped, t.urls.revoked]).toEqual([true, ["blob:pelune://localhost/1"]]);
      expect(t.clock.pendingTimers).toBe(0);
    },
  );

  it.each([
    { act: "close", endsAt: 210 },
    { act: "unmount", endsAt: 600 },
  ] as const)(
    "$act pauses at its fade's end, $endsAt ms, when the timers come once a second",
    async ({ act, endsAt }) => {
      const t = await playing({ clock: "throttled" });
      t.clock.advance(2000);
      t.el.currentTime = 42;
      t.audio[act]();
      t.clock.advance(endsAt - 1);
      expect(t.el.paused).toBe(false);
      t.clock.advance(1);
      expect([t.el.volume, t.el.paused, t.el.currentTime, t.el.sourceDropped]).toEqual([
        0,
        true,
        0,
        true,
      ]);
      expect(t.clock.pendingTimers).toBe(0);
    },
  );

  it("close stops the ramp and fades a muted track too", async () => {
    const t = await playing();
    t.clock.advance(80 * 5);
    t.audio.toggleMute();
    t.audio.close();
    t.clock.advance(5000);
    expect([t.el.volume, t.el.paused, t.el.currentTime]).toEqual([0, true, 0]);
    t.audio.resume();
    expect(t.el.paused).toBe(true);
  });

  it("unmount lets go of the element's source and the blob URL once the element stops", async () => {
    const t = await playing();
    t.clock.advance(80 * 18);
    t.audio.unmount();
    t.clock.advance(300);
    expect(t.urls.revoked).toEqual([]);
    expect(t.el.sourceDropped).toBe(false);
    t.clock.advance(300);
    expect(t.urls.revoked).toEqual(["blob:pelune://localhost/1"]);
    expect(t.el.sourceDropped).toBe(true);
    expect(t.el.paused).toBe(true);
  });
});

describe("letting go of an element the engine is still busy with", () => {
  // Dropping the source of a pipeline that is still reading its stream's start or seeking can
  // freeze WebKit's web process, so the source waits for the engine's news.
  it.each([
    { busy: "reading the metadata", metadata: "later", news: (el: FakeElement) => el.loaded() },
    { busy: "seeking", metadata: "at once", news: (el: FakeElement) => el.seekDone() },
    { busy: "reading the metadata", metadata: "later", news: (el: FakeElement) => el.fail() },
  ] as const)(
    "keeps the source while $busy, drops it once at the engine's news",
    async ({ metadata, news }) => {
      const t = await playing({ metadata: metadata === "later" ? "later" : undefined });
      if (metadata !== "later") t.el.seekStarted();
      t.audio.unmount();
      t.clock.advance(5000);
      expect([t.el.paused, t.el.sourceDropped, t.urls.revoked]).toEqual([true, false, []]);
      const plays = t.el.plays;
      news(t.el);
      expect([t.el.sourceDropped, t.el.loads, t.urls.revoked]).toEqual([
        true,
        1,
        ["blob:pelune://localhost/1"],
      ]);
      t.el.loaded();
      t.el.seekDone();
      t.el.fail();
      expect([t.el.loads, t.urls.revoked.length, t.el.plays, t.elements.length]).toEqual([
        1,
        1,
        plays,
        1,
      ]);
    },
  );

  it.each([
    {
      when: "its last retry fails",
      act: (t: Playing) => {
        for (let i = 0; i < 3; i++) t.elements[i].fail();
        expect(t.elements.length).toBe(3);
      },
    },
    {
      when: "it fails during the unmount's fade",
      act: (t: Playing) => {
        t.audio.unmount();
        t.clock.advance(50);
        t.el.fail();
        t.clock.advance(5000);
      },
    },
  ])("lets go of an element and its blob URL at once when $when", async ({ act }) => {
    const t = await playing({ metadata: "later" });
    t.clock.advance(80 * 10); // the ramp runs while the metadata is still on its way
    act(t);
    const last = t.elements[t.elements.length - 1];
    expect([last.sourceDropped, last.loads, t.urls.revoked]).toEqual([
      true,
      1,
      ["blob:pelune://localhost/1"],
    ]);
    t.audio.unmount();
    t.clock.advance(5000);
    expect([t.urls.revoked.length, last.loads, t.clock.pendingTimers]).toEqual([1, 1, 0]);
  });

  it("waits for a seek that starts after the metadata is in", async () => {
    const t = await playing({ metadata: "later" });
    t.audio.unmount();
    t.el.seekStarted();
    t.el.loaded();
    t.clock.advance(5000);
    expect(t.el.sourceDropped).toBe(false);
    t.el.seekDone();
    expect(t.el.sourceDropped).toBe(true);
  });
});

describe("a track that fails to load", () => {
  it("is tried again on fresh elements from the same data, twice, at the volume it had", async () => {
    const t = await playing();
    t.clock.advance(80 * 5);
    t.elements[0].fail();
    expect(t.elements).toHaveLength(2);
    expect(t.elements[0].sourceDropped).toBe(true);
    const retry = t.elements[1];
    expect([retry.src, retry.loop, retry.paused]).toEqual([t.urls.made[0], true, false]);
    expect(retry.volume).toBeCloseTo(0.1);
    t.clock.advance(80 * 13);
    expect(retry.volume).toBeCloseTo(0.35);
    retry.fail();
    t.elements[2].fail();
    expect(t.elements).toHaveLength(3);
    expect(t.fetched).toHaveLength(1);
  });

  it("keeps mute and pause on the fresh element", async () => {
    const t = await playing();
    t.audio.toggleMute();
    t.audio.pause();
    t.el.fail();
    expect([t.elements[1].muted, t.elements[1].paused]).toEqual([true, true]);
    t.audio.resume();
    expect(t.elements[1].paused).toBe(false);
  });

  it.each(["close", "unmount"] as const)("is not tried again after %s", async (act) => {
    const t = await playing();
    t.audio[act]();
    t.el.fail();
    expect(t.elements).toHaveLength(1);
  });
});

describe("a track prepared before it starts", () => {
  it("is loaded silent and unplayed, then played and ramped from the start on", async () => {
    const t = setup();
    t.audio.prepare();
    await t.answer();
    expect(t.elements.map((e) => [e.src, e.loop, e.volume, e.plays])).toEqual([
      ["blob:pelune://localhost/1", true, 0, 0],
    ]);
    t.clock.advance(2000);
    expect(t.el.volume).toBe(0);
    t.audio.start();
    expect(t.el.plays).toBe(1);
    t.clock.advance(80 * 18);
    expect(t.el.volume).toBeCloseTo(0.35, 5);
    expect(t.fetched).toHaveLength(1);
  });

  it("started before it has loaded plays once its metadata is in", async () => {
    const t = setup({ metadata: "later" });
    t.audio.prepare();
    t.audio.start();
    await t.answer();
    expect(t.el.plays).toBe(0);
    t.el.loaded();
    expect(t.el.plays).toBe(1);
  });

  it.each(["close", "unmount"] as const)(
    "never sounds after %s, and lets go of what it loaded",
    async (act) => {
      const t = setup();
      t.audio.prepare();
      await t.answer();
      t.audio[act]();
      t.audio.start();
      t.clock.advance(5000);
      expect(t.el.plays).toBe(0);
      if (act === "unmount") expect(t.urls.revoked).toEqual(t.urls.made);
    },
  );

  it.each([
    ["Close", (t: ReturnType<typeof setup>) => t.audio.close()],
    ["unmount", (t: ReturnType<typeof setup>) => t.audio.unmount()],
    ["a hidden page", (t: ReturnType<typeof setup>) => t.setHidden(true)],
  ])("still on its way, stops loading at %s", (_, act) => {
    const t = setup();
    t.audio.prepare();
    expect(t.signals.map((sig) => sig.aborted)).toEqual([false]);
    act(t);
    expect(t.signals.map((sig) => sig.aborted)).toEqual([true]);
  });

  it("is not made when the page hides while it loads", async () => {
    const t = setup();
    t.audio.prepare();
    t.setHidden(true);
    await t.answer();
    t.audio.start();
    expect(t.elements).toEqual([]);
  });
});

describe("before the track exists", () => {
  it.each(["close", "unmount"] as const)(
    "a fetch answering after %s creates no element",
    async (act) => {
      const t = setup();
      t.audio.start();
      t.audio.pause();
      t.audio.toggleMute();
      t.audio[act]();
      await t.answer();
      t.audio.resume();
      t.clock.advance(5000);
      expect(t.elements).toEqual([]);
      expect(t.urls.made).toEqual([]);
    },
  );

  it("close, unmount and frames need no element", () => {
    const t = setup();
    t.audio.closingFrame(0.05);
    t.audio.close();
    t.audio.unmount();
    expect(t.clock.pendingTimers).toBe(0);
    expect(t.listeners.size).toBe(0);
  });
});

describe("a hidden page", () => {
  it.each([0, 100, 450, 999])(
    "fades the track out and pauses it 400 ms later, hidden %s ms after a whole second",
    async (phase) => {
      const t = await playing({ clock: "throttled" });
      t.clock.advance(2000 + phase);
      t.setHidden(true);
      t.clock.advance(399);
      expect(t.el.paused).toBe(false);
      t.clock.advance(1);
      expect([t.el.volume, t.el.paused, t.el.sourceDropped]).toEqual([0, true, true]);
      expect(t.clock.pendingTimers).toBe(0);
    },
  );

  it("also when its timers still run often", async () => {
    const t = await playing();
    t.clock.advance(80 * 18);
    t.setHidden(true);
    t.clock.advance(200);
    expect(t.el.volume).toBeCloseTo(0.175, 12);
    t.clock.advance(200);
    expect([t.el.volume, t.el.paused]).toEqual([0, true]);
  });

  // A panel restored from being minimised shows the same player again, which sounds again.
  it.each([
    { when: "after the fade", hiddenFor: 1000, pausedMeanwhile: false },
    { when: "in the middle of the fade", hiddenFor: 200, pausedMeanwhile: false },
    { when: "after the fade, paused meanwhile", hiddenFor: 1000, pausedMeanwhile: true },
  ])(
    "brings the same track back when shown again $when",
    async ({ hiddenFor, pausedMeanwhile }) => {
      const t = await playing({ random: 0.5 });
      t.clock.advance(80 * 18);
      t.setHidden(true);
      if (pausedMeanwhile) t.audio.pause();
      t.clock.advance(hiddenFor);
      t.setHidden(false);
      // The old element is let go of before the new one comes.
      expect([t.el.paused, t.el.sourceDropped, t.urls.revoked]).toEqual([
        true,
        true,
        ["blob:pelune://localhost/1"],
      ]);
      await t.answer();
      expect(t.fetched).toEqual([AUDIO_TRACKS[1], AUDIO_TRACKS[1]]);
      const back = t.elements[1];
      expect([t.elements.length, back.src, back.volume]).toEqual([
        2,
        "blob:pelune://localhost/2",
        0,
      ]);
      if (pausedMeanwhile) {
        expect(back.paused).toBe(true);
        t.audio.resume();
      }
      expect(back.paused).toBe(false);
      t.clock.advance(80 * 18);
      expect(back.volume).toBeCloseTo(0.35, 12);
      // Hidden again: this one fades and goes too.
      t.setHidden(true);
      t.clock.advance(400);
      expect([back.paused, back.sourceDropped, t.urls.revoked.length]).toEqual([true, true, 2]);
    },
  );

  it("starts nothing when the track arrives while hidden, and fetches it again once shown", async () => {
    const t = setup();
    t.audio.start();
    t.setHidden(true);
    await t.answer();
    expect(t.elements).toEqual([]);
    t.setHidden(false);
    await t.answer();
    expect(t.elements.map((e) => e.paused)).toEqual([false]);
  });

  it.each(["close", "unmount"] as const)("stays silent when shown again after %s", async (act) => {
    const t = await playing();
    t.clock.advance(80 * 18);
    t.audio[act]();
    t.setHidden(true);
    t.clock.advance(1000);
    t.setHidden(false);
    await t.answer();
    t.audio.resume();
    expect([t.fetched.length, t.elements.length, t.el.paused]).toEqual([1, 1, true]);
  });

  it.each([10, 100])(
    "leaves Close its own fade and rewind, hidden %s ms after the click",
    async (hiddenAt) => {
      const t = await playing();
      t.clock.advance(80 * 18);
      t.el.currentTime = 42;
      t.audio.close();
      t.clock.advance(hiddenAt);
      t.setHidden(true);
      t.clock.advance(150 - hiddenAt);
      expect(t.el.volume).toBeCloseTo(0.35 - 5 * 0.05, 12);
      t.clock.advance(59);
      expect(t.el.paused).toBe(false);
      t.clock.advance(1);
      expect([t.el.volume, t.el.paused, t.el.currentTime]).toEqual([0, true, 0]);
      expect(t.clock.pendingTimers).toBe(0);
    },
  );

  it("stops listening at unmount", async () => {
    const t = await playing();
    expect(t.listeners.size).toBe(1);
    t.audio.unmount();
    expect(t.listeners.size).toBe(0);
  });
});

describe("the track's phases", () => {
  const EVENTS: AudioEvent[] = ["prepare", "start", "hide", "show", "close", "unmount"];
  // Each kind of phase, started and not, as reached from idle by these moves.
  const PATHS: AudioEvent[][] = [
    [],
    ["prepare"],
    ["start"],
    ["prepare", "hide"],
    ["start", "hide"],
    ["prepare", "hide", "start"],
    ["prepare", "close"],
    ["start", "close"],
    ["prepare", "unmount"],
    ["start", "close", "unmount"],
    ["start", "hide", "unmount"],
  ];

  function reach(path: AudioEvent[]): AudioPhase {
    return path.reduce<AudioPhase>((phase, event) => {
      const next = nextPhase(phase, event);
      if (next === null) throw new Error(`${event} refused in ${JSON.stringify(phase)}`);
      return next;
    }, IDLE);
  }

  const moves = PATHS.flatMap((path) =>
    EVENTS.map((event) => ({ path, event, from: reach(path), to: nextPhase(reach(path), event) })),
  );

  it("reaches every kind of phase, started and not, from the paths", () => {
    const seen = new Set(
      PATHS.map((p) => `${reach(p).kind}${hasStarted(reach(p)) ? " started" : ""}`),
    );
    expect([...seen].sort()).toEqual(
      [
        "idle",
        "ready",
        "playing started",
        "asleep",
        "asleep started",
        "closed",
        "closed started",
        "gone",
        "gone started",
      ].sort(),
    );
  });

  it("never sounds again once closed or gone, never forgets a start, never goes back to idle", () => {
    for (const { from, to } of moves) {
      if (to === null) continue;
      expect(to.kind).not.toBe("idle");
      if (from.kind === "closed" || from.kind === "gone")
        expect(["closed", "gone"]).toContain(to.kind);
      if (hasStarted(from)) expect(hasStarted(to)).toBe(true);
      if (from.kind === "gone") expect(to).toEqual(from);
    }
  });

  it("shows a hidden track in the phase it was hidden in", () => {
    for (const { from, event, to } of moves) {
      if (event !== "hide" || to === null) continue;
      expect(nextPhase(to, "show")).toEqual(from);
    }
  });

  async function act(t: ReturnType<typeof setup>, event: AudioEvent, tell = true) {
    if (event === "hide" || event === "show") t.setHidden(event === "hide", tell);
    else if (tell) t.audio[event]();
    await t.answer();
    t.clock.advance(1000);
  }

  /** All that can be seen of the track from outside, after a few calls that each phase answers. */
  async function seen(t: ReturnType<typeof setup>) {
    t.audio.start();
    t.audio.resume();
    await act(t, "show");
    t.clock.advance(2000);
    return {
      muted: t.audio.toggleMute(),
      fetched: t.fetched,
      aborted: t.signals.map((s) => s.aborted),
      urls: t.urls,
      elements: t.elements.map((e) => [e.src, e.volume, e.muted, e.paused, e.plays, e.loads]),
      timers: t.clock.pendingTimers,
      listeners: t.listeners.size,
    };
  }

  // Beside a twin that never hears the event: a refused event must leave no trace, then or later.
  it.each(
    moves
      .filter((m) => m.to === null)
      .map((m) => ({ ...m, after: m.path.join(", ") || "nothing" })),
  )("after $after, a refused $event changes nothing", async ({ path, event }) => {
    const [t, twin] = [setup(), setup()];
    for (const step of path) for (const c of [t, twin]) await act(c, step);
    await act(t, event);
    await act(twin, event, false);
    expect(await seen(t)).toEqual(await seen(twin));
  });

  it("an element failing while the page is hidden is not tried again; shown, the track is back", async () => {
    const t = await playing();
    t.clock.advance(80 * 18);
    t.setHidden(true);
    t.clock.advance(100);
    t.el.fail();
    t.clock.advance(400);
    expect([t.elements.length, t.el.sourceDropped, t.urls.revoked.length]).toEqual([1, true, 1]);
    t.setHidden(false);
    await t.answer();
    expect(t.elements.map((e) => e.paused)).toEqual([true, false]);
  });
});
