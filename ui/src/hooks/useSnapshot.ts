// The latest load snapshot, polled every 30 s whether the panel is shown or hidden.
import { useEffect, useState } from "react";
import { read } from "../bridge";
import { usePageClock } from "../pageClock";
import type { SituationalSnapshot } from "./types";

export const SNAPSHOT_POLL_MS = 30_000;

// Most polls of an idle desktop answer what the last one did: keeping the old object then lets
// the screens that read it skip rendering again.
function sameSnapshot(a: SituationalSnapshot | null, b: SituationalSnapshot): boolean {
  return a !== null && JSON.stringify(a) === JSON.stringify(b);
}

export function useSnapshot(): SituationalSnapshot | null {
  const clock = usePageClock();
  const [snapshot, setSnapshot] = useState<SituationalSnapshot | null>(null);
  useEffect(() => {
    let live = true;
    const poll = () => {
      read<SituationalSnapshot>("get_situational_snapshot").then(
        (answer) => {
          if (live) setSnapshot((last) => (sameSnapshot(last, answer) ? last : answer));
        },
        () => {
          // A failed poll keeps the last snapshot.
        },
      );
    };
    poll();
    const id = clock.setInterval(poll, SNAPSHOT_POLL_MS);
    return () => {
      live = false;
      clock.clearInterval(id);
    };
  }, [clock]);
  return snapshot;
}
