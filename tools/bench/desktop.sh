#!/usr/bin/env bash
# Desktop benchmark of the real pelune on a virtual desktop: start-up time to the tray icon
# (median of RUNS), USS/PSS of the process tree with the panel hidden, idle CPU; then the same
# fresh and after a practice in the automation build.
# Usage: tools/bench/desktop.sh [IDLE_SECONDS (default 300)] [RUNS (default 9)]
set -euo pipefail
cd "$(dirname "$0")/../.."
idle=${1:-300}
runs=${2:-9}
./tools/deps.sh --test
cmake -S . -B build -DPELUNE_AUTOMATION=ON >/dev/null
cmake --build build -j"$(nproc)" --target pelune pelune_automation >/dev/null
exec dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/bench/desktop.py build/src/pelune \
  --idle "$idle" --runs "$runs" --practice build/src/pelune_automation
