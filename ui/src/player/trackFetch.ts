// A track's bytes from the page's own origin, as a blob: fetched in a worker made for the one
// fetch and ended after it, or by the page itself where no worker can be made.
import type { TrackAnswer, TrackRequest } from "./trackFetch.worker";
import TrackWorker from "./trackFetch.worker?worker&inline";

async function fetchInPage(path: string): Promise<Blob> {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return response.blob();
}

export function fetchTrack(path: string): Promise<Blob> {
  if (typeof Worker === "undefined") return fetchInPage(path);
  let worker: Worker;
  try {
    worker = new TrackWorker();
  } catch {
    return fetchInPage(path);
  }
  return new Promise<Blob>((resolve, reject) => {
    const done = () => worker.terminate();
    worker.onmessage = ({ data }: MessageEvent<TrackAnswer>) => {
      done();
      if ("blob" in data) resolve(data.blob);
      else reject(new Error(data.error));
    };
    // A worker that cannot start leaves the fetch to the page.
    worker.onerror = () => {
      done();
      fetchInPage(path).then(resolve, reject);
    };
    const request: TrackRequest = { path, base: location.href };
    worker.postMessage(request);
  });
}
