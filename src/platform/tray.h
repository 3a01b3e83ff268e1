#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace pelune {

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };

// One event of the tray icon.
struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Move;
  std::string tray_id;
  // The icon's rectangle in physical screen pixels, the space the panel is positioned in. None
  // where the host does not say where its icon is on the screen.
  std::optional<Rect> icon_rect;
  // Click and DoubleClick only.
  std::optional<MouseButton> button;
  // Click only: Down when pressed over the icon, Up when released over it.
  std::optional<MouseButtonState> button_state;
};

// The id of the chosen menu entry.
struct MenuEvent {
  std::string id;
};

// One row of the tray menu, top to bottom. Separators have no id or label.
struct MenuRow {
  enum class Kind { Entry, Separator };
  Kind kind = Kind::Entry;
  std::string id;
  std::string label;
  bool enabled = true;
  bool operator==(const MenuRow&) const = default;
};

// Everything the backend needs to build the icon besides the image, which it loads itself.
// No entry has a keyboard accelerator.
struct TrayIconSpec {
  std::string id;
  std::string tooltip;
  std::vector<MenuRow> menu;
  bool icon_as_template = true;
  // Off: a left click is a click, the menu opens on a right click.
  bool menu_on_left_click = false;
};

// Both handlers run on the event-loop thread, one event at a time.
using TrayEventHandler = std::function<void(const TrayEvent&)>;
using MenuEventHandler = std::function<void(const MenuEvent&)>;

// The notification-area backend. The icon it creates lives until the process ends.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // The error text of the first thing that could not be created (image, entry, menu, icon).
  virtual std::expected<void, std::string> create_tray_icon(const TrayIconSpec& spec,
                                                            TrayEventHandler on_tray_event,
                                                            MenuEventHandler on_menu_event) = 0;
};

}  // namespace pelune
