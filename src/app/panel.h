#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/app.h"
#include "app/state.h"
#include "config/config.h"
#include "platform/shell.h"
#include "platform/window_event.h"

namespace pelune {

inline constexpr double PANEL_WIDTH = 460;       // logical pixels
inline constexpr double PANEL_HEIGHT = 640;      // logical pixels
inline constexpr double PANEL_MARGIN = 8;        // logical pixels
inline constexpr double TASKBAR_ALLOWANCE = 48;  // logical pixels
inline constexpr std::chrono::milliseconds RESHOW_GUARD_MS{250};
inline constexpr std::chrono::milliseconds FIRST_SHOW_DELAY_MS{900};
inline constexpr const char* PANEL_LABEL = "main";
inline constexpr const char* PANEL_DID_SHOW = "panel_did_show";

struct PanelPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PanelPosition&) const = default;
};

// Where the panel goes, in physical screen pixels, kept within the monitor's rectangle: next to
// the tray icon when its rectangle (physical pixels) is known, else the monitor's bottom-right
// corner. Backends that position in logical pixels divide by the monitor's scale themselves.
PanelPosition panel_position(const MonitorInfo& monitor, const std::optional<Rect>& tray_rect);

// True when the icon sits in the monitor's lower half, so the panel opens above it.
bool panel_above_icon(const MonitorInfo& monitor, const Rect& icon);

// The monitor the panel is placed on: the one holding the tray icon's centre, else (no
// rectangle, or no monitor there) the panel's own.
std::optional<MonitorInfo> placement_monitor(PanelWindow& window,
                                             const std::optional<Rect>& tray_rect);

// The body of is_panel_above_tray: true when the next showing opens above the tray icon, false
// when below it or when no icon has reported its rectangle yet.
bool panel_opens_above_tray(App& app);

// Rounds halves away from zero and saturates to 32 bits; NaN becomes 0.
std::int32_t round_to_i32(double v);

// Hides the visible panel, else shows it beside the tray icon and emits "panel_did_show" —
// unless a show comes less than 250 ms after the last toggle, which is swallowed once.
// Event-loop thread only.
void toggle_panel(App& app);

// Answers whether onboarding is finished; asked afresh at every focus loss.
using OnboardedQuery = std::function<bool()>;

// Registers on_main_window_event as the panel window's handler; nothing without a window.
// The handler keeps its own copy of app.
void install_panel_window_handler(App& app, OnboardedQuery onboarded = is_onboarded);

// Hides the panel on focus loss, once onboarding is done and no practice runs.
void on_main_window_event(App& app, const WindowEvent& event, const OnboardedQuery& onboarded);

// A second launch: focuses the visible panel, else toggles it.
void on_second_instance(App& app);

using Sleeper = std::function<void(std::chrono::milliseconds)>;
// The real sleep, for thread bodies.
void sleep_real(std::chrono::milliseconds d);

// Thread body: after 900 ms posts one toggle to the event loop.
void delayed_panel_show(App app, const Sleeper& sleep = sleep_real);

}  // namespace pelune
