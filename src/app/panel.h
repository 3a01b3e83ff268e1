#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/app.h"
#include "base/state.h"
#include "config/config.h"
#include "placement/placement.h"
#include "platform/shell.h"
#include "platform/window_event.h"

namespace pelune {

inline constexpr std::chrono::milliseconds RESHOW_GUARD_MS{250};
inline constexpr std::chrono::milliseconds FIRST_SHOW_DELAY_MS{900};
inline constexpr const char* PANEL_DID_SHOW = "panel_did_show";

// Hides the visible panel, else shows it beside the tray icon and emits "panel_did_show" —
// unless a show comes less than 250 ms after the last toggle, which is swallowed once.
// Event-loop thread only.
void toggle_panel(App& app);

// A shown panel placed again by the tray icon's latest rectangle: the host can move the icon
// while the panel is open (a host still laying itself out at login, other icons coming and going).
void follow_tray_icon(App& app);

// Answers whether onboarding is finished; asked afresh at every focus loss.
using OnboardedQuery = std::function<bool()>;

// Registers on_main_window_event as the panel window's handler; nothing without a window.
// The handler keeps its own copy of app.
void install_panel_window_handler(App& app, OnboardedQuery onboarded = is_onboarded);

// Hides the panel on focus loss, once onboarding is done and no practice runs.
void on_main_window_event(App& app, const WindowEvent& event, const OnboardedQuery& onboarded);

// The panel's page was thrown away (its web process ended) and a new one is loading: nothing the
// old page had started may outlive it. Its practice ends as when its player unmounts; a first-open
// claim whose greeting was not seen yet is handed back; the new page on a panel on screen is told
// of a showing, as it would have been. Event-loop thread only.
void on_page_replaced(App& app);

// A second launch: focuses the visible panel, else toggles it.
void on_second_instance(App& app);

// Thread body: after 900 ms posts one toggle to the event loop.
void delayed_panel_show(App app, const Sleeper& sleep = sleep_real);

}  // namespace pelune
