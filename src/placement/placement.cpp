#include "placement/placement.h"

#include <cmath>
#include <limits>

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
  return PanelPosition{round_to_i32(monitor.x + clamp_axis(nx - monitor.x, pw, monitor.width, m)),
                       round_to_i32(monitor.y + clamp_axis(ny - monitor.y, ph, monitor.height, m))};
}

Anchoring panel_anchoring(const MonitorInfo& monitor, const std::optional<Rect>& tray_rect) {
  Anchoring a;
  a.vertical_gap = PANEL_MARGIN;
  a.horizontal_gap = PANEL_MARGIN;
  if (!tray_rect) return a;
  const Rect& r = *tray_rect;
  a.top = !panel_above_icon(monitor, r);
  a.right = r.x + r.width * 0.5 > monitor.x + monitor.width * 0.5;
  // The compositor keeps the panel off the bars vertically; across, the gap is measured from the
  // output's edge, in logical pixels.
  const PanelPosition pos = panel_position(monitor, r);
  const double left = pos.x - monitor.x;
  const double right = monitor.width - left - PANEL_WIDTH * monitor.scale;
  a.horizontal_gap = (a.right ? right : left) / monitor.scale;
  a.monitor = std::pair{monitor.x, monitor.y};
  return a;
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

}  // namespace pelune
