#pragma once

#include <string>

namespace pelune {

// What the environment says about the desktop session the program starts in.
struct SessionFacts {
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string x11_display;      // DISPLAY
  std::string current_desktop;  // XDG_CURRENT_DESKTOP, a colon-separated list
  std::string gdk_backend;      // GDK_BACKEND, the user's own choice
};

SessionFacts session_facts_from_environment();

enum class DisplayBackend { X11, Wayland };
enum class ShortcutService { X11KeyGrab, DesktopPortal };

struct DesktopChoice {
  DisplayBackend display = DisplayBackend::X11;
  ShortcutService shortcuts = ShortcutService::X11KeyGrab;
  bool operator==(const DesktopChoice&) const = default;
};

// The one place where the program picks how it talks to the desktop, once at start. A Wayland
// session gets GTK's Wayland back end, except GNOME's, where the panel stays an X11 window that
// mutter places next to the tray (GNOME has no layer surfaces); an X11 session gets X11.
// GDK_BACKEND set to "x11" or "wayland" overrides the display. In a Wayland session an X11 key
// grab sees only the keys typed into X windows, so the shortcut goes through the desktop portal
// there, whatever the display.
DesktopChoice choose_desktop(const SessionFacts& facts);

}  // namespace pelune
