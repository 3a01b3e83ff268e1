#!/usr/bin/env bash
# Runs every benchmark of the project one after another and prints their figures in one table.
# Each benchmark's whole output is kept in build/bench-logs/NAME.log.
# Usage: tools/bench/all.sh [--quick]   (--quick: shorter runs, for a look rather than a record)
set -euo pipefail
cd "$(dirname "$0")/../.."
quick=false
[ "${1:-}" = "--quick" ] && quick=true

./tools/deps.sh --test
cmake -S . -B build -DPELUNE_AUTOMATION=ON >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
logs=build/bench-logs
mkdir -p "$logs"

if $quick; then
  seconds=20 idle=30 runs=3 calls=2000 toggles=100 practices=10 rounds=1 starts=2
  memory_practices=20
else
  # Ten snapshot polls in every idle window.
  seconds=60 idle=300 runs=9 calls=10000 toggles=1000 practices=100 rounds=3 starts=5
  memory_practices=20,100
fi

# NAME, then the command. A benchmark that fails leaves its log and a line in the table.
benches=(
  "records|build/tools/bench/records_bench \"$(mktemp -d)\""
  "frame-chromium|node tools/bench/player_frame.mjs --seconds $seconds"
  "frame-panel|tools/bench/player_frame_panel.sh $seconds"
  "practice-panel|dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/bench/frames.py build/src/pelune_automation --seconds $seconds"
  "stall|tools/bench/stall.sh $rounds"
  "start|dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/bench/start.py build/src/pelune_automation --practices $starts"
  "desktop|tools/bench/desktop.sh $idle $runs"
  "memory|dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/bench/memory.py build/src/pelune_automation --toggles 100 --practices $memory_practices"
  "load|dbus-run-session --config-file=tests/support/session_bus.conf -- /usr/bin/python3 tools/bench/load.py build/src/pelune_automation --calls $calls --toggles $toggles --practices $practices"
)

failed=()
for entry in "${benches[@]}"; do
  name=${entry%%|*}
  echo "bench: $name" >&2
  if ! bash -c "${entry#*|}" >"$logs/$name.log" 2>&1; then failed+=("$name"); fi
done

# The figure lines of each log: what a benchmark prints with a unit, without engine chatter.
printf '\n%-16s | %s\n' benchmark figure
printf '%s\n' "-----------------+------------------------------------------------------------------"
for entry in "${benches[@]}"; do
  name=${entry%%|*}
  # A benchmark that printed no figure (it failed) leaves only its line under "failed".
  { grep -E '( ms|ms/| fps| MB| % | s  )' "$logs/$name.log" || true; } \
    | { grep -vE '^(Gtk|Gdk|GStreamer|WebKit|dbus|\(|\*\*)' || true; } \
    | sed -E 's/^ +//' | cut -c1-140 \
    | while IFS= read -r line; do printf '%-16s | %s\n' "$name" "$line"; done
done
if [ ${#failed[@]} -gt 0 ]; then
  printf '\nfailed: %s (see %s/)\n' "${failed[*]}" "$logs"
  exit 1
fi
