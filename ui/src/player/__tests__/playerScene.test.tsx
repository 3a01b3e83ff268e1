// The particle scene inside the player's frames: moved unless paused, painted every frame.
import { act, fireEvent } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { button, type Mounted, mountPlayer } from "./playerHarness";

let m: Mounted | undefined;
afterEach(() => {
  m?.cleanup();
  m = undefined;
});

/** What one frame painted: the particles' discs, the stream lines' points and the leaf's place. */
function oneFrame(p: Mounted) {
  p.canvas.clear();
  p.canvas.recordCalls = true;
  act(() => p.clock.frame(1000 / 60));
  p.canvas.recordCalls = false;
  const calls = p.canvas.calls;
  return {
    // The river shrinks the particles below 3 px, the round dots' radius; the corners are 16.
    discs: calls
      .filter((c) => c.name === "arc" && (c.args[2] as number) < 3 && c.args[0] !== 0)
      .map((c) => c.args),
    lines: calls.filter((c) => c.name === "lineTo").map((c) => c.args),
    leaf: calls.filter((c) => c.name === "translate").map((c) => c.args),
  };
}

describe("the scene in the player", () => {
  it(
    "Let It Drift paused on its third prompt: the particles stand still, the stream and the leaf go on",
    { timeout: 60_000 },
    async () => {
      m = await mountPlayer(vi, { completedSessions: 1000 });
      await m.click(button(m, "Try a different one"));
      await act(async () => {
        // The practice picked at mount may be this one too: take the picker's row.
        const rows = [...m!.view.container.querySelectorAll(".picker-row")];
        fireEvent.click(rows.find((r) => r.textContent?.includes("Let It Drift"))!);
      });
      await m.click(button(m, "Begin"));
      // Prompts of 6 and 7 s, then 4 s into the third.
      await m.run(1.3 + 3 + 6 + 7 + 4, 20);
      const moving = [oneFrame(m), oneFrame(m)];
      expect(moving[1].discs).not.toEqual(moving[0].discs);

      await m.click(m.view.container.querySelector("canvas")!);
      const first = oneFrame(m);
      const later = oneFrame(m);
      expect(first.discs).toHaveLength(70);
      expect(later.discs).toEqual(first.discs);
      expect(later.lines).not.toEqual(first.lines);
      expect(later.leaf[0][0] as number).toBeGreaterThan(first.leaf[0][0] as number);
    },
  );
});
