#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/tray.h"

namespace pelune {

// The pieces of a StatusNotifierItem and its com.canonical.dbusmenu menu that need no bus.

// One image of the IconPixmap property: 32-bit ARGB, each pixel's bytes A, R, G, B (network byte
// order), rows top to bottom.
struct SniPixmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> argb;
};

// From 8-bit RGB or RGBA rows (GdkPixbuf's layout: row_stride bytes a row, the last row possibly
// shorter); RGB becomes opaque. Empty pixels when the sizes do not fit the buffer.
SniPixmap sni_pixmap_from_rgba(std::span<const std::uint8_t> pixels, int width, int height,
                               int row_stride, bool has_alpha);

// One item of the menu's layout under the root (id 0). Entries and separators are numbered from
// 1 in the rows' order.
struct DbusMenuItem {
  std::int32_t id = 0;
  bool separator = false;
  // dbusmenu reads an underscore as the mark of an access key: written doubled here.
  std::string label;
  bool enabled = true;
  std::string entry_id;
  bool operator==(const DbusMenuItem&) const = default;
};

std::vector<DbusMenuItem> dbus_menu_items(const std::vector<MenuRow>& rows);

// Doubles every underscore, so the label shows as it is written.
std::string dbus_menu_label(std::string_view label);

// Hosts disagree on what Activate's x, y are: the protocol says a screen position (KDE passes one
// next to the icon), waybar passes the click's place within the icon. A position with both
// coordinates in [0, SNI_ICON_EXTENT) could be either, so it tells nothing of where the icon is;
// any other is a screen position, and the icon is there: a rectangle of one pixel at that point.
inline constexpr int SNI_ICON_EXTENT = 64;
std::optional<Rect> sni_icon_rect(std::int32_t x, std::int32_t y);

}  // namespace pelune
