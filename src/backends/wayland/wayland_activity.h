#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "backends/wayland/activity_sources.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct zwlr_foreign_toplevel_manager_v1;

namespace pelune {

// Idle time and the foreground application from the compositor, over a connection of its own
// (whatever back end the toolkit uses), whose events one thread of its own dispatches as they
// come: the idle events must be timed when they arrive, not at the next sample.
class WaylandActivity {
 public:
  // nullptr when no Wayland display answers.
  static std::unique_ptr<WaylandActivity> connect();
  ~WaylandActivity();
  WaylandActivity(const WaylandActivity&) = delete;
  WaylandActivity& operator=(const WaylandActivity&) = delete;

  bool offers_ext_idle() const { return ext_idle_notifier_ != nullptr; }
  bool offers_kde_idle() const { return kde_idle_ != nullptr; }
  bool offers_foreign_toplevel() const { return toplevel_manager_ != nullptr; }

  // Asks for the chosen events (idle: ExtIdleNotifier or KdeIdle, or None) and starts the thread.
  // False when the connection failed on the way.
  bool start(IdleSource idle, bool toplevels);

  // nullopt when no idle events were asked for or the connection is gone.
  std::optional<InputTicks> input_ticks();
  // The activated toplevel's app_id; nullopt when none is, or the connection is gone.
  std::optional<ForegroundApp> foreground_app();

  // For the listeners, on the dispatch thread.
  void on_global(wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version);
  void on_idled();
  void on_resumed();
  ToplevelTracker& toplevels() { return toplevels_; }  // dispatch thread, under mutex()
  std::mutex& mutex() { return mutex_; }

 private:
  explicit WaylandActivity(wl_display* display);
  void run();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* ext_idle_notifier_ = nullptr;
  ext_idle_notification_v1* ext_notification_ = nullptr;
  org_kde_kwin_idle* kde_idle_ = nullptr;
  org_kde_kwin_idle_timeout* kde_timeout_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevel_manager_ = nullptr;
  int wake_fd_ = -1;
  std::thread thread_;

  std::mutex mutex_;  // guards what follows; the dispatch thread writes, the samplers read
  bool watching_idle_ = false;
  bool watching_toplevels_ = false;
  bool broken_ = false;
  IdleFromEvents idle_{IDLE_NOTIFY_TIMEOUT_MS};
  ToplevelTracker toplevels_;
};

}  // namespace pelune
