#!/usr/bin/env bash
# Cost of the overlay's blur in a plain WebKitGTK view (460 x 640) on a virtual display: the
# scene alone, with backdrop-filter, with a CSS filter on the canvas, and with the page's own
# blur chain, under the NEVER and ON_DEMAND hardware-acceleration policies.
# Usage: tools/bench/blur/run.sh [SECONDS per run (default 20)] [REPEATS (default 2)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-20}
repeats=${2:-2}
out=$root/build/bench-blur
mkdir -p "$out"
"$root/ui/node_modules/.bin/esbuild" "$here/page.ts" --bundle --format=iife --log-level=warning \
  --outfile="$out/page.js"
cp "$here/index.html" "$out/"
display=:$((70 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
for rep in $(seq "$repeats"); do
  for policy in never on-demand; do
    for mode in bare backdrop filter chain; do
      DISPLAY=$display timeout 120 /usr/bin/python3 "$here/window.py" \
        "file://$out/index.html?mode=$mode&seconds=$seconds" "$policy" "$out/$policy-$mode.png" 2>/dev/null
    done
  done
done | tee "$out/results.jsonl"
echo "screenshots in $out"
