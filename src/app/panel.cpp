#include "app/panel.h"

#include <cmath>
#include <limits>
#include <thread>
#include <utility>

namespace pelune {

std::int32_t round_to_i32(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(r);
}

namespace {

// Keeps the far edge a margin inside the monitor, then the near edge; the near edge wins on a
// monitor too small for both.
double clamp_axis(double wanted, double extent, double limit, double margin) {
  double v = wanted + extent + margin > limit ? limit - extent - margin : wanted;
  if (v < margin) v = margin;
  return v;
}

}  // namespace

PanelPosition panel_position(const MonitorInfo& monitor, const std::optional<Rect>& tray_rect) {
  const double s = monitor.scale;
  const double pw = PANEL_WIDTH * s;
  const double ph = PANEL_HEIGHT * s;
  const double m = PANEL_MARGIN * s;
  double nx = 0;
  double ny = 0;
  if (tray_rect) {
    const Rect& r = *tray_rect;
    const double cx = r.x + r.width * 0.5;
    nx = cx - pw * 0.5;
    // An icon in the lower half gets the panel above it, otherwise below.
    ny = panel_above_icon(monitor, r) ? r.y - ph - m : r.y + r.height + m;
  } else {
    nx = monitor.x + monitor.width - pw - m;
    ny = monitor.y + monitor.height - ph - m - TASKBAR_ALLOWANCE * s;
  }
  // Clamped within the monitor's own rectangle, wherever it lies in the screen.
  return PanelPosition{
      round_to_i32(monitor.x + clamp_axis(nx - monitor.x, pw, monitor.width, m)),
      round_to_i32(monitor.y + clamp_axis(ny - monitor.y, ph, monitor.height, m))};
}

bool panel_above_icon(const MonitorInfo& monitor, const Rect& icon) {
  return icon.y + icon.height * 0.5 > monitor.y + monitor.height * 0.5;
}

std::optional<MonitorInfo> placement_monitor(PanelWindow& window,
                                             const std::optional<Rect>& tray_rect) {
  if (!tray_rect) return window.current_monitor();
  const Rect& r = *tray_rect;
  if (auto held = window.monitor_at(r.x + r.width * 0.5, r.y + r.height * 0.5)) return held;
  return window.current_monitor();
}

bool panel_opens_above_tray(App& app) {
  const std::optional<Rect> tray_rect = app.state.tray_rect.get();
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (!tray_rect || window == nullptr) return false;
  const std::optional<MonitorInfo> monitor = placement_monitor(*window, tray_rect);
  return monitor && panel_above_icon(*monitor, *tray_rect);
}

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
  const std::optional<Rect> tray_rect = app.state.tray_rect.get();
  if (const std::optional<MonitorInfo> monitor = placement_monitor(*window, tray_rect)) {
    const PanelPosition pos = panel_position(*monitor, tray_rect);
    window->set_position(pos.x, pos.y);
  }
  window->show();
  window->set_focus();
  app.shell.emit(PANEL_DID_SHOW, nullptr);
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

void on_second_instance(App& app) {
  PanelWindow* window = app.shell.window(PANEL_LABEL);
  if (window == nullptr) return;
  if (window->is_visible().value_or(false)) {
    window->set_focus();
    return;
  }
  toggle_panel(app);
}

void sleep_real(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

void delayed_panel_show(App app, const Sleeper& sleep) {
  sleep(FIRST_SHOW_DELAY_MS);
  // A toggle, not a show: a panel the user already opened is hidden again.
  app.shell.post_to_main([app]() mutable { toggle_panel(app); });
}

}  // namespace pelune
