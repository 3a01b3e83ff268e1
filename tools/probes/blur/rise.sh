#!/usr/bin/env bash
# The 10–90 % rise, in pixels, of the edge on row 320 of a screenshot of edge.html.
set -euo pipefail
convert "$1" -crop 460x1+0+320 -colorspace gray -depth 8 txt:- | awk -F'[(,)]' '
  NR > 1 { v[$1 + 0] = $3 + 0 }
  END {
    lo = v[40]; hi = v[420]
    for (x = 40; x <= 420; x++) {
      f = (v[x] - lo) / (hi - lo)
      if (t10 == "" && f >= 0.1) t10 = x
      if (t90 == "" && f >= 0.9) t90 = x
    }
    printf "rise %d px (10%% at %d, 90%% at %d; ends %d..%d)\n", t90 - t10, t10, t90, lo, hi
  }'
