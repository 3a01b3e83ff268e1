import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import App from "../App";
import { installMockBridge, type MockBridge } from "../../testing/mockBridge";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let bridge: MockBridge;
let root: Root;

afterEach(() => bridge.uninstall());

async function mount() {
  root = createRoot(document.createElement("div"));
  await act(async () => root.render(<App />));
}

describe("App's panel_did_show subscription", () => {
  it("is made on mount and cancelled on unmount", async () => {
    bridge = installMockBridge();
    await mount();
    expect([...bridge.subscriptions.values()]).toEqual(["panel_did_show"]);
    await act(async () => root.unmount());
    expect(bridge.subscriptions.size).toBe(0);
  });

  it("is cancelled also when it completes only after the unmount", async () => {
    let release: (id: number) => void = () => {};
    bridge = installMockBridge({
      shell: { "event.listen": () => new Promise<number>((r) => (release = r)) },
    });
    await mount();
    await act(async () => root.unmount());
    expect(bridge.callsOf("event.unlisten")).toEqual([]);

    await act(async () => release(1));

    expect(bridge.callsOf("event.unlisten").map((c) => c.args)).toEqual([
      { event: "panel_did_show", id: 1 },
    ]);
    expect(bridge.subscriptions.size).toBe(0);
  });
});
