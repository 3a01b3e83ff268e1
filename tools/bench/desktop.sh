#!/usr/bin/env bash
# Desktop benchmark of the real pelune on a virtual desktop: start-up time to the tray icon
# (median of several runs), USS/PSS of the process tree 30 s after start, idle CPU.
# Usage: tools/bench/desktop.sh [IDLE_SECONDS (default 300)] [RUNS (default 5)]
set -euo pipefail
cd "$(dirname "$0")/../.."
idle=${1:-300}
runs=${2:-5}
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target pelune >/dev/null
exec dbus-run-session -- python3 tools/bench/desktop.py build/src/pelune --idle "$idle" --runs "$runs"
