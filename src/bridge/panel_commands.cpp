#include "bridge/panel_commands.h"

#include <optional>

#include "placement/placement.h"

namespace pelune {

void hide_panel(App& app) {
  // Stamped even without a window, so every close restarts the reminder interval.
  app.state.last_session_time.set(app.clock.mono_now());
  if (PanelWindow* window = app.shell.window(PANEL_LABEL)) window->hide();
}

void resize_panel(App& app, double width, double height) {
  if (PanelWindow* window = app.shell.window(PANEL_LABEL)) window->set_size(width, height);
}

void set_session_active(App& app, bool active) { app.state.session_active.set(active); }

bool panel_opens_above_tray(App& app) {
  const std::optional<Rect> tray_rect = app.state.tray_rect.get();
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (!tray_rect || window == nullptr) return false;
  const std::optional<MonitorInfo> monitor = placement_monitor(*window, tray_rect);
  return monitor && panel_above_icon(*monitor, *tray_rect);
}

}  // namespace pelune
