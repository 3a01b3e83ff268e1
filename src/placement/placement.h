#pragma once

#include <cstdint>
#include <optional>

#include "platform/geometry.h"
#include "platform/shell.h"

namespace pelune {

inline constexpr double PANEL_WIDTH = 460;       // logical pixels
inline constexpr double PANEL_HEIGHT = 640;      // logical pixels
inline constexpr double PANEL_MARGIN = 8;        // logical pixels
inline constexpr double TASKBAR_ALLOWANCE = 48;  // logical pixels
inline constexpr const char* PANEL_LABEL = "main";

struct PanelPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PanelPosition&) const = default;
};

// Where the panel goes, in physical screen pixels, kept within the monitor's rectangle: next to
// the tray icon when its rectangle (physical pixels) is known, else the monitor's bottom-right
// corner. Backends that position in logical pixels divide by the monitor's scale themselves.
PanelPosition panel_position(const MonitorInfo& monitor, const std::optional<Rect>& tray_rect);

// Where an anchored panel goes: at the corner nearest the tray icon, when its rectangle is a
// position on the screen (the horizontal gap then puts the panel where panel_position would, the
// vertical one is PANEL_MARGIN from the bars' edge); else at the top-right corner, PANEL_MARGIN
// from the bars and the output's edge, where the tray of a bar at the top sits.
Anchoring panel_anchoring(const MonitorInfo& monitor, const std::optional<Rect>& tray_rect);

// True when the icon sits in the monitor's lower half, so the panel opens above it.
bool panel_above_icon(const MonitorInfo& monitor, const Rect& icon);

// The monitor the panel is placed on: the one holding the tray icon's centre, else (no
// rectangle, or no monitor there) the panel's own.
std::optional<MonitorInfo> placement_monitor(PanelWindow& window,
                                             const std::optional<Rect>& tray_rect);

// Rounds halves away from zero and saturates to 32 bits; NaN becomes 0.
std::int32_t round_to_i32(double v);

}  // namespace pelune
