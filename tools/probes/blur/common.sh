# Sourced by the blur probes: bundles a probe script with its page into $out and starts a
# virtual display for the WebKitGTK view (stopped when the probe exits). Needs $root and $out.
bundle_probe() {
  mkdir -p "$out"
  "$root/ui/node_modules/.bin/esbuild" "$1" --bundle --format=iife --log-level=warning \
    --outfile="$out/page.js"
  cp "$(dirname "${BASH_SOURCE[0]}")/index.html" "$out/"
  display=:$((70 + RANDOM % 100))
  Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb' EXIT
  sleep 1
}
