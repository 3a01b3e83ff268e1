// The program's version is the CMake project's. The native build hands it in as PELUNE_VERSION;
// a build without it (the dev server, a plain vitest run) reads it from the top CMakeLists.txt.
import { readFileSync } from "node:fs";

export function peluneVersion() {
  if (process.env.PELUNE_VERSION) return process.env.PELUNE_VERSION;
  const cmake = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");
  const found = /^project\(pelune VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )]/m.exec(cmake);
  if (!found) throw new Error("no `project(pelune VERSION x.y.z` in ../CMakeLists.txt");
  return found[1];
}

/** Vite's define of the version for the page's code (src/version.d.ts). */
export const versionDefine = () => ({ __PELUNE_VERSION__: JSON.stringify(peluneVersion()) });
