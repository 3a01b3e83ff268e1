#pragma once

#include "base/app.h"

namespace pelune {

// Bodies of the panel's bridge commands. They never fail: a missing window "main" or a dropped
// window request leaves the rest of the body in effect.

// Restarts the reminder interval from now, then hides the panel.
void hide_panel(App& app);
// Sets the panel's size in logical pixels, unbounded; the position stays.
void resize_panel(App& app, double width, double height);
// True while a practice runs; the focus-loss handler keeps the panel open then.
void set_session_active(App& app, bool active);
// True when the next showing opens above the tray icon; false below it, or before the icon has
// reported its rectangle.
bool panel_opens_above_tray(App& app);

}  // namespace pelune
