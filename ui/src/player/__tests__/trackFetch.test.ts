// The track's fetch in a worker: the worker's blob is the answer, every worker is ended after its
// one fetch, and a worker that cannot start leaves the fetch to the page.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Reply = "blob" | "error" | "fails to start";

const workers: FakeWorker[] = [];
const fromWorker = new Blob(["from worker"]);
const fromPage = new Blob(["from page"]);
let reply: Reply = "blob";

class FakeWorker {
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  posted: unknown[] = [];
  terminated = false;
  constructor() {
    workers.push(this);
  }
  postMessage(message: unknown) {
    this.posted.push(message);
    queueMicrotask(() => {
      if (reply === "fails to start") this.onerror?.();
      else this.onmessage?.({ data: reply === "blob" ? { blob: fromWorker } : { error: "gone" } });
    });
  }
  terminate() {
    this.terminated = true;
  }
}

vi.mock("../trackFetch.worker?worker&inline", () => ({ default: FakeWorker }));

const pageFetches: string[] = [];

beforeEach(() => {
  workers.length = 0;
  pageFetches.length = 0;
  vi.stubGlobal("Worker", FakeWorker);
  vi.stubGlobal("fetch", async (url: string) => {
    pageFetches.push(url);
    return { ok: true, blob: async () => fromPage };
  });
});

afterEach(() => vi.unstubAllGlobals());

describe("fetchTrack", () => {
  it.each([
    ["blob", fromWorker, []],
    ["fails to start", fromPage, ["/audio/ocean.mp3"]],
  ] as const)("a worker that answers %s: the blob and who fetched it", async (r, expected, fetchedByPage) => {
    reply = r;
    const { fetchTrack } = await import("../trackFetch");
    const blob = await fetchTrack("/audio/ocean.mp3");
    expect(blob).toBe(expected);
    expect(pageFetches).toEqual(fetchedByPage);
    expect(workers).toHaveLength(1);
    expect(workers[0].posted).toEqual([{ path: "/audio/ocean.mp3", base: location.href }]);
    expect(workers[0].terminated).toBe(true);
  });

  it("rejects when the worker's fetch failed, and ends the worker", async () => {
    reply = "error";
    const { fetchTrack } = await import("../trackFetch");
    await expect(fetchTrack("/audio/forest.wav")).rejects.toThrow("gone");
    expect(workers[0].terminated).toBe(true);
    expect(pageFetches).toEqual([]);
  });
});
