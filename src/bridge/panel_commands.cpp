/*
 * Carries out the panel's commands on the app's state, its window and the saved config. The
 * pending first-open claim ties some of them together: claim_first_open_for_panel stores it and
 * set_session_active drops it when a practice begins. A flag links choose_analytics, which sets
 * it, to finish_onboarding, which clears it.
 */
#include "bridge/panel_commands.h"

#include <optional>

#include "config/config.h"
#include "placement/placement.h"
#include "telemetry/consent.h"

namespace pelune {

void hide_panel(App& app) {
  // Stamped even without a window, so every close restarts the reminder interval.
  app.state.last_session_time.set(app.clock.mono_now());
  if (PanelWindow* window = app.shell.window(PANEL_LABEL)) window->hide();
}

void resize_panel(App& app, double width, double height) {
  if (PanelWindow* window = app.shell.window(PANEL_LABEL)) window->set_size(width, height);
}

void set_session_active(App& app, bool active) {
  app.state.session_active.set(active);
  if (active) app.state.pending_first_open.set(std::nullopt);
}

bool claim_first_open_for_panel(App& app) {
  std::optional<FirstOpenClaim> claim = claim_first_open(app.clock);
  // Read before the move below, since a moved-from optional still reports a value.
  const bool first = claim.has_value();
  // A later claim comes from a later showing: the earlier one's greeting was on screen.
  app.state.pending_first_open.set(std::move(claim));
  return first;
}

std::expected<void, std::string> finish_onboarding(App& app) {
  app.state.onboarding_choice_made.set(false);
  return mark_onboarded();
}

std::expected<void, std::string> choose_analytics(App& app, bool granted) {
  // The flag is set before the save, so it stands even when saving the choice fails.
  if (!is_onboarded()) app.state.onboarding_choice_made.set(true);
  return set_analytics_consent(granted);
}

bool panel_opens_above_tray(App& app) {
  const std::optional<Rect> tray_rect = app.state.tray_rect.get();
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (!tray_rect || window == nullptr) return false;
  const std::optional<MonitorInfo> monitor = placement_monitor(*window, tray_rect);
  return monitor && panel_above_icon(*monitor, *tray_rect);
}

}  // namespace pelune
