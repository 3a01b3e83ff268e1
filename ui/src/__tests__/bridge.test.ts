import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getVersion, invoke, listen, openUrl, read } from "../bridge";
import { installMockBridge, type MockBridge } from "../testing/mockBridge";

let bridge: MockBridge;

beforeEach(() => {
  bridge = installMockBridge({
    invoke: {
      get_session_stats: () => ({ completed: 3, total: 5 }),
      submit_pss4: (args) => {
        if ((args.answers as number[]).length !== 4) throw "PSS-4 requires exactly 4 answers";
        return 7;
      },
      mark_onboarded: () => Promise.reject(new Error("Could not resolve config directory")),
    },
  });
});

afterEach(() => bridge.uninstall());

// A settled promise's outcome, so "never settles" fails the test instead of hanging it.
async function outcome(p: Promise<unknown>) {
  const pending = Symbol("pending");
  const settled = await Promise.race([
    p.then(
      (value) => ({ ok: true, value }),
      (error) => ({ ok: false, error }),
    ),
    new Promise((r) => setTimeout(() => r(pending), 50)),
  ]);
  if (settled === pending) throw new Error("the call never settled");
  return settled as { ok: boolean; value?: unknown; error?: unknown };
}

describe("invoke", () => {
  it("sends the command with its arguments and resolves with the answer", async () => {
    expect(await invoke("get_session_stats")).toEqual({ completed: 3, total: 5 });
    expect(await invoke("submit_pss4", { answers: [1, 2, 3, 4] })).toBe(7);
    expect(bridge.calls).toEqual([
      { kind: "invoke", name: "get_session_stats", args: {} },
      { kind: "invoke", name: "submit_pss4", args: { answers: [1, 2, 3, 4] } },
    ]);
  });

  it.each([
    ["a body's error text", "submit_pss4", { answers: [1] }, "PSS-4 requires exactly 4 answers"],
    ["an Error's message", "mark_onboarded", {}, "Could not resolve config directory"],
    ["the refusal of an unknown name", "Hide_panel", {}, "invoke Hide_panel not allowed"],
  ])("rejects with %s as a string", async (_what, name, args, text) => {
    expect(await outcome(invoke(name, args))).toEqual({ ok: false, error: text });
  });
});

describe("every call settles", () => {
  const calls: [string, () => Promise<unknown>][] = [
    ["invoke", () => invoke("is_onboarded")],
    ["listen", () => listen("panel_did_show", () => {})],
    ["getVersion", () => getVersion()],
    ["openUrl", () => openUrl("https://example.com")],
  ];

  it.each(calls)("%s rejects without the native hook", async (_name, call) => {
    bridge.uninstall();
    const result = await outcome(call());
    expect(result.ok).toBe(false);
    expect(typeof result.error).toBe("string");
  });

  it.each(calls)("%s rejects when the message cannot be sent", async (_name, call) => {
    window.webkit!.messageHandlers!.pelune!.postMessage = () => {
      throw new DOMException("could not be cloned", "DataCloneError");
    };
    expect(await outcome(call())).toEqual({ ok: false, error: "could not be cloned" });
  });

  it.each(calls)("%s rejects when the handler gives no reply", async (_name, call) => {
    window.webkit!.messageHandlers!.pelune!.postMessage = () => undefined;
    expect((await outcome(call())).ok).toBe(false);
  });

  it("a refused shell request rejects", async () => {
    bridge.uninstall();
    bridge = installMockBridge({ refuse: ["opener.open_url"] });
    expect(await outcome(openUrl("file:///etc/passwd"))).toEqual({
      ok: false,
      error: "shell opener.open_url not allowed",
    });
  });
});

describe("read", () => {
  const cases: [
    string,
    () => Promise<Response>,
    { ok: boolean; value?: unknown; error?: unknown },
  ][] = [
    ["an answer", async () => Response.json({ score: 40 }), { ok: true, value: { score: 40 } }],
    [
      "a refusal with its text",
      async () => new Response("not readable: x", { status: 500 }),
      { ok: false, error: "not readable: x" },
    ],
    [
      "a failure without a text",
      async () => new Response("", { status: 404 }),
      { ok: false, error: "get_situational_snapshot: 404" },
    ],
    [
      "a load that failed",
      () => Promise.reject(new TypeError("Load failed")),
      { ok: false, error: "Load failed" },
    ],
  ];
  it.each(cases)("fetches the command from the page's scheme: %s", async (_, respond, expected) => {
    const fetch = vi.spyOn(window, "fetch").mockImplementation(respond);
    try {
      expect(await outcome(read("get_situational_snapshot"))).toEqual(expected);
      expect(fetch.mock.calls.map((c) => c[0])).toEqual(["/.read/get_situational_snapshot"]);
      expect(bridge.calls).toEqual([]); // no script message
    } finally {
      fetch.mockRestore();
    }
  });
});

describe("shell requests", () => {
  it("getVersion asks the application version", async () => {
    expect(await getVersion()).toBe(__PELUNE_VERSION__);
    expect(bridge.calls).toEqual([{ kind: "shell", name: "app.version", args: {} }]);
  });

  it("openUrl hands the address to the opener and resolves with nothing", async () => {
    expect(await openUrl("mailto:hello@pelune.app")).toBeUndefined();
    expect(bridge.calls).toEqual([
      { kind: "shell", name: "opener.open_url", args: { url: "mailto:hello@pelune.app" } },
    ]);
  });
});

describe("events", () => {
  it("dispatch reaches every listener of that event, once per event, and no other", async () => {
    const shown = vi.fn();
    const alsoShown = vi.fn();
    const other = vi.fn();
    await listen("panel_did_show", shown);
    await listen("panel_did_show", alsoShown);
    await listen("something_else", other);

    expect(bridge.emit("panel_did_show", null)).toBe(true);
    expect(bridge.emit("panel_did_show", { n: 2 })).toBe(true);

    expect(shown.mock.calls.map(([e]) => e.payload)).toEqual([null, { n: 2 }]);
    expect(shown.mock.calls[0][0]).toMatchObject({ event: "panel_did_show", id: 1 });
    expect(alsoShown).toHaveBeenCalledTimes(2);
    expect(other).not.toHaveBeenCalled();
    expect(bridge.callsOf("event.listen").map((c) => c.args)).toEqual([
      { event: "panel_did_show" },
      { event: "panel_did_show" },
      { event: "something_else" },
    ]);
  });

  it("unlisten stops the handler at once and ends the native subscription once", async () => {
    const shown = vi.fn();
    const kept = vi.fn();
    const unlisten = await listen("panel_did_show", shown);
    await listen("panel_did_show", kept);

    unlisten();
    unlisten();
    window.__PELUNE_DISPATCH__!("panel_did_show", null);

    expect(shown).not.toHaveBeenCalled();
    expect(kept).toHaveBeenCalledTimes(1);
    expect(bridge.callsOf("event.unlisten").map((c) => c.args)).toEqual([
      { event: "panel_did_show", id: 1 },
    ]);
    await Promise.resolve();
    expect([...bridge.subscriptions.keys()]).toEqual([2]);
  });

  it("a handler that throws or unsubscribes a later one does not break delivery", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const later = vi.fn();
    await listen("panel_did_show", () => {
      throw new Error("boom");
    });
    let unlistenLater: () => void = () => {};
    await listen("panel_did_show", () => unlistenLater());
    const last = vi.fn();
    unlistenLater = await listen("panel_did_show", later);
    await listen("panel_did_show", last);

    window.__PELUNE_DISPATCH__!("panel_did_show", null);

    expect(later).not.toHaveBeenCalled();
    expect(last).toHaveBeenCalledTimes(1);
    expect(errors).toHaveBeenCalledTimes(1);
    errors.mockRestore();
  });

  it("an event sent right after the subscription's answer reaches the new listener once", async () => {
    // The native side sends the events it held for a subscription just after answering it: in
    // the web view they can run before the answer's continuation has stored the listener.
    const native = window.webkit!.messageHandlers!.pelune!;
    const answer = native.postMessage.bind(native);
    native.postMessage = (message) => {
      const reply = answer(message);
      if (message.name === "event.listen") {
        queueMicrotask(() => window.__PELUNE_DISPATCH__!("panel_did_show", { held: true }));
      }
      return reply;
    };
    const shown = vi.fn();
    const other = vi.fn();
    await listen("something_else", other);
    await listen("panel_did_show", shown);
    window.__PELUNE_DISPATCH__!("panel_did_show", { held: false });

    expect(shown.mock.calls.map(([e]) => e.payload)).toEqual([{ held: true }, { held: false }]);
    expect(other).not.toHaveBeenCalled();
  });

  it("a refused subscription rejects and registers nothing", async () => {
    bridge.uninstall();
    bridge = installMockBridge({ refuse: ["event.listen"] });
    const handler = vi.fn();
    expect((await outcome(listen("panel_did_show", handler))).ok).toBe(false);
    window.__PELUNE_DISPATCH__!("panel_did_show", null);
    expect(handler).not.toHaveBeenCalled();
  });

  it("a listen answered without a numeric id rejects", async () => {
    window.webkit!.messageHandlers!.pelune!.postMessage = () => Promise.resolve("7");
    expect((await outcome(listen("panel_did_show", () => {}))).ok).toBe(false);
  });
});
