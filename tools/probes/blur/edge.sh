#!/usr/bin/env bash
# How strong the overlay's blur is: the 10–90 % rise of a sharp edge blurred by a CSS 20 px
# filter and by the page's own blur chain, in headless Chromium and in a plain WebKitGTK view
# (software rendering, as the panel draws). A 20 px Gaussian rises over about 51 px.
# The chain is not shift-invariant: give several edge positions to see its spread.
# Usage: tools/probes/blur/edge.sh [EDGE_X ...]   (default 230)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=$root/build/bench-blur-edge
. "$here/common.sh"
bundle_probe "$here/edge.ts"
for edge in "${@:-230}"; do
  rm -f "$out"/*.png
  (cd "$root/ui" && node "$here/edge_chromium.mjs" "$out" "$edge")
  for mode in css chain; do
    DISPLAY=$display timeout 60 /usr/bin/python3 "$here/window.py" \
      "file://$out/index.html?mode=$mode&edge=$edge" never "$out/webkit-$mode.png" >/dev/null 2>&1 || true
  done
  for f in chromium-css chromium-chain webkit-css webkit-chain; do
    printf 'edge %d %-15s ' "$edge" "$f"
    if [ -f "$out/$f.png" ]; then "$here/rise.sh" "$out/$f.png"; else echo "no screenshot"; fi
  done
done
