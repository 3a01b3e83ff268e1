#!/usr/bin/env bash
# Installs the Debian packages that building and running Pelune need (./run.sh); with --test also
# what only the tests and the benchmarks use (./test.sh, tools/bench/), with --media the tools
# that inspect the tracks and the media backend's pipelines by hand. The options combine.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

# Building and running, also without a display.
PACKAGES=(
  # build, and the Debian package (dpkg-dev finds the package's dependencies)
  build-essential cmake pkg-config git dpkg-dev
  nlohmann-json3-dev libcurl4-openssl-dev uuid-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libx11-dev libxss-dev
  # the tray icon on StatusNotifierItem hosts: its menu over com.canonical.dbusmenu
  libdbusmenu-glib-dev
  # the panel as a layer surface on Wayland compositors that offer them
  libgtk-layer-shell-dev
  brotli libbrotli-dev
  # the web UI and its assets
  nodejs npm
  sox libsox-fmt-mp3 lame librsvg2-bin
  # the virtual desktop ./run.sh starts when there is no display, and the session bus
  xvfb xauth openbox trayer dbus
  # the web view's media backend: audio output, and the "bad" plugins that WebKit recommends and
  # every desktop install has (without them the engine complains on standard error at each start
  # and each track)
  gstreamer1.0-alsa gstreamer1.0-plugins-bad
  ca-certificates tzdata
  # the compositor's idle and window protocols, generated at build time
  libwayland-dev libwayland-bin wayland-protocols plasma-wayland-protocols
)

# Only ./test.sh.
TEST_PACKAGES=(
  # unit tests and their loopback HTTP server
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev
  # fuzzing: libFuzzer; clang 19 is the first of Debian's to read GCC 12's <expected>
  clang-19 libclang-rt-19-dev
  # style: the C++ format check (tools/check_format.sh)
  clang-format
  # the virtual desktops' input, windows and screenshots; the web UI in a browser; the real panel
  # through WebDriver
  xdotool x11-utils dbus-x11 imagemagick chromium webkit2gtk-driver
  # the test helpers' notification server and probes
  python3 python3-gi python3-dbus gir1.2-glib-2.0 gir1.2-webkit2-4.1
  # a Wayland window of a known app_id for the activity probe's tests
  gir1.2-gtk-3.0
  # the package's desktop entry, and the package as Debian checks it
  desktop-file-utils lintian
  # a sound server paced like a sound card for the audio tests
  pulseaudio libasound2-plugins
  # two monitors side by side for the placement tests: Xorg's dummy driver, set up by xrandr
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  procps psmisc
  # headless Wayland sessions (tests/wayland/compositor.py): sway with waybar's tray, GNOME Shell
  # with the appindicator extension, KWin, weston; their input, pictures and portals
  sway waybar grim wayland-utils xwayland weston wtype wayvnc
  libgtk-layer-shell-dev gir1.2-dbusmenu-glib-0.4
  xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk xdg-desktop-portal-kde
  gnome-shell mutter gnome-shell-extension-appindicator xdg-desktop-portal-gnome
  gnome-session-bin gnome-settings-daemon
  # the XEmbed tray menu's entries read through the accessibility bus
  at-spi2-core gir1.2-atspi-2.0
  kwin-wayland qtwayland5
  # load beside the showings of tools/probes/showings.py
  stress-ng
)

MEDIA_PACKAGES=(mediainfo gstreamer1.0-tools)
for option in "$@"; do
  case "$option" in
    --test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
    --media) PACKAGES+=("${MEDIA_PACKAGES[@]}") ;;
    *) echo "usage: tools/deps.sh [--test] [--media]" >&2; exit 2 ;;
  esac
done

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
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
