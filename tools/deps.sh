#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Pelune needs; with --bench
# also what only the benchmarks use (a peer program to compare with), with --media the tools that
# inspect the tracks and the media backend's pipelines by hand.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config git
  nlohmann-json3-dev libgtest-dev libgmock-dev
  libcurl4-openssl-dev libssl-dev uuid-dev libcpp-httplib-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev
  libx11-dev libxss-dev
  brotli libbrotli-dev
  # fuzzing: libFuzzer; clang 19 is the first of Debian's to read GCC 12's <expected>
  clang-19 libclang-rt-19-dev
  # style: the C++ format check (tools/check_format.sh)
  clang-format
  nodejs npm
  # assets
  sox libsox-fmt-mp3 lame librsvg2-bin
  # tests: virtual desktop, input, screenshots, browser
  xvfb xauth xdotool x11-utils trayer openbox dbus dbus-x11
  imagemagick chromium webkit2gtk-driver
  python3 python3-gi python3-dbus gir1.2-glib-2.0
  # packaging: the .deb's dependencies and its desktop entry
  dpkg-dev desktop-file-utils gir1.2-webkit2-4.1
  # audio output for the web view's media backend (tests play into an ALSA null device); the
  # "bad" plugins are what WebKit recommends and every desktop install has: without them the
  # engine complains on standard error at each start and each track
  gstreamer1.0-alsa gstreamer1.0-plugins-bad pulseaudio libasound2-plugins
  procps psmisc ca-certificates tzdata
)

# tools/bench/desktop.py measures its start-up and memory beside Pelune's.
BENCH_PACKAGES=(workrave)
MEDIA_PACKAGES=(mediainfo gstreamer1.0-tools)
case "${1:-}" in
  --bench) PACKAGES+=("${BENCH_PACKAGES[@]}") ;;
  --media) PACKAGES+=("${MEDIA_PACKAGES[@]}") ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  # nodejs may come from another repository (nodesource) and then bundles npm.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
