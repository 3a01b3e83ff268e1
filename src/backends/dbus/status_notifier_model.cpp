/*
 * Converts icon pixels, menu rows and activation coordinates into the forms the tray's bus
 * interfaces use, as plain functions without shared state.
 */
#include "backends/dbus/status_notifier_model.h"

#include <cstddef>

namespace pelune {

SniPixmap sni_pixmap_from_rgba(std::span<const std::uint8_t> pixels, int width, int height,
                               int row_stride, bool has_alpha) {
  const int channels = has_alpha ? 4 : 3;
  if (width <= 0 || height <= 0 || row_stride < width * channels) return {};
  // The last row needs its pixels but not its padding: 2 by 2 RGB with a stride of 8 needs 8 + 6 =
  // 14 bytes, not 16.
  const std::size_t needed =
      static_cast<std::size_t>(row_stride) * static_cast<std::size_t>(height - 1) +
      static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  if (pixels.size() < needed) return {};
  SniPixmap out{width, height, {}};
  out.argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* p = pixels.data() + static_cast<std::size_t>(row) * row_stride;
    for (int col = 0; col < width; ++col, p += channels) {
      // Alpha moves from last to first: the RGB pixel 10, 20, 30 becomes 255, 10, 20, 30.
      out.argb.push_back(has_alpha ? p[3] : 0xff);
      out.argb.push_back(p[0]);
      out.argb.push_back(p[1]);
      out.argb.push_back(p[2]);
    }
  }
  return out;
}

std::string dbus_menu_label(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (const char c : label) {
    out.push_back(c);
    if (c == '_') out.push_back('_');
  }
  return out;
}

std::vector<DbusMenuItem> dbus_menu_items(const std::vector<MenuRow>& rows) {
  std::vector<DbusMenuItem> items;
  std::int32_t id = 0;
  for (const MenuRow& row : rows) {
    const bool separator = row.kind == MenuRow::Kind::Separator;
    // The increment comes first because id 0 is the root. A separator counts as enabled and
    // carries neither label nor entry id.
    items.push_back(DbusMenuItem{++id, separator, separator ? "" : dbus_menu_label(row.label),
                                 separator || row.enabled, separator ? "" : row.id});
  }
  return items;
}

std::optional<Rect> sni_icon_rect(std::int32_t x, std::int32_t y) {
  const auto inside_icon = [](std::int32_t v) { return v >= 0 && v < SNI_ICON_EXTENT; };
  // Both must lie inside to be ambiguous: (63, 0) gives nothing, while (64, 0) and (-1, 5) give a
  // rectangle.
  if (inside_icon(x) && inside_icon(y)) return std::nullopt;
  return Rect{static_cast<double>(x), static_cast<double>(y), 1, 1};
}

}  // namespace pelune
