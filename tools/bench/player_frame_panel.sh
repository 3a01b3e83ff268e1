#!/usr/bin/env bash
# The player's frame bench in the real panel (automation build). Usage: player_frame_panel.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -DPELUNE_AUTOMATION=ON >/dev/null
cmake --build build -j"$(nproc)" --target pelune_automation >/dev/null
node tools/bench/build_bench_page.mjs build/bench-player-page
exec dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/bench/player_frame_panel.py \
  build/src/pelune_automation build/bench-player-page --seconds "${1:-60}"
