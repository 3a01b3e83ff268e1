/*
 * Checks the plain conversions behind the D-Bus tray item: pixel buffers to ARGB bytes, menu rows
 * to numbered menu items, and a click position to an optional rectangle. Each test passes values
 * straight to one function and compares the results, so no bus or tray host takes part.
 */
#include "backends/dbus/status_notifier_model.h"

#include <gtest/gtest.h>

#include "app/tray.h"

namespace pelune {
namespace {

TEST(SniPixmap, RowsBecomeArgbInNetworkOrder) {
  using Bytes = std::vector<std::uint8_t>;
  // stride is the distance in bytes from one row's start to the next. An empty argb means no
  // picture comes out, and the size is then left unchecked.
  struct Case {
    const char* name;
    Bytes pixels;
    int width, height, stride;
    bool alpha;
    Bytes argb;
  };
  // In the padded case a row holds 4 pixel bytes and the stride is 6, so two bytes are skipped and
  // 6 + 4 = 10 bytes are enough for two rows.
  const Case cases[] = {
      {"rgba, 2 x 1", {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 8, true, {4, 1, 2, 3, 8, 5, 6, 7}},
      {"rgb is opaque", {1, 2, 3}, 1, 1, 3, false, {0xff, 1, 2, 3}},
      // Row padding is skipped, and the last row needs none.
      {"padded rows", {1, 2, 3, 4, 99, 99, 5, 6, 7, 8}, 1, 2, 6, true, {4, 1, 2, 3, 8, 5, 6, 7}},
      {"buffer too short", {1, 2, 3, 4, 5, 6, 7}, 2, 1, 8, true, {}},
      {"stride shorter than a row", {1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, 7, true, {}},
      {"no pixels", {}, 0, 0, 0, true, {}},
  };
  for (const auto& c : cases) {
    const SniPixmap got = sni_pixmap_from_rgba(c.pixels, c.width, c.height, c.stride, c.alpha);
    EXPECT_EQ(got.argb, c.argb) << c.name;
    if (!c.argb.empty()) {
      EXPECT_EQ(got.width, c.width) << c.name;
      EXPECT_EQ(got.height, c.height) << c.name;
    }
  }
}

TEST(DbusMenu, TheTrayRowsInOrderWithTheirLabels) {
  // Ids are row positions counted from 1, separators included, so a row put in the middle
  // renumbers those after it.
  const std::vector<DbusMenuItem> want = {
      {1, false, "Show Pelune    Ctrl+Alt+Shift+N", true, "show"},
      {2, true, "", true, ""},
      {3, false, "Snooze for 1 hour", true, "snooze_1h"},
      {4, true, "", true, ""},
      {5, false, "Check for Updates\xE2\x80\xA6", true, "check_updates"},
      {6, true, "", true, ""},
      {7, false, "Quit Pelune", true, "quit"},
  };
  EXPECT_EQ(dbus_menu_items(tray_icon_spec().menu), want);
}

TEST(DbusMenu, LabelsShowAsWritten) {
  // In a dbusmenu label a single underscore marks the access key, so a literal one has to be
  // doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"Quit Pelune", "Quit Pelune"},
      {"snooze_1h", "snooze__1h"},
      {"__", "____"},
      {"", ""},
  };
  for (const auto& [label, want] : cases) EXPECT_EQ(dbus_menu_label(label), want) << label;
  const std::vector<MenuRow> rows = {{MenuRow::Kind::Entry, "a", "A_b", false}};
  const std::vector<DbusMenuItem> want = {{1, false, "A__b", false, "a"}};
  EXPECT_EQ(dbus_menu_items(rows), want);
}

TEST(SniIconRect, OnlyAPositionThatCannotLieWithinTheIcon) {
  struct Case {
    std::int32_t x, y;
    std::optional<Rect> want;
  };
  // One coordinate outside 0 to SNI_ICON_EXTENT - 1 is enough to give a rectangle, 1 x 1 at the
  // click.
  const Case cases[] = {
      // waybar: a click at screen x 1269 on a 30-pixel bar arrived as 11, 15.
      {11, 15, std::nullopt},
      {0, 0, std::nullopt},
      {SNI_ICON_EXTENT - 1, SNI_ICON_EXTENT - 1, std::nullopt},
      {SNI_ICON_EXTENT, 10, Rect{SNI_ICON_EXTENT, 10, 1, 1}},
      {10, SNI_ICON_EXTENT, Rect{10, SNI_ICON_EXTENT, 1, 1}},
      {1850, 1050, Rect{1850, 1050, 1, 1}},
      // Left of or above the first monitor: no place within an icon.
      {-5, 10, Rect{-5, 10, 1, 1}},
      {10, -5, Rect{10, -5, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(sni_icon_rect(c.x, c.y), c.want) << c.x << ", " << c.y;
}

}  // namespace
}  // namespace pelune
