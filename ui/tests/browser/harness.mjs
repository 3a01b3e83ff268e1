// Shared by the scenario runner and the benchmarks: build the test pages, serve them, and start
// Debian's chromium through playwright-core (never a browser that playwright downloads).
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";
import { versionDefine } from "../../version.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
export const UI_DIR = resolve(here, "../..");
export const CHROMIUM = process.env.PELUNE_CHROMIUM ?? "/usr/bin/chromium";

/** Builds the scenario page (index.html) and the frame bench (bench.html) into dist. */
export async function buildPages(dist) {
  await build({
    configFile: false,
    root: here,
    base: "./",
    logLevel: "warn",
    publicDir: process.env.PELUNE_PUBLIC_DIR ?? false,
    define: versionDefine(),
    esbuild: { jsx: "automatic" },
    build: {
      outDir: dist,
      emptyOutDir: true,
      assetsInlineLimit: 0,
      rollupOptions: {
        input: { index: join(here, "index.html"), bench: join(here, "bench.html") },
      },
    },
  });
}

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".mp3": "audio/mpeg",
  ".wav": "audio/wav",
};

/** Serves dist on 127.0.0.1 at a free port; resolves with { url, close }. */
export function serve(dist) {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname));
    const file = join(dist, path.endsWith("/") ? `${path}index.html` : path);
    if (!file.startsWith(dist)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) =>
    server.listen(0, "127.0.0.1", () =>
      ok({ url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() }),
    ),
  );
}

export function launchChromium() {
  const args = ["--disable-gpu", "--font-render-hinting=none", "--hide-scrollbars"];
  // Chromium refuses to run its sandbox as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

/** A 460 × 640 page at device scale 1, the panel's size. */
export async function panelPage(browser) {
  const context = await browser.newContext({
    viewport: { width: 460, height: 640 },
    deviceScaleFactor: 1,
  });
  return context.newPage();
}
