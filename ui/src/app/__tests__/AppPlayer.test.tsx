// The root with the real player: leaving a practice for "My Soul" ends it without a record.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { PageClockContext } from "../../pageClock";
import { installFakeCanvas } from "../../testing/fakeCanvas";
import { installMockBridge } from "../../testing/mockBridge";
import { SteppedClock } from "../../testing/steppedClock";
import App from "../App";

// The scene has its own tests; here it would only slow thousands of frames down.
vi.mock("../../player/sceneStep", () => ({ sceneStep: () => {} }));

vi.mock("../../screens/soul/SoulScreen", () => ({ SoulScreen: () => <div>soul</div> }));

const canvas = installFakeCanvas();
afterEach(() => canvas.clear());

it("leaving a running practice through My Soul clears the session flag and records nothing", async () => {
  const clock = new SteppedClock();
  const bridge = installMockBridge({
    invoke: {
      is_onboarded: () => true,
      get_session_stats: () => ({ completed: 2, total: 2 }),
      set_session_active: () => null,
      record_session: () => null,
    },
  });
  const view = render(
    <PageClockContext.Provider value={clock}>
      <App />
    </PageClockContext.Provider>,
  );
  await act(async () => {});
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Begin" })));
  // Begin, the intro, and ten seconds of practice.
  for (let i = 0; i < 60 * 14.3; i++) act(() => clock.frame());

  await act(async () => fireEvent.click(screen.getByRole("button", { name: "My Soul" })));
  expect(view.container.textContent).toBe("soul");
  expect(bridge.callsOf("set_session_active").map((c) => c.args)).toEqual([
    { active: true },
    { active: false },
  ]);
  for (let i = 0; i < 60 * 80; i++) act(() => clock.frame());
  expect(bridge.callsOf("record_session")).toEqual([]);
  expect(clock.pendingFrames + clock.pendingTimers).toBe(1); // the snapshot polling alone
  view.unmount();
  bridge.uninstall();
});
