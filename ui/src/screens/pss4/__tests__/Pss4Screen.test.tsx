import { afterEach, describe, expect, it, vi } from "vitest";
import { Pss4Screen } from "../Pss4Screen";
import { pss4Band, pss4Score, PSS4_QUESTIONS } from "../pss4";
import {
  installMockBridge,
  type MockBridge,
  type MockBridgeOptions,
} from "../../../testing/mockBridge";
import { cleanupScreens, flush, renderScreen, type Rendered } from "../../../testing/renderScreen";

let bridge: MockBridge;
let screen: Rendered;

afterEach(async () => {
  await cleanupScreens();
  bridge?.uninstall();
});

describe("pss4Band", () => {
  it.each([
    [0, "Calm", 250],
    [4, "Calm", 250],
    [5, "Normal", 265],
    [8, "Normal", 265],
    [9, "Dense", 335],
    [12, "Dense", 335],
    [13, "Heavy", 20],
    [16, "Heavy", 20],
  ])("score %i is %s (hue %i)", (score, label, hue) => {
    expect(pss4Band(score)).toMatchObject({ label, hue });
  });
});

describe("pss4Score", () => {
  it.each([
    [[0, 0, 0, 0], 8],
    [[0, 4, 4, 0], 0],
    [[4, 0, 0, 4], 16],
    [[2, 1, 3, 4], 10],
    [[9, 9, 9, 9], 8],
  ])("answers %j score %i, questions 2 and 3 reversed", (answers, score) => {
    expect(pss4Score(answers)).toBe(score);
  });
});

const onDone = vi.fn();

async function mount(invoke: MockBridgeOptions["invoke"]) {
  onDone.mockReset();
  bridge = installMockBridge({ invoke });
  screen = await renderScreen(<Pss4Screen onDone={onDone} />);
}

const answer = (text: string) => screen.click(text);

function resultTexts() {
  return {
    score: screen.get(".pss4-score-num").textContent,
    band: screen.get(".pss4-band").textContent,
    message: screen.get(".pss4-band-msg").textContent,
    color: screen.get(".pss4-score-num").style.color,
  };
}

describe("Pss4Screen", () => {
  it("asks the four questions in order, sends the raw answers once and shows the band", async () => {
    await mount({ submit_pss4: () => 8 });
    const seen: string[] = [];
    for (const text of ["Never", "Never", "Never", "Never"]) {
      seen.push(
        `${screen.get(".pss4-eyebrow").textContent}|${screen.get(".pss4-question").textContent}`,
      );
      await answer(text);
    }
    expect(seen).toEqual(PSS4_QUESTIONS.map((q, i) => `Weekly check-in · ${i + 1} of 4|${q}`));
    expect(bridge.callsOf("submit_pss4").map((c) => c.args)).toEqual([{ answers: [0, 0, 0, 0] }]);
    expect(resultTexts()).toEqual({
      score: "8",
      band: "Normal",
      message: "A typical week.",
      color: "rgb(171, 133, 224)",
    });
    expect(screen.get(".pss4-eyebrow").textContent).toBe("Your check-in");
    expect(screen.all(".pss4-back")).toEqual([]);
    expect(screen.get(".pss4-result-note").textContent).toBe(
      "Take this every once in a while to see how you feel over time. Your scores stay on this computer.",
    );
    await answer("See history");
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("keeps one content element across the questions", async () => {
    await mount({});
    const content = screen.get(".pss4-content");
    await answer("Sometimes");
    await answer("Very often");
    await answer("Almost never");
    expect(screen.get(".pss4-content")).toBe(content);
  });

  it("answers the native score, not its own, when the submit succeeds", async () => {
    await mount({ submit_pss4: () => 13 });
    for (const text of ["Never", "Never", "Never", "Never"]) await answer(text);
    expect(resultTexts()).toMatchObject({ score: "13", band: "Heavy" });
  });

  it("shows the score of the held answers when the submit fails", async () => {
    await mount({
      submit_pss4: () => {
        throw "Could not resolve config directory";
      },
    });
    for (const text of ["Very often", "Never", "Never", "Very often"]) await answer(text);
    expect(bridge.callsOf("submit_pss4").map((c) => c.args)).toEqual([{ answers: [4, 0, 0, 4] }]);
    expect(resultTexts()).toEqual({
      score: "16",
      band: "Heavy",
      message: "A lot is sitting on you right now.",
      color: "rgb(224, 163, 133)",
    });
  });

  it("sends one submit however often the fourth answer is pressed, and disables everything meanwhile", async () => {
    let release: (score: number) => void = () => {};
    await mount({ submit_pss4: () => new Promise<number>((r) => (release = r)) });
    for (const text of ["Never", "Never", "Never"]) await answer(text);
    const fourth = screen.button("Fairly often");
    await answer("Fairly often");
    fourth.click();
    screen.button("Never").click();
    await flush();
    expect(bridge.callsOf("submit_pss4")).toHaveLength(1);
    const controls = [
      ...screen.all(".pss4-option"),
      screen.get(".pss4-back"),
      screen.get(".pss4-skip"),
    ];
    expect(controls.every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
    screen.get(".pss4-back").click();
    expect(onDone).not.toHaveBeenCalled();
    release(11);
    await flush();
    expect(resultTexts()).toMatchObject({ score: "11", band: "Dense" });
  });

  it("back after two answers leaves at once and sends nothing", async () => {
    await mount({ submit_pss4: () => 0, dismiss_pss4: () => null });
    await answer("Never");
    await answer("Sometimes");
    await screen.click(screen.get(".pss4-back"));
    expect(onDone).toHaveBeenCalledTimes(1);
    expect(bridge.calls).toEqual([]);
  });

  it.each([
    ["succeeds", () => null],
    [
      "fails",
      () => {
        throw "Could not resolve events path";
      },
    ],
  ])("Skip this week leaves after dismiss_pss4, whether it %s", async (_what, dismiss) => {
    await mount({ dismiss_pss4: dismiss });
    await answer("Never");
    await answer("Skip this week");
    expect(bridge.callsOf("dismiss_pss4")).toHaveLength(1);
    expect(bridge.callsOf("submit_pss4")).toEqual([]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("an answer that arrives after the screen has left changes nothing", async () => {
    let release: () => void = () => {};
    await mount({ dismiss_pss4: () => new Promise<null>((r) => (release = () => r(null))) });
    await answer("Skip this week");
    await screen.unmount();
    release();
    await flush();
    expect(onDone).not.toHaveBeenCalled();
  });
});
