/*
 * Ties the panel's key combination to toggle_panel and sends both immediate and late registration
 * failures through one reporter.
 */
#include "app/shortcut.h"

#include <cstdio>
#include <string>

#include "app/panel.h"

namespace pelune {

void on_global_shortcut(App& app, const Shortcut& shortcut, ShortcutState state) {
  if (shortcut == PANEL_SHORTCUT && state == ShortcutState::Pressed) toggle_panel(app);
}

namespace {

void report_failure(const std::string& reason) {
  std::fprintf(stderr, "global-shortcut register failed: %s\n", reason.c_str());
}

}  // namespace

void register_panel_shortcut(GlobalShortcuts& shortcuts) {
  // Set before registering, so a failure reported later already has somewhere to go.
  shortcuts.set_late_failure_handler(report_failure);
  if (auto registered = shortcuts.register_shortcut(PANEL_SHORTCUT); !registered) {
    report_failure(registered.error());
  }
}

}  // namespace pelune
