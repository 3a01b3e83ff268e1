#include "platform/desktop_session.h"

#include <cstdlib>
#include <string_view>

namespace pelune {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool lists_gnome(std::string_view desktops) {
  while (!desktops.empty()) {
    const std::size_t colon = desktops.find(':');
    if (desktops.substr(0, colon) == "GNOME") return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

SessionFacts session_facts_from_environment() {
  return SessionFacts{env("WAYLAND_DISPLAY"), env("DISPLAY"), env("XDG_CURRENT_DESKTOP"),
                      env("GDK_BACKEND")};
}

DesktopChoice choose_desktop(const SessionFacts& facts) {
  // The socket decides, not XDG_SESSION_TYPE: a program started away from the session's
  // compositor (an X server of its own, a test's) still inherits the session's type.
  const bool wayland_session = !facts.wayland_display.empty();
  DesktopChoice choice;
  if (wayland_session) {
    choice.shortcuts = ShortcutService::DesktopPortal;
    const bool gnome_with_x = lists_gnome(facts.current_desktop) && !facts.x11_display.empty();
    choice.display = gnome_with_x ? DisplayBackend::X11 : DisplayBackend::Wayland;
  }
  if (facts.gdk_backend == "x11") choice.display = DisplayBackend::X11;
  if (facts.gdk_backend == "wayland") choice.display = DisplayBackend::Wayland;
  return choice;
}

}  // namespace pelune
