// Mounting the player against the recording mock bridge, a stepped page clock and a fake canvas.
import { act, fireEvent, render, type RenderResult } from "@testing-library/react";
import { PageClockContext } from "../../pageClock";
import { installFakeCanvas, type FakeCanvas } from "../../testing/fakeCanvas";
import { installMockBridge, type MockBridge } from "../../testing/mockBridge";
import { SteppedClock } from "../../testing/steppedClock";
import SessionPlayer, { type SessionPlayerProps } from "../SessionPlayer";

export interface Mounted {
  clock: SteppedClock;
  bridge: MockBridge;
  canvas: FakeCanvas;
  view: RenderResult;
  onComplete: ReturnType<typeof import("vitest").vi.fn>;
  /** Page seconds at steady fps, each frame inside act. */
  run(seconds: number, fps?: number): Promise<void>;
  /** Frames until cond holds (at most `limit` page seconds); resolves with the page seconds run. */
  runUntil(cond: () => boolean, fps?: number, limit?: number): Promise<number>;
  click(el: Element): Promise<void>;
  records(): Record<string, unknown>[];
  cleanup(): void;
}

export async function mountPlayer(
  vi: typeof import("vitest").vi,
  props: Partial<SessionPlayerProps> = {},
): Promise<Mounted> {
  const clock = new SteppedClock();
  const bridge = installMockBridge({
    invoke: {
      record_session: () => null,
      set_session_active: () => null,
      hide_panel: () => null,
    },
  });
  const canvas = installFakeCanvas();
  const onComplete = vi.fn();
  let view!: RenderResult;
  await act(async () => {
    view = render(
      <PageClockContext.Provider value={clock}>
        <SessionPlayer
          sessionId="5f0c1e3a-0000-4000-8000-000000000001"
          onComplete={onComplete}
          snapshot={null}
          completedSessions={0}
          isFirstOpenToday={false}
          {...props}
        />
      </PageClockContext.Provider>,
    );
  });
  const m: Mounted = {
    clock,
    bridge,
    canvas,
    view,
    onComplete,
    async run(seconds, fps = 60) {
      const frames = Math.round(seconds * fps);
      for (let i = 0; i < frames; i++) act(() => clock.frame(1000 / fps));
    },
    async runUntil(cond, fps = 60, limit = 300) {
      let frames = 0;
      while (!cond()) {
        if (frames / fps > limit) throw new Error("condition never met");
        act(() => clock.frame(1000 / fps));
        frames++;
      }
      return frames / fps;
    },
    async click(el) {
      await act(async () => {
        fireEvent.click(el);
      });
    },
    records: () => bridge.callsOf("record_session").map((c) => c.args),
    cleanup() {
      view.unmount();
      canvas.uninstall();
      bridge.uninstall();
    },
  };
  return m;
}

export const button = (m: Mounted, name: string | RegExp) => m.view.getByRole("button", { name });
