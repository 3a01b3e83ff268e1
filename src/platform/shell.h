#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/window_event.h"

namespace pelune {

// A monitor: size in physical pixels, physical pixels per logical pixel, and the position of its
// top-left corner in the physical screen space that windows and tray icons are placed in.
struct MonitorInfo {
  double width = 0;
  double height = 0;
  double scale = 1;
  double x = 0;
  double y = 0;
};

// Where a window goes that the compositor places itself, by the edges of the output it is anchored
// to (a layer surface): one vertical and one horizontal edge, and the gap from each in logical
// pixels. The gaps count from the area that the desktop's bars leave free, so the window never
// covers a bar. `monitor` names the output by its top-left corner (physical pixels); none lets the
// compositor choose.
struct Anchoring {
  bool top = true;    // else the bottom edge
  bool right = true;  // else the left edge
  double vertical_gap = 0;
  double horizontal_gap = 0;
  std::optional<std::pair<double, double>> monitor;
  bool operator==(const Anchoring&) const = default;
};

// One window of the desktop shell. Requests drop their own failures.
class PanelWindow {
 public:
  virtual ~PanelWindow() = default;
  // nullopt when the query fails.
  virtual std::optional<bool> is_visible() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_focus() = 0;
  virtual void set_position(std::int32_t x, std::int32_t y) = 0;  // physical pixels
  virtual void set_size(double width, double height) = 0;         // logical pixels
  // nullopt when the shell knows no monitor for the window.
  virtual std::optional<MonitorInfo> current_monitor() = 0;
  // The monitor holding a point of the physical screen space (the nearest one when none does);
  // nullopt when the shell knows none. A single-monitor shell answers its window's monitor.
  virtual std::optional<MonitorInfo> monitor_at(double x, double y) {
    (void)x;
    (void)y;
    return current_monitor();
  }
  // True for a window that the compositor places by anchoring: set_anchoring, not set_position.
  virtual bool anchored() { return false; }
  virtual void set_anchoring(const Anchoring& anchoring) { (void)anchoring; }
  // Replaces the window's event handler. A window without native events drops it.
  virtual void set_event_handler(WindowEventHandler handler) { (void)handler; }
};

// The desktop web-view shell as the core sees it.
class Shell {
 public:
  virtual ~Shell() = default;
  // nullptr when there is no window with that label.
  virtual PanelWindow* window(std::string_view label) = 0;
  // Sends an event to every web view; failures are dropped.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  // Runs fn on the event-loop thread. False when it cannot be posted.
  virtual bool post_to_main(std::function<void()> fn) = 0;
  // Ends the event loop with this exit code.
  virtual void exit(int code) = 0;
  // Runs fn on a thread of its own, away from the event loop, and returns at once; nothing waits
  // for it. A thread that cannot be started is a fatal error ("failed to spawn thread", 101).
  virtual void spawn_task(std::function<void()> fn);
};

}  // namespace pelune
