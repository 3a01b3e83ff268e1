/*
 * Runs choose_desktop over a table of sessions and compares the display backend and the shortcut
 * service as one pair. The facts in each row stand in this order: Wayland display, X11 display,
 * desktop names, GDK_BACKEND.
 */
#include "platform/desktop_session.h"

#include <gtest/gtest.h>

namespace pelune {
namespace {

constexpr DesktopChoice X11_GRAB{DisplayBackend::X11, ShortcutService::X11KeyGrab};
constexpr DesktopChoice WAYLAND_PORTAL{DisplayBackend::Wayland, ShortcutService::DesktopPortal};
// The mixed pair is for X11 windows inside a Wayland session, where an X11 key grab misses keys
// typed into Wayland windows.
constexpr DesktopChoice X11_PORTAL{DisplayBackend::X11, ShortcutService::DesktopPortal};

// Desktop names match as whole entries between colons: "ubuntu:GNOME" counts as GNOME,
// "GNOME-Flashback-like:Sway" does not. A GDK_BACKEND of exactly x11 or wayland overrides the
// desktop's choice, while "x11,*" leaves sway on Wayland.
TEST(ChooseDesktop, Table) {
  const struct {
    const char* name;
    SessionFacts facts;
    DesktopChoice expected;
  } cases[] = {
      {"X11 session", {"", ":0", "XFCE", ""}, X11_GRAB},
      {"nothing known: X11 as before", {"", "", "", ""}, X11_GRAB},
      {"sway", {"wayland-1", ":0", "sway", ""}, WAYLAND_PORTAL},
      {"KDE Plasma on Wayland", {"wayland-0", ":1", "KDE", ""}, WAYLAND_PORTAL},
      {"a Wayland socket, no desktop named", {"wayland-0", "", "", ""}, WAYLAND_PORTAL},
      {"a Wayland session's type inherited without its socket", {"", ":99", "sway", ""}, X11_GRAB},
      {"GNOME on Wayland: X11 panel through XWayland",
       {"wayland-0", ":0", "GNOME", ""},
       X11_PORTAL},
      {"GNOME listed among others", {"wayland-0", ":0", "ubuntu:GNOME", ""}, X11_PORTAL},
      {"a desktop whose name only contains GNOME",
       {"wayland-0", ":0", "GNOME-Flashback-like:Sway", ""},
       WAYLAND_PORTAL},
      {"GNOME without XWayland: Wayland", {"wayland-0", "", "GNOME", ""}, WAYLAND_PORTAL},
      {"GNOME on X11", {"", ":0", "GNOME", ""}, X11_GRAB},
      {"GDK_BACKEND=x11 on sway", {"wayland-1", ":0", "sway", "x11"}, X11_PORTAL},
      {"GDK_BACKEND=wayland on GNOME", {"wayland-0", ":0", "GNOME", "wayland"}, WAYLAND_PORTAL},
      {"GDK_BACKEND with a list is GDK's own",
       {"wayland-1", ":0", "sway", "x11,*"},
       WAYLAND_PORTAL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_desktop(c.facts), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pelune
