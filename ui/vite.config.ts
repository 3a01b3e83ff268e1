/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import { versionDefine } from "./version.mjs";

// The native build generates the tracks and the logo and hands their folder in; without it
// (vitest, a plain `vite build`) there is no public folder and the assets are left out.
const publicDir = process.env.PELUNE_PUBLIC_DIR ?? "public";

export default defineConfig({
  publicDir,
  define: versionDefine(),
  esbuild: { jsx: "automatic" },
  build: {
    outDir: process.env.PELUNE_DIST_DIR ?? "dist",
    emptyOutDir: true,
    // Every file is its own key in the native asset table: never inline a font as a data URL.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    // ctest runs this beside the browser scenarios and the native tests: leave room under load.
    testTimeout: 30_000,
  },
});
