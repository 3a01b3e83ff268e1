#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/notifier.h"
#include "platform/shell.h"

namespace pelune {

// Records every request; tests read the fields and the call log.
class FakePanelWindow final : public PanelWindow {
 public:
  std::optional<bool> visible = false;  // nullopt: the query fails
  std::optional<MonitorInfo> monitor = MonitorInfo{1920, 1080, 1};
  // The desktop's monitors for monitor_at; empty: the window's monitor is the only one.
  std::vector<MonitorInfo> monitors;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;
  std::optional<std::pair<double, double>> size;
  std::vector<std::string> calls;
  WindowEventHandler event_handler;
  // A layer surface: placed by anchoring, never by position.
  bool layer_surface = false;
  std::optional<Anchoring> anchoring;

  std::optional<bool> is_visible() override { return visible; }
  void show() override {
    calls.push_back("show");
    if (visible) visible = true;
  }
  void hide() override {
    calls.push_back("hide");
    if (visible) visible = false;
  }
  void set_focus() override { calls.push_back("focus"); }
  void set_position(std::int32_t x, std::int32_t y) override {
    calls.push_back("position");
    position = {x, y};
  }
  void set_size(double w, double h) override {
    calls.push_back("size");
    size = {w, h};
  }
  bool anchored() override { return layer_surface; }
  void set_anchoring(const Anchoring& a) override {
    calls.push_back("anchoring");
    anchoring = a;
  }
  std::optional<MonitorInfo> current_monitor() override { return monitor; }
  // The monitor holding the point, else the nearest, as a display server answers.
  std::optional<MonitorInfo> monitor_at(double x, double y) override {
    if (monitors.empty()) return monitor;
    const auto distance = [x, y](const MonitorInfo& m) {
      const double dx = std::max({m.x - x, 0.0, x - (m.x + m.width)});
      const double dy = std::max({m.y - y, 0.0, y - (m.y + m.height)});
      return dx * dx + dy * dy;
    };
    return *std::min_element(monitors.begin(), monitors.end(), [&](const auto& a, const auto& b) {
      return distance(a) < distance(b);
    });
  }
  void set_event_handler(WindowEventHandler handler) override {
    event_handler = std::move(handler);
  }
  // Delivers an event as the backend would; false when no handler is registered.
  bool fire(WindowEventKind kind) {
    if (!event_handler) return false;
    event_handler(WindowEvent{kind});
    return true;
  }
};

class FakeShell final : public Shell {
 public:
  // Holds the window "main" unless a test removes it.
  std::unique_ptr<FakePanelWindow> main = std::make_unique<FakePanelWindow>();
  std::vector<std::pair<std::string, nlohmann::json>> emitted;
  std::vector<std::function<void()>> posted;
  std::vector<std::function<void()>> tasks;
  std::optional<int> exit_code;

  PanelWindow* window(std::string_view label) override {
    return label == "main" ? main.get() : nullptr;
  }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    emitted.emplace_back(std::string(event), payload);
  }
  bool post_to_main(std::function<void()> fn) override {
    posted.push_back(std::move(fn));
    return true;
  }
  void exit(int code) override { exit_code = code; }
  // Keeps background tasks until the test runs them.
  void spawn_task(std::function<void()> fn) override { tasks.push_back(std::move(fn)); }

  // Runs what other threads posted, as the event loop would.
  void run_posted() {
    auto work = std::move(posted);
    posted.clear();
    for (auto& fn : work) fn();
  }
  void run_tasks() {
    auto work = std::move(tasks);
    tasks.clear();
    for (auto& fn : work) fn();
  }
};

class RecordingNotifier final : public Notifier {
 public:
  std::vector<std::pair<std::string, std::string>> shown;
  void show(const std::string& title, const std::string& body) override {
    std::lock_guard lock(mutex_);
    shown.emplace_back(title, body);
  }
  std::vector<std::pair<std::string, std::string>> snapshot() const {
    std::lock_guard lock(mutex_);
    return shown;
  }

 private:
  mutable std::mutex mutex_;
};

}  // namespace pelune
