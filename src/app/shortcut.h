#pragma once

#include "base/app.h"
#include "platform/shortcut.h"

namespace pelune {

// Ctrl+Alt+Shift+N: exactly these three modifiers.
inline constexpr Shortcut PANEL_SHORTCUT{MODIFIER_CONTROL | MODIFIER_ALT | MODIFIER_SHIFT, 'N'};

// Toggles the panel when PANEL_SHORTCUT is pressed; releases and other combinations do nothing.
void on_global_shortcut(App& app, const Shortcut& shortcut, ShortcutState state);

// Registers PANEL_SHORTCUT; a failure goes to stderr as "global-shortcut register failed: ..."
// and the program runs on without it.
void register_panel_shortcut(GlobalShortcuts& shortcuts);

}  // namespace pelune
