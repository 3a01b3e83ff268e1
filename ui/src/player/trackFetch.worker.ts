// Fetches a track and answers its bytes as one blob. The page's thread still receives the
// response's pieces, but putting 27 MB together into a blob happens here, not between its frames.

export interface TrackRequest {
  /** The track's key, resolved against `base` (a worker made from a blob URL has no base of its own). */
  path: string;
  base: string;
}

export type TrackAnswer = { blob: Blob } | { error: string };

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<TrackRequest>) => void) | null;
  postMessage(answer: TrackAnswer): void;
};

scope.onmessage = async ({ data }) => {
  try {
    const response = await fetch(new URL(data.path, data.base).href);
    if (!response.ok) throw new Error(`${data.path}: ${response.status}`);
    scope.postMessage({ blob: await response.blob() });
  } catch (e) {
    scope.postMessage({ error: String(e) });
  }
};
