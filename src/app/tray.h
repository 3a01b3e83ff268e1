#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/app.h"
#include "platform/tray.h"

namespace pelune {

inline constexpr const char* TRAY_ID = "tray";
inline constexpr const char* TRAY_TOOLTIP = "Pelune \u00b7 Breathe (Ctrl+Alt+Shift+N)";
inline constexpr const char* MENU_SHOW = "show";
inline constexpr const char* MENU_SNOOZE_1H = "snooze_1h";
inline constexpr const char* MENU_CHECK_UPDATES = "check_updates";
inline constexpr const char* MENU_QUIT = "quit";
inline constexpr std::uint64_t TRAY_SNOOZE_MINUTES = 60;

// The icon's id, tooltip and the seven menu rows.
TrayIconSpec tray_icon_spec();

// Builds the tray icon with its two handlers bound to app. The error of the first thing the
// backend could not create.
std::expected<void, std::string> build_tray(App& app, TrayHost& host);

// Stores the icon's rectangle from every event that has one; a left-button release toggles the
// panel.
void on_tray_icon_event(App& app, const TrayEvent& event);

// The four menu entries; any other id does nothing.
void on_menu_event(App& app, const MenuEvent& event);

}  // namespace pelune
