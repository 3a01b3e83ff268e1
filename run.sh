#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pelune. Without a display it starts a virtual
# desktop (Xvfb with a window manager, a tray host and a session bus) and runs Pelune there.
set -euo pipefail
cd "$(dirname "$0")"
./tools/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
# A fresh tree leaves the tests out, which need tools this script does not install; a tree that
# ./test.sh has configured keeps them.
tests=()
[ -f build/CMakeCache.txt ] || tests=(-DPELUNE_TESTS=OFF)
cmake -S . -B build "${tests[@]}" >/dev/null
cmake --build build -j"$jobs" --target pelune pelune-invoke
binary=build/src/pelune

# A session bus of this script's own is one that no other terminal knows: tell how to reach it,
# so that pelune-invoke there finds this Pelune. (A bus address escapes quotes as %27.)
reach='echo "run: from another terminal: export DBUS_SESSION_BUS_ADDRESS='"'"'$DBUS_SESSION_BUS_ADDRESS'"'"' DISPLAY=$DISPLAY"'

if [ -n "${DISPLAY:-}" ]; then
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- bash -c "$reach"'
  exec "$1"' run "$binary"
  fi
  exec "$binary"
fi

echo "run: no display (DISPLAY is not set); starting a virtual desktop: Xvfb, openbox, trayer"
exec dbus-run-session -- bash -c '
  set -euo pipefail
  fifo=$(mktemp -u) && mkfifo "$fifo"
  # Xvfb picks a free display and writes its number to fd 3.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
  trap "kill \$(jobs -p) 2>/dev/null || true" EXIT
  trap "exit 143" INT TERM
  openbox >/dev/null 2>&1 &
  trayer --edge bottom --align right --widthtype request --height 32 --transparent false \
    --tint 0x333333 --SetDockType true >/dev/null 2>&1 &
  echo "run: virtual desktop on $DISPLAY (take a look: DISPLAY=$DISPLAY import -window root shot.png)"
  eval "$2"
  "$1" &
  wait $!
' run "$binary" "$reach"
