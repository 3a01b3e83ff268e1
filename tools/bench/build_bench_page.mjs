#!/usr/bin/env node
// Builds the player's frame bench page (ui/tests/browser/bench.html) into one script and one
// style sheet, so player_frame_panel.py can put it into the real panel's own page.
//   node tools/bench/build_bench_page.mjs OUT_DIR
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { UI_DIR } from "../../ui/tests/browser/harness.mjs";

// The web UI's own Vite.
const { build } = await import(pathToFileURL(createRequire(join(UI_DIR, "package.json")).resolve("vite")).href);

const root = join(UI_DIR, "tests/browser");
await build({
  configFile: false,
  root,
  logLevel: "warn",
  base: "./",
  build: {
    // Vite resolves a relative outDir against its root; the caller means its own directory.
    outDir: resolve(process.argv[2]),
    emptyOutDir: true,
    assetsInlineLimit: 100_000_000,
    modulePreload: false,
    rollupOptions: { input: { bench: join(root, "bench.html") }, output: { inlineDynamicImports: true } },
  },
});
