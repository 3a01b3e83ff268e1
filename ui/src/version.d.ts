/** The program's version, the CMake project's, fixed when the bundle is built (version.mjs). */
declare const __PELUNE_VERSION__: string;
