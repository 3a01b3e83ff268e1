import { afterEach, describe, expect, it, vi } from "vitest";
import { SoulScreen } from "../SoulScreen";
import { CONTACT_URL } from "../contact";
import { snapshotOf } from "../../../testing/snapshotFixture";
import { orbPalette } from "../../../player/orb";
import {
  installMockBridge,
  type MockBridge,
  type MockBridgeOptions,
} from "../../../testing/mockBridge";
import { cleanupScreens, flush, renderScreen, type Rendered } from "../../../testing/renderScreen";

let bridge: MockBridge;
let screen: Rendered;
const onBack = vi.fn();
const onOpenPss4 = vi.fn();

afterEach(async () => {
  await cleanupScreens();
  bridge.uninstall();
  onBack.mockReset();
  onOpenPss4.mockReset();
});

const snapshot = snapshotOf;

async function mount(options: MockBridgeOptions) {
  bridge = installMockBridge(options);
  screen = await renderScreen(<SoulScreen onBack={onBack} onOpenPss4={onOpenPss4} />);
  await flush();
}

function answers(n: number, extra: MockBridgeOptions["invoke"] = {}): MockBridgeOptions {
  return {
    invoke: {
      get_situational_snapshot: () => snapshot(100, "calm"),
      get_session_stats: () => ({ completed: n, total: n }),
      analytics_consent_status: () => null,
      pss4_history: () => [],
      ...extra,
    },
  };
}

const text = (selector: string) => screen.all(selector).map((e) => e.textContent);

describe("SoulScreen progress card and rings", () => {
  it.each([
    [0, "Level Spark", "5 to Glow", "0%", [], 0, "30"],
    [4, "Level Spark", "1 to Glow", "5%", [], 0, "30"],
    [5, "Level Glow", "10 to Shine", "6.25%", ["Glow"], 1, "335"],
    [79, "Level Radiance", "1 to Brilliance", "98.75%", ["Glow", "Shine", "Radiance"], 3, "230"],
    [
      80,
      "Level Brilliance",
      undefined,
      "100%",
      ["Glow", "Shine", "Radiance", "Brilliance"],
      4,
      "210",
    ],
    [
      200,
      "Level Brilliance",
      undefined,
      "100%",
      ["Glow", "Shine", "Radiance", "Brilliance"],
      4,
      "210",
    ],
  ])(
    "n = %i: %s, %s, fill %s, reached %j, %i rings, hue %s",
    async (n, level, to, fill, reached, rings, hue) => {
      await mount(answers(n));
      expect(screen.get(".soul-tier-name").textContent).toBe(level);
      expect(text(".soul-tier-sub")).toEqual(to === undefined ? [] : [to]);
      expect(screen.get(".soul-sessions-num").textContent).toBe(String(n));
      expect(screen.get(".soul-tier-track-fill").style.width).toBe(fill);
      const markers = screen.all(".soul-tier-marker");
      expect(markers.map((m) => [m.title, m.style.left, m.textContent])).toEqual([
        ["Glow · 5 sessions", "6.25%", "5"],
        ["Shine · 15 sessions", "18.75%", "15"],
        ["Radiance · 40 sessions", "50%", "40"],
        ["Brilliance · 80 sessions", "100%", "80"],
      ]);
      expect(
        markers.filter((m) => m.classList.contains("is-reached")).map((m) => m.title.split(" ")[0]),
      ).toEqual(reached);
      expect(screen.all(".soul-ring")).toHaveLength(rings);
      expect(screen.get(".soul-content").style.getPropertyValue("--tier-hue")).toBe(hue);
    },
  );

  it("the rings alternate in front of and behind the planet, each smaller and fainter inside", async () => {
    await mount(answers(80));
    expect(
      screen
        .all(".soul-ring")
        .map((r) => [
          r.style.width,
          r.style.height,
          r.style.zIndex,
          r.style.transform,
          r.style.border,
        ]),
    ).toEqual(
      [
        [
          "200px",
          "28px",
          "3",
          "translate(-50%,-50%) rotateX(72deg) rotate(-18deg) translateY(-2px)",
          "1.5px solid hsla(210, 70%, 65%, 0.55)",
        ],
        [
          "218px",
          "32px",
          "1",
          "translate(-50%,-50%) rotateX(72deg) rotate(-18deg)",
          "1.5px solid hsla(210, 70%, 60%, 0.47)",
        ],
        [
          "236px",
          "36px",
          "3",
          "translate(-50%,-50%) rotateX(72deg) rotate(-18deg) translateY(-2px)",
          "1.5px solid hsla(210, 70%, 55%, 0.39)",
        ],
        [
          "254px",
          "40px",
          "1",
          "translate(-50%,-50%) rotateX(72deg) rotate(-18deg)",
          "1.5px solid hsla(210, 70%, 50%, 0.31)",
        ],
      ].map(([w, h, z, t, b]) => [w, h, z, t, normalized("border", b)]),
    );
  });
});

// jsdom writes colours back in its own form; compare in that form.
function normalized(property: "background" | "border", value: string) {
  const probe = document.createElement("div");
  probe.style[property] = value;
  return probe.style[property];
}

function planetOf(score: number) {
  const p = orbPalette(score);
  return normalized(
    "background",
    `radial-gradient(circle at 35% 30%, ${p.highlight} 0%, ${p.mid} 45%, ${p.edge} 100%)`,
  );
}

describe("SoulScreen reads", () => {
  it("shows the score-100 planet, Calm, Spark and no version while every read fails", async () => {
    await mount({ invoke: {}, refuse: ["app.version"] });
    expect(screen.get(".soul-planet").style.background).toBe(planetOf(100));
    expect(screen.get(".soul-stress").textContent).toBe("Today: Calm");
    expect(screen.get(".soul-tier-name").textContent).toBe("Level Spark");
    expect(text(".soul-tier-sub")).toEqual(["5 to Glow"]);
    expect(screen.all(".soul-version")).toEqual([]);
    expect(screen.get("input[type=checkbox]")).toHaveProperty("checked", false);
    expect(screen.get(".soul-card-toggle .soul-cta-blurb").textContent).toBe(
      "Helps shape what to improve next. Stress scores, breath patterns, and anything that identifies you stay on your computer.",
    );
    expect(text(".soul-card-cta .soul-cta-blurb")[0]).toBe(
      "Take the 1-minute test. Your scores stay with you.",
    );
    expect(screen.all(".soul-spark")).toEqual([]);
    expect(screen.all(".soul-card-cta .soul-cta-btn")[0].textContent).toBe("Begin");
  });

  it.each([
    ["dense", 30, "Today: Dense"],
    ["heavy", 10, "Today: Heavy"],
    ["stormy", 50, "Today: stormy"],
  ])(
    "a snapshot labelled %s (score %i) reads %s, the planet in that score's palette",
    async (label, score, shown) => {
      await mount(answers(0, { get_situational_snapshot: () => snapshot(score, label) }));
      expect(screen.get(".soul-stress").textContent).toBe(shown);
      expect(screen.get(".soul-planet").style.background).toBe(planetOf(score));
      expect(planetOf(score)).not.toBe(planetOf(100));
    },
  );

  it("shows the version line of the running build", async () => {
    await mount({ ...answers(0), version: "2.7.1" });
    expect(screen.get(".soul-footer").textContent).toBe(
      "Pelune runs entirely on your computer. No accounts, no profiles. Analytics are anonymous, optional, and only sent if you choose. Breathe easy.Version 2.7.1",
    );
  });

  it.each([
    [[{ date: "2026-03-01", score: 7 }], "1 check-in so far. Lower is calmer.", 1],
    [
      [
        { date: "2026-03-01", score: 3 },
        { date: "2026-03-08", score: 12 },
      ],
      "2 check-ins so far. Lower is calmer.",
      1,
    ],
    [
      [
        { date: "2026-03-01", score: 40 },
        { date: "2026-03-08", score: 200 },
      ],
      "2 check-ins so far. Lower is calmer.",
      0,
    ],
  ])("history %j: %s, chart drawn %i times, Take again", async (history, blurb, charts) => {
    await mount(answers(0, { pss4_history: () => history }));
    expect(text(".soul-card-cta .soul-cta-blurb")[0]).toBe(blurb);
    expect(screen.all(".soul-spark")).toHaveLength(charts);
    await screen.click("Take again");
    expect(onOpenPss4).toHaveBeenCalledTimes(1);
  });

  it("the back arrow leaves; Open asks the opener for the contact page, and a refusal shows nothing", async () => {
    await mount({ ...answers(0), refuse: ["opener.open_url"] });
    await screen.click("Open");
    expect(bridge.callsOf("opener.open_url").map((c) => c.args)).toEqual([{ url: CONTACT_URL }]);
    expect(CONTACT_URL).toMatch(/^https:\/\/[^/]+\/talk$/);
    await screen.click(screen.get(".soul-close"));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});

describe("SoulScreen analytics switch", () => {
  interface Held {
    granted: boolean;
    settle(ok: boolean): void;
  }

  async function mountSwitch(status: boolean | null) {
    const sets: Held[] = [];
    await mount(
      answers(0, {
        analytics_consent_status: () => status,
        set_analytics_consent: (args) =>
          new Promise((resolve, reject) =>
            sets.push({
              granted: args.granted as boolean,
              settle: (ok) => (ok ? resolve(null) : reject("Could not resolve config directory")),
            }),
          ),
      }),
    );
    return sets;
  }

  const box = () => screen.get("input[type=checkbox]") as HTMLInputElement;
  const toggle = () => screen.click(box());
  const settle = async (held: Held, ok: boolean) => {
    held.settle(ok);
    await flush();
  };

  it("shows the stored consent; never chosen is off", async () => {
    await mountSwitch(true);
    expect(box().checked).toBe(true);
    expect(box().getAttribute("aria-label")).toBe("Toggle anonymous analytics");
    await cleanupScreens();
    bridge.uninstall();
    await mountSwitch(null);
    expect(box().checked).toBe(false);
  });

  it("moves at once, keeps a stored change and goes back after one failed set", async () => {
    const sets = await mountSwitch(null);
    await toggle();
    expect(box().checked).toBe(true);
    await settle(sets[0], false);
    expect(box().checked).toBe(false);

    await toggle();
    await settle(sets[1], true);
    expect(box().checked).toBe(true);
    expect(sets.map((s) => s.granted)).toEqual([true, true]);
  });

  it.each([
    // status, the outcomes of the two sets (off then on, or on then off), the stored end value
    [true, [false, false], true],
    [false, [false, false], false],
    [false, [true, false], true],
    [true, [false, true], true],
    [false, [false, true], false],
  ])(
    "status %s, two quick changes answered %j: the switch ends on the stored value %s",
    async (status, outcomes, stored) => {
      const sets = await mountSwitch(status);
      await toggle();
      await toggle();
      expect(box().checked).toBe(status);
      expect(sets.map((s) => s.granted)).toEqual([!status, status]);
      await settle(sets[0], outcomes[0]);
      await settle(sets[1], outcomes[1]);
      expect(box().checked).toBe(stored);
    },
  );
});
