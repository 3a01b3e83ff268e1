import { useEffect } from "react";
import { listen, type UnlistenFn } from "../bridge";

// The root component. The screens come later; until then the page shows only its transparent
// background, which is also what it shows before onboarding has been asked about.
export default function App() {
  useEffect(() => {
    let unlisten: UnlistenFn | undefined;
    let unmounted = false;
    listen("panel_did_show", () => {
      // The fresh-player step arrives with the screens.
    })
      .then((fn) => {
        // The subscription may complete only after the root has gone.
        if (unmounted) fn();
        else unlisten = fn;
      })
      .catch(() => {
        // Without the subscription, showings of the panel leave the screen as it is.
      });
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, []);
  return null;
}
