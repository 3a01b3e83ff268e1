#!/usr/bin/env bash
# The longest main-loop stall while a practice starts in the real panel (automation build).
# Usage: tools/bench/stall.sh [ROUNDS (default 3)]
set -euo pipefail
cd "$(dirname "$0")/../.."
./tools/deps.sh --test
cmake -S . -B build -DPELUNE_AUTOMATION=ON >/dev/null
cmake --build build -j"$(nproc)" --target pelune_automation >/dev/null
exec dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/bench/stall.py build/src/pelune_automation \
  --rounds "${1:-3}"
