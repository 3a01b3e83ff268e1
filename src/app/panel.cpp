#include "app/panel.h"

#include <thread>
#include <utility>

#include "bridge/panel_commands.h"

namespace pelune {

namespace {

void place_by_tray(App& app, PanelWindow& window) {
  const std::optional<Rect> tray_rect = app.state.tray_rect.get();
  if (const std::optional<MonitorInfo> monitor = placement_monitor(window, tray_rect)) {
    if (window.anchored()) {
      window.set_anchoring(panel_anchoring(*monitor, tray_rect));
      return;
    }
    const PanelPosition pos = panel_position(*monitor, tray_rect);
    window.set_position(pos.x, pos.y);
  }
}

}  // namespace

void toggle_panel(App& app) {
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (window == nullptr) return;
  const MonoInstant now = app.clock.mono_now();
  if (window->is_visible().value_or(false)) {
    window->hide();
    app.state.last_tray_toggle.set(now);
    return;
  }
  // One check-and-stamp: a show right after a hide (often the focus loss caused by the very
  // click that asks to show) is swallowed, and the swallow clears the stamp.
  const bool swallowed = app.state.last_tray_toggle.update([&](std::optional<MonoInstant>& last) {
    if (last && now - *last < RESHOW_GUARD_MS) {
      last.reset();
      return true;
    }
    last = now;
    return false;
  });
  if (swallowed) return;
  place_by_tray(app, *window);
  window->show();
  window->set_focus();
  app.shell.emit(PANEL_DID_SHOW, nullptr);
}

void follow_tray_icon(App& app) {
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (window == nullptr || !window->is_visible().value_or(false)) return;
  place_by_tray(app, *window);
}

void on_main_window_event(App& app, const WindowEvent& event, const OnboardedQuery& onboarded) {
  if (event.kind != WindowEventKind::FocusLost) return;
  // The panel stays open while onboarding is unfinished and while a practice runs.
  if (!onboarded()) return;
  if (app.state.session_active.get()) return;
  if (PanelWindow* window = app.shell.window(PANEL_LABEL)) window->hide();
  app.state.last_tray_toggle.set(app.clock.mono_now());
}

void install_panel_window_handler(App& app, OnboardedQuery onboarded) {
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (window == nullptr) return;
  window->set_event_handler([app, onboarded = std::move(onboarded)](const WindowEvent& event) {
    App handle = app;
    on_main_window_event(handle, event, onboarded);
  });
}

void on_page_replaced(App& app) {
  app.state.session_active.set(false);
  // The consent was chosen, and the page went before the onboarding's last step.
  if (app.state.onboarding_choice_made.get()) (void)finish_onboarding(app);
  const std::optional<FirstOpenClaim> pending = app.state.pending_first_open.update(
      [](std::optional<FirstOpenClaim>& claim) { return std::exchange(claim, std::nullopt); });
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  // Hidden: the showing that claimed is over, and its greeting was on screen.
  if (window == nullptr || !window->is_visible().value_or(false)) return;
  if (pending) hand_back_first_open(*pending);
  app.shell.emit(PANEL_DID_SHOW, nullptr);
}

void on_second_instance(App& app) {
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (window == nullptr) return;
  if (window->is_visible().value_or(false)) {
    window->set_focus();
    return;
  }
  toggle_panel(app);
}

void delayed_panel_show(App app, const Sleeper& sleep) {
  sleep(FIRST_SHOW_DELAY_MS);
  // A toggle, not a show: a panel the user already opened is hidden again.
  app.shell.post_to_main([app]() mutable { toggle_panel(app); });
}

}  // namespace pelune
