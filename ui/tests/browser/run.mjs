#!/usr/bin/env node
// Runs every browser scenario in headless chromium and writes one screenshot per shot.
//
//   node tests/browser/run.mjs [--dist DIR] [--artifacts DIR] [--only ID[,ID…]] [--jobs N]
//
// Adding scenarios: put them in tests/browser/scenarios/<area>.ts (player.ts, scene.ts,
// screens.ts; the list is in scenarios/index.ts). A scenario names its mock-bridge answers,
// renders a component (it gets a SteppedClock through PageClockContext, so nothing moves unless a
// shot steps it), and lists shots: click → prepare (in the page: clock.run(seconds), emit events)
// → hover → check → screenshot <id>-<shot>.png. A check's text, a page error or a console error
// fails the run. Look at the pictures: a check proves only what it checks.
import { mkdir, rm } from "node:fs/promises";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { UI_DIR, buildPages, launchChromium, panelPage, serve } from "./harness.mjs";

const { values: opts } = parseArgs({
  options: {
    dist: { type: "string", default: join(UI_DIR, "build/browser-dist") },
    artifacts: { type: "string", default: join(UI_DIR, "build/artifacts/browser") },
    only: { type: "string" },
    jobs: { type: "string", default: "4" },
  },
});
const dist = resolve(opts.dist);
const artifacts = resolve(opts.artifacts);

await buildPages(dist);
await rm(artifacts, { recursive: true, force: true });
await mkdir(artifacts, { recursive: true });
const server = await serve(dist);
let browser = await launchChromium();
let relaunch;
const failures = [];

async function runScenario(id) {
  // A scenario that took the browser down must not take the others with it.
  if (!browser.isConnected()) {
    relaunch ??= launchChromium().then((b) => ((browser = b), (relaunch = undefined)));
    await relaunch;
  }
  const page = await panelPage(browser);
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("response", (r) => {
    if (r.status() >= 400 && !r.url().endsWith("/favicon.ico"))
      problems.push(`${r.status()} for ${r.url()}`);
  });
  // A failed load is reported above with its address; the console's copy of it names none.
  page.on("console", (m) => {
    if (m.type() === "error" && !m.text().startsWith("Failed to load resource"))
      problems.push(`console error: ${m.text()}`);
  });
  await page.goto(`${server.url}/index.html?scenario=${encodeURIComponent(id)}`);
  await page.waitForFunction(() => window.__pelune_test);
  await page.evaluate(() => document.fonts.ready);
  const shots = await page.evaluate(() => window.__pelune_test.shots);
  for (const [i, shot] of shots.entries()) {
    const name = `${id}-${shot.name}`;
    try {
      if (shot.click) await page.click(shot.click);
      await page.evaluate((n) => window.__pelune_test.prepare(n), i);
      if (shot.hover) await page.hover(shot.hover);
      else await page.mouse.move(459, 639);
      if (shot.waitMs) await page.waitForTimeout(shot.waitMs);
      const problem = await page.evaluate((n) => window.__pelune_test.check(n), i);
      if (problem) problems.push(`${shot.name}: ${problem}`);
      await page.screenshot({ path: join(artifacts, `${name}.png`) });
      console.log(`  ${name}.png`);
    } catch (e) {
      problems.push(`${shot.name}: ${e.message.split("\n")[0]}`);
    }
  }
  await page.context().close();
  for (const p of problems) failures.push(`${id}: ${p}`);
}

try {
  const probe = await panelPage(browser);
  await probe.goto(`${server.url}/index.html`);
  const ids = await probe.evaluate(() => window.__pelune_test.ids);
  await probe.context().close();
  const wanted = opts.only ? opts.only.split(",") : ids;
  const unknown = wanted.filter((id) => !ids.includes(id));
  if (unknown.length) failures.push(`no such scenario: ${unknown.join(", ")}`);
  if (ids.length === 0) failures.push("no scenarios registered");
  // A few pages at once: most of a scenario's time is waiting for animations and pictures.
  const queue = wanted.filter((id) => ids.includes(id));
  const worker = async () => {
    for (let id = queue.shift(); id !== undefined; id = queue.shift()) {
      console.log(id);
      await runScenario(id).catch((e) => failures.push(`${id}: ${e.message.split("\n")[0]}`));
    }
  };
  await Promise.all(Array.from({ length: Number(opts.jobs) }, worker));
} finally {
  await browser.close();
  server.close();
}

console.log(`screenshots in ${artifacts}`);
if (failures.length) {
  console.error(failures.join("\n"));
  process.exit(1);
}
