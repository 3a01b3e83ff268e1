import { afterEach, describe, expect, it, vi } from "vitest";
import { blobInPieces } from "../trackPieces";

/** A stream that hands out `chunks` one read at a time, noting how many it has handed out. */
function chunkStream(chunks: Uint8Array<ArrayBuffer>[], failAfter?: number) {
  const state = { pulled: 0 };
  const stream = new ReadableStream<Uint8Array<ArrayBuffer>>({
    pull(controller) {
      if (failAfter !== undefined && state.pulled === failAfter) {
        controller.error(new DOMException("aborted", "AbortError"));
        return;
      }
      if (state.pulled === chunks.length) {
        controller.close();
        return;
      }
      controller.enqueue(chunks[state.pulled++]);
    },
  });
  return { stream, state };
}

/** Bytes numbered from `from`, so a piece out of place or lost shows in the result. */
function bytes(from: number, length: number) {
  return Uint8Array.from({ length }, (_, i) => (from + i) % 251);
}

function split(lengths: number[]) {
  let at = 0;
  return lengths.map((n) => {
    const chunk = bytes(at, n);
    at += n;
    return chunk;
  });
}

function contents(blob: Blob) {
  return new Promise<Uint8Array>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("blobInPieces", () => {
  it.each([
    { name: "an empty body", lengths: [] },
    { name: "one chunk under a piece", lengths: [5] },
    { name: "chunks that end on a piece's edge", lengths: [4, 4, 8] },
    { name: "a chunk larger than a piece", lengths: [3, 20, 1] },
    { name: "a remainder after the last piece", lengths: [8, 8, 3] },
  ])("keeps every byte in order: $name", async ({ lengths }) => {
    const chunks = split(lengths);
    const total = lengths.reduce((a, b) => a + b, 0);
    const blob = await blobInPieces(chunkStream(chunks).stream, "audio/wav", 8);
    expect(blob.size).toBe(total);
    expect(blob.type).toBe("audio/wav");
    expect(await contents(blob)).toEqual(bytes(0, total));
  });

  it("makes each piece as its bytes come, not all at the end", async () => {
    const { stream, state } = chunkStream(split([4, 4, 4, 4, 4, 4]));
    const made: { bytes: number; pulled: number }[] = [];
    const RealBlob = Blob;
    vi.stubGlobal(
      "Blob",
      class extends RealBlob {
        constructor(parts?: BlobPart[], options?: BlobPropertyBag) {
          super(parts, options);
          if (parts?.every((p) => p instanceof Uint8Array)) {
            made.push({ bytes: this.size, pulled: state.pulled });
          }
        }
      },
    );
    await blobInPieces(stream, "", 8);
    // Three pieces of 8 bytes, each made before the next chunks were read.
    expect(made.map((m) => m.bytes)).toEqual([8, 8, 8]);
    expect(made.map((m) => m.pulled).every((pulled, i) => pulled <= 2 * (i + 1) + 1)).toBe(true);
  });

  it("rejects when the body fails part way, as an aborted fetch's does", async () => {
    const { stream } = chunkStream(split([8, 8, 8]), 2);
    await expect(blobInPieces(stream, "audio/wav", 8)).rejects.toThrow("aborted");
  });
});
