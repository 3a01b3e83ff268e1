#!/usr/bin/env node
// The player's frame step at 460 × 640, without and with the particle scene (the whole frame):
// median and 95th percentile over 3,600 frames timed in batches of 30, then the frames per second
// held over a one-minute practice of the mounted player, in headless chromium.
//
//   node tools/bench/player_frame.mjs [--seconds 60] [--serve]
//
// --serve builds and serves the page without running it, so another browser (the WebKitGTK
// view) can load the same bench.html; it reports into window.__benchResult and #result.
import { join } from "node:path";
import { parseArgs } from "node:util";
import { UI_DIR, buildPages, launchChromium, panelPage, serve } from "../../ui/tests/browser/harness.mjs";

const { values: opts } = parseArgs({
  options: {
    seconds: { type: "string", default: "60" },
    serve: { type: "boolean", default: false },
    dist: { type: "string", default: join(UI_DIR, "build/bench-dist") },
  },
});

await buildPages(opts.dist);
const server = await serve(opts.dist);
const url = `${server.url}/bench.html?seconds=${opts.seconds}`;
if (opts.serve) {
  console.log(`serving ${url}  (Ctrl+C ends)`);
} else {
  const browser = await launchChromium();
  try {
    const page = await panelPage(browser);
    await page.goto(url);
    await page.waitForFunction(() => window.__benchResult, null, {
      timeout: (Number(opts.seconds) + 60) * 1000,
    });
    const r = await page.evaluate(() => window.__benchResult);
    console.log(r.userAgent);
    console.log(
      `player frame step, no scene: median ${r.step.medianMs} ms, p95 ${r.step.p95Ms} ms ` +
        `over ${r.step.frames} frames (batches of ${r.step.batch})`,
    );
    console.log(
      `whole frame (scene + player + texts): median ${r.whole.medianMs} ms, p95 ${r.whole.p95Ms} ms ` +
        `over ${r.whole.frames} frames (batches of ${r.whole.batch})`,
    );
    if (r.fps)
      console.log(
        `held over ${r.fps.seconds} s: mean ${r.fps.meanFps} fps, slowest second ${r.fps.minFps}, ` +
          `median second ${r.fps.medianFps}, longest frame ${r.fps.longestFrameMs} ms, ` +
          `${r.fps.framesOver20ms} frames over 20 ms`,
      );
  } finally {
    await browser.close();
    server.close();
  }
}
