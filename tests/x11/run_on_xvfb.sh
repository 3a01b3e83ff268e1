#!/usr/bin/env bash
# Runs the given command on a private Xvfb. The display number is drawn at random from a range
# that other tools' defaults (:0, :99) stay clear of and taken only when its lock file is
# absent; Xvfb writes the number to fd 3 once it accepts clients. -noreset: without it the server
# resets when its last client leaves and refuses the next one meanwhile.
set -euo pipefail
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
  local n=$1
  : >"$work/display"
  Xvfb ":$n" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || { xvfb_pid=""; return 1; }
    sleep 0.1
  done
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  return 1
}

for _ in $(seq 10); do
  n=$((200 + RANDOM % 30000))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  start_xvfb "$n" && break
done
[ -n "$xvfb_pid" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
"$@"
