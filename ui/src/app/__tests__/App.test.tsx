import { act, fireEvent, render, screen, type RenderResult } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installMockBridge, type MockAnswer, type MockBridge } from "../../testing/mockBridge";
import type { SessionPlayerProps } from "../../player/SessionPlayer";

// The screens stand in as buttons for their callbacks; the player records what it is given.
const players = vi.hoisted(() => ({
  mounts: [] as SessionPlayerProps[],
  latest: null as SessionPlayerProps | null,
}));

vi.mock("../../player/SessionPlayer", async () => {
  const { useEffect } = await import("react");
  return {
    default: (props: SessionPlayerProps) => {
      players.latest = props;
      // eslint-disable-next-line react-hooks/rules-of-hooks, react-hooks/exhaustive-deps -- the mock's default export is a component; one record per mount is what the tests count
      useEffect(() => void players.mounts.push(props), []);
      return <button onClick={props.onComplete}>player completes</button>;
    },
  };
});
const stub = (label: string, callbacks: string[]) => (props: Record<string, () => void>) => (
  <div>
    {label}
    {callbacks.map((c) => (
      <button key={c} onClick={props[c]}>
        {`${label} ${c}`}
      </button>
    ))}
  </div>
);
vi.mock("../../screens/soul/SoulScreen", () => ({
  SoulScreen: stub("soul", ["onBack", "onOpenPss4"]),
}));
vi.mock("../../screens/onboarding/OnboardingScreen", () => ({
  OnboardingScreen: stub("onboarding", ["onDone"]),
}));
vi.mock("../../screens/firstSession/FirstSessionScreen", () => ({
  FirstSessionScreen: stub("first", ["onContinue"]),
}));
vi.mock("../../screens/mood/MoodScreen", () => ({ MoodScreen: stub("mood", ["onDone"]) }));
vi.mock("../../screens/pss4/Pss4Screen", () => ({ Pss4Screen: stub("pss4", ["onDone"]) }));

const { default: App } = await import("../App");

let bridge: MockBridge;
let view: RenderResult;

afterEach(() => {
  view?.unmount();
  bridge.uninstall();
  players.mounts = [];
  players.latest = null;
});

/** Lets the bridge's promises settle. */
const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });

async function mount(answers: Record<string, MockAnswer> = {}, shell?: Record<string, MockAnswer>) {
  bridge = installMockBridge({
    invoke: {
      is_onboarded: () => true,
      claim_first_open_today: () => false,
      get_session_stats: () => ({ completed: 3, total: 4 }),
      get_situational_snapshot: () => ({ score: 55 }),
      log_event: () => null,
      hide_panel: () => null,
      ...answers,
    },
    shell,
  });
  await act(async () => {
    view = render(<App />);
  });
  await settle();
}

async function show() {
  await act(async () => {
    bridge.emit("panel_did_show");
  });
  await settle();
}

const click = async (name: string) => {
  await act(async () => fireEvent.click(screen.getByRole("button", { name })));
  await settle();
};

describe("the root's start", () => {
  it("renders nothing until is_onboarded answers", async () => {
    let answer: (v: boolean) => void = () => {};
    await mount({ is_onboarded: () => new Promise<boolean>((r) => (answer = r)) });
    expect(view.container.innerHTML).toBe("");
    await act(async () => answer(true));
    expect(screen.getByRole("button", { name: "player completes" })).toBeTruthy();
  });

  it.each([
    ["not onboarded", "onboarding", () => false],
    ["a failed is_onboarded", "player", () => Promise.reject("no config")],
  ])("with %s shows the %s", async (_what, shown, answer: MockAnswer) => {
    await mount({ is_onboarded: answer });
    expect(view.container.textContent).toContain(shown);
  });

  it("onboarding ends in the main screen, and a showing meanwhile changes it unseen", async () => {
    await mount({ is_onboarded: () => false });
    await show();
    expect(view.container.textContent).toContain("onboarding");
    await click("onboarding onDone");
    expect(players.mounts).toHaveLength(1);
    expect(bridge.callsOf("get_session_stats")).toHaveLength(2);
  });

  it("the main screen holds the player and the My Soul button with its tooltip", async () => {
    await mount();
    const soul = screen.getByRole("button", { name: "My Soul" });
    expect(soul.className).toBe("pelune-gear-btn pelune-tip");
    expect(soul.getAttribute("data-tooltip")).toBe("My Soul");
    expect(players.latest).toMatchObject({
      completedSessions: 3,
      isFirstOpenToday: false,
      snapshot: { score: 55 },
    });
    expect(players.latest!.sessionId).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
  });
});

describe("a showing of the panel", () => {
  it("claims the first open, returns to main and mounts a fresh player with a new id", async () => {
    const claims = [true, false];
    await mount({ claim_first_open_today: () => claims.shift() });
    await click("My Soul");
    expect(view.container.textContent).toContain("soul");
    const before = players.mounts[0].sessionId;

    await show();
    expect(bridge.callsOf("claim_first_open_today")).toHaveLength(1);
    expect(players.mounts).toHaveLength(2);
    expect(players.latest).toMatchObject({ isFirstOpenToday: true });
    expect(players.latest!.sessionId).not.toBe(before);

    await show();
    expect(players.mounts).toHaveLength(3);
    expect(players.latest).toMatchObject({ isFirstOpenToday: false });
  });

  it("two quick showings replace the player twice; the second claim answers false", async () => {
    const claims = [true, false];
    await mount({ claim_first_open_today: () => claims.shift() });
    await show();
    await show();
    // A statistics fetch per key: the mount's, then one for each of the two new keys.
    expect(bridge.callsOf("get_session_stats")).toHaveLength(3);
    expect(players.latest).toMatchObject({ isFirstOpenToday: false });
    expect(new Set(players.mounts.map((p) => p.sessionId)).size).toBe(players.mounts.length);
  });

  it("a failed claim counts as not the first open and still starts a fresh player", async () => {
    await mount({ claim_first_open_today: () => Promise.reject("no config") });
    await show();
    expect(players.mounts).toHaveLength(2);
    expect(players.latest).toMatchObject({ isFirstOpenToday: false });
  });

  it.each([
    ["held back until the subscription's reply", true],
    ["sent after the subscription", false],
  ])("reaches the page when %s", async (_what, atReply) => {
    await mount(
      { claim_first_open_today: () => true },
      // The native view delivers a showing it held back right after answering the subscription.
      // (The mock's first subscription id is 1.)
      atReply
        ? { "event.listen": () => (setTimeout(() => bridge.emit("panel_did_show")), 1) }
        : undefined,
    );
    if (!atReply) await show();
    await act(async () => new Promise((r) => setTimeout(r, 5)));
    await settle();
    expect(bridge.callsOf("claim_first_open_today")).toHaveLength(1);
    expect(players.latest).toMatchObject({ isFirstOpenToday: true });
  });

  it("before the subscription is made changes nothing", async () => {
    let release: (id: number) => void = () => {};
    await mount({}, { "event.listen": () => new Promise<number>((r) => (release = r)) });
    expect(bridge.emit("panel_did_show")).toBe(false);
    await act(async () => release(1));
    await settle();
    expect(bridge.callsOf("claim_first_open_today")).toHaveLength(0);
    expect(players.mounts).toHaveLength(1);
  });
});

describe("completion and the screens after it", () => {
  it.each([
    ["no practice counted yet", "first", { completed: 0, total: 0 }],
    ["practices counted", "mood", { completed: 7, total: 9 }],
  ])(
    "with %s leads to the %s screen, logging session_completed first",
    async (_w, shown, stats) => {
      await mount({ get_session_stats: () => stats });
      await click("player completes");
      expect(bridge.callsOf("log_event").map((c) => c.args)).toEqual([
        { eventType: "session_completed", meta: {} },
      ]);
      expect(view.container.textContent).toContain(shown);
    },
  );

  it("with every statistics call failed leads to first_session", async () => {
    await mount({ get_session_stats: () => Promise.reject("no log") });
    await click("player completes");
    expect(view.container.textContent).toContain("first");
  });

  it("a failed log_event still changes the screen", async () => {
    await mount({ log_event: () => Promise.reject("disk full") });
    await click("player completes");
    expect(view.container.textContent).toContain("mood");
  });

  it("first_session continues to mood; mood's end hides the panel and stays", async () => {
    await mount({ get_session_stats: () => ({ completed: 0, total: 0 }) });
    await click("player completes");
    await click("first onContinue");
    await click("mood onDone");
    expect(bridge.callsOf("hide_panel")).toHaveLength(1);
    expect(view.container.textContent).toContain("mood");
    await show();
    expect(players.mounts).toHaveLength(2);
  });

  it("keeps one onComplete per player key, across snapshot polls", async () => {
    await mount();
    const first = players.latest!.onComplete;
    await act(async () => {
      bridge.emit("panel_did_show");
    });
    await settle();
    const second = players.latest!.onComplete;
    expect(second).not.toBe(first);
    // A re-render without a new key keeps the callback.
    await click("My Soul");
    await click("soul onBack");
    expect(players.latest!.onComplete).toBe(second);
  });
});

describe("My Soul and the check-in", () => {
  it("back from My Soul mounts a new player with the same key's session id and first-open flag", async () => {
    await mount({ claim_first_open_today: () => true });
    await show();
    const { sessionId } = players.latest!;
    await click("My Soul");
    expect(screen.queryByRole("button", { name: "player completes" })).toBeNull();
    await click("soul onBack");
    expect(players.mounts).toHaveLength(3);
    expect(players.latest).toMatchObject({ sessionId, isFirstOpenToday: true });
    // The same key: no new statistics fetch.
    expect(bridge.callsOf("get_session_stats")).toHaveLength(2);
  });

  it("the check-in opens from My Soul and returns to it", async () => {
    await mount();
    await click("My Soul");
    await click("soul onOpenPss4");
    expect(view.container.textContent).toContain("pss4");
    await click("pss4 onDone");
    expect(view.container.textContent).toContain("soul");
  });
});

describe("the panel_did_show subscription", () => {
  it("is made on mount and cancelled on unmount", async () => {
    await mount();
    expect([...bridge.subscriptions.values()]).toEqual(["panel_did_show"]);
    view.unmount();
    expect(bridge.subscriptions.size).toBe(0);
  });

  it("is cancelled also when it completes only after the unmount", async () => {
    let release: (id: number) => void = () => {};
    await mount({}, { "event.listen": () => new Promise<number>((r) => (release = r)) });
    view.unmount();
    expect(bridge.callsOf("event.unlisten")).toEqual([]);
    await act(async () => release(1));
    await settle();
    expect(bridge.callsOf("event.unlisten").map((c) => c.args)).toEqual([
      { event: "panel_did_show", id: 1 },
    ]);
    expect(bridge.subscriptions.size).toBe(0);
  });
});
