#!/usr/bin/env bash
# Cost of the overlay's blur in a plain WebKitGTK view (460 x 640) on a virtual display: the
# scene alone, with backdrop-filter, with a CSS filter on the canvas, and with the page's own
# blur chain, under the NEVER and ON_DEMAND hardware-acceleration policies.
# Usage: tools/probes/blur/run.sh [SECONDS per run (default 20)] [REPEATS (default 2)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-20}
repeats=${2:-2}
out=$root/build/bench-blur
. "$here/common.sh"
bundle_probe "$here/page.ts"
for rep in $(seq "$repeats"); do
  for policy in never on-demand; do
    for mode in bare backdrop filter chain; do
      DISPLAY=$display timeout 120 /usr/bin/python3 "$here/window.py" \
        "file://$out/index.html?mode=$mode&seconds=$seconds" "$policy" "$out/$policy-$mode.png" 2>/dev/null
    done
  done
done | tee "$out/results.jsonl"
echo "screenshots in $out"
