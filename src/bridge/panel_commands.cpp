#include "bridge/panel_commands.h"

#include <string_view>

namespace pelune {
namespace {

constexpr std::string_view MAIN_WINDOW_LABEL = "main";

}  // namespace

void hide_panel(App& app) {
  // Stamped even without a window, so every close restarts the reminder interval.
  app.state.last_session_time.set(app.clock.mono_now());
  if (PanelWindow* window = app.shell.window(MAIN_WINDOW_LABEL)) window->hide();
}

void resize_panel(App& app, double width, double height) {
  if (PanelWindow* window = app.shell.window(MAIN_WINDOW_LABEL)) window->set_size(width, height);
}

void set_session_active(App& app, bool active) { app.state.session_active.set(active); }

}  // namespace pelune
