#pragma once

#include <expected>
#include <string>

#include "base/app.h"

namespace pelune {

// Bodies of the panel's bridge commands. They never fail: a missing window "main" or a dropped
// window request leaves the rest of the body in effect.

// Restarts the reminder interval from now, then hides the panel.
void hide_panel(App& app);
// Sets the panel's size in logical pixels, unbounded; the position stays.
void resize_panel(App& app, double width, double height);
// True while a practice runs; the focus-loss handler keeps the panel open then. A practice begun
// counts the day's greeting as seen.
void set_session_active(App& app, bool active);
// The day's first-open claim, kept as pending until its greeting counts as seen (a practice
// begun, the next claim, the panel hidden when the page is replaced).
bool claim_first_open_for_panel(App& app);
// The onboarding's last step.
std::expected<void, std::string> finish_onboarding(App& app);
// The analytics choice; made before the onboarding is finished, it is the onboarding's answer.
std::expected<void, std::string> choose_analytics(App& app, bool granted);
// True when the next showing opens above the tray icon; false below it, or before the icon has
// reported its rectangle.
bool panel_opens_above_tray(App& app);

}  // namespace pelune
