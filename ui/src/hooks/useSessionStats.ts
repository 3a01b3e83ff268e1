// The practice statistics, fetched at mount and again for every new key.
import { useEffect, useState } from "react";
import { getSessionStats, type SessionStats } from "../api/commands";

export const EMPTY_STATS: SessionStats = { completed: 0, total: 0 };

export function useSessionStats(key = 0): SessionStats {
  const [stats, setStats] = useState<SessionStats>(EMPTY_STATS);
  useEffect(() => {
    // An answer for a key that has moved on, or after unmount, changes nothing.
    let live = true;
    getSessionStats().then(
      (answer) => {
        if (live) setStats(answer);
      },
      () => {
        // A failed call keeps the value.
      },
    );
    return () => {
      live = false;
    };
  }, [key]);
  return stats;
}
