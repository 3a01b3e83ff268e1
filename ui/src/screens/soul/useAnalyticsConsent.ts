import { useEffect, useRef, useState } from "react";
import { analyticsConsentStatus, setAnalyticsConsent } from "../../api/commands";
import { useMounted } from "../shared/useMounted";

/**
 * The analytics switch: moves at once, and on a failed change goes back to the last value the
 * native side confirmed (the status read, then each successful change), so that with several
 * changes outstanding it never settles on a value that is not stored.
 */
export function useAnalyticsConsent(): [on: boolean, change: (granted: boolean) => void] {
  const mounted = useMounted();
  const [consent, setConsent] = useState<boolean | null>(null);
  const confirmed = useRef<boolean | null>(null);
  const outstanding = useRef(0);
  const anySetAnswered = useRef(false);

  useEffect(() => {
    let live = true;
    analyticsConsentStatus()
      .then((status) => {
        if (!live || anySetAnswered.current) return;
        confirmed.current = status;
        // A change made meanwhile already shows what the user asked for.
        if (outstanding.current === 0) setConsent(status);
      })
      .catch(() => {
        // Never chosen, as far as this screen knows: the switch stays off.
      });
    return () => {
      live = false;
    };
  }, []);

  const change = (granted: boolean) => {
    setConsent(granted);
    outstanding.current += 1;
    setAnalyticsConsent(granted).then(
      () => {
        outstanding.current -= 1;
        anySetAnswered.current = true;
        confirmed.current = granted;
        if (mounted.current && outstanding.current === 0) setConsent(granted);
      },
      () => {
        outstanding.current -= 1;
        anySetAnswered.current = true;
        if (mounted.current) setConsent(confirmed.current);
      },
    );
  };

  return [consent === true, change];
}
