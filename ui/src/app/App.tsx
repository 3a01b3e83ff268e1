// The root: which screen shows, when a fresh practice player starts, and what it is given.
import { useCallback, useEffect, useRef, useState } from "react";
import { claimFirstOpenToday, hidePanel, isOnboarded, logEvent } from "../api/commands";
import { listen, type UnlistenFn } from "../bridge";
import { useSessionStats } from "../hooks/useSessionStats";
import { useSnapshot } from "../hooks/useSnapshot";
import SessionPlayer from "../player/SessionPlayer";
import { FirstSessionScreen } from "../screens/firstSession/FirstSessionScreen";
import { MoodScreen } from "../screens/mood/MoodScreen";
import { OnboardingScreen } from "../screens/onboarding/OnboardingScreen";
import { Pss4Screen } from "../screens/pss4/Pss4Screen";
import { SoulScreen } from "../screens/soul/SoulScreen";

export type ScreenId = "main" | "settings" | "first_session" | "mood" | "pss4";

const ignore = () => {};

const SoulIcon = () => (
  <svg
    width="14"
    height="14"
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    strokeWidth="2"
    strokeLinecap="round"
    strokeLinejoin="round"
  >
    <circle cx="12" cy="8" r="4" />
    <path d="M4 21c0-4.5 3.5-8 8-8s8 3.5 8 8" />
  </svg>
);

export default function App() {
  const [onboardingNeeded, setOnboardingNeeded] = useState<boolean | "pending">("pending");
  const [screen, setScreen] = useState<ScreenId>("main");
  // The session id names one player identity: a new one comes with every new key.
  const [player, setPlayer] = useState(() => ({ key: 0, sessionId: crypto.randomUUID() }));
  const [isFirstOpenToday, setIsFirstOpenToday] = useState(false);
  const snapshot = useSnapshot();
  const stats = useSessionStats(player.key);
  const statsRef = useRef(stats);
  statsRef.current = stats;

  useEffect(() => {
    let unmounted = false;
    isOnboarded().then(
      (onboarded) => !unmounted && setOnboardingNeeded(onboarded !== true),
      () => !unmounted && setOnboardingNeeded(false),
    );

    let unlisten: UnlistenFn | undefined;
    listen("panel_did_show", () => {
      claimFirstOpenToday()
        .then(
          (first) => first === true,
          () => false,
        )
        .then((first) => {
          if (unmounted) return;
          // One update: the fresh player starts with this showing's answer.
          setIsFirstOpenToday(first);
          setScreen("main");
          setPlayer((p) => ({ key: p.key + 1, sessionId: crypto.randomUUID() }));
        });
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

  // One identity per player key, so the snapshot polls never restart the player's frame loop.
  const onComplete = useCallback(() => {
    // The statistics of this key's fetch: the practice just recorded is not counted yet.
    const first = statsRef.current.completed === 0;
    logEvent("session_completed", {}).catch(ignore);
    setScreen(first ? "first_session" : "mood");
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key is what renews the identity; the body reads only refs and setters
  }, [player.key]);

  if (onboardingNeeded === "pending") return null;
  if (onboardingNeeded) return <OnboardingScreen onDone={() => setOnboardingNeeded(false)} />;
  switch (screen) {
    case "settings":
      return <SoulScreen onBack={() => setScreen("main")} onOpenPss4={() => setScreen("pss4")} />;
    case "first_session":
      return <FirstSessionScreen onContinue={() => setScreen("mood")} />;
    case "mood":
      return <MoodScreen onDone={() => void hidePanel().catch(ignore)} />;
    case "pss4":
      return <Pss4Screen onDone={() => setScreen("settings")} />;
  }
  return (
    <div style={{ position: "relative", width: "100%", height: "100%" }}>
      <SessionPlayer
        key={player.key}
        sessionId={player.sessionId}
        onComplete={onComplete}
        snapshot={snapshot}
        completedSessions={stats.completed}
        isFirstOpenToday={isFirstOpenToday}
      />
      <button
        type="button"
        className="pelune-gear-btn pelune-tip"
        title="My Soul"
        data-tooltip="My Soul"
        onClick={() => setScreen("settings")}
      >
        <SoulIcon />
      </button>
    </div>
  );
}
