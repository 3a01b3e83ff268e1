#include "app/shortcut.h"

#include <cstdio>

#include "app/panel.h"

namespace pelune {

void on_global_shortcut(App& app, const Shortcut& shortcut, ShortcutState state) {
  if (shortcut == PANEL_SHORTCUT && state == ShortcutState::Pressed) toggle_panel(app);
}

void register_panel_shortcut(GlobalShortcuts& shortcuts) {
  if (auto registered = shortcuts.register_shortcut(PANEL_SHORTCUT); !registered) {
    std::fprintf(stderr, "global-shortcut register failed: %s\n", registered.error().c_str());
  }
}

}  // namespace pelune
