#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/activity_probe.h"

// What the activity probe decides from what the session offers, without talking to it.

namespace pelune {

// The idle timeout registered with compositors that only report "idle for that long now" and
// "input again". Short, so that the idle time of a sample is off by less than a second while the
// user is active; long enough that typing makes no stream of events (one pair per pause).
inline constexpr std::uint32_t IDLE_NOTIFY_TIMEOUT_MS = 1000;

// The millisecond tick counter the samplers' InputTicks are made of: the monotonic clock, modulo
// 2^32.
std::uint32_t monotonic_tick();

// Idle time from those two events. Ticks are readings of a millisecond counter that wraps at 2^32
// (the monotonic clock's, which stands still while the machine sleeps, as the samplers expect).
class IdleFromEvents {
 public:
  explicit IdleFromEvents(std::uint32_t timeout_ms) : timeout_ms_(timeout_ms) {}
  // The compositor said the seat has been idle for the timeout; `tick` is when that arrived.
  void went_idle(std::uint32_t tick) { last_input_ = tick - timeout_ms_; }
  void resumed() { last_input_.reset(); }
  // While idle, the last input was one timeout before the event; while active it was less than
  // a timeout ago, and counts as now.
  InputTicks at(std::uint32_t now) const { return InputTicks{now, last_input_.value_or(now)}; }

 private:
  std::uint32_t timeout_ms_;
  std::optional<std::uint32_t> last_input_;
};

// The foreground application from a compositor's list of toplevels. Each toplevel's app_id and
// state arrive as pending changes that its "done" applies at once.
class ToplevelTracker {
 public:
  using Key = std::uintptr_t;
  void app_id(Key toplevel, std::string_view id);
  void activated(Key toplevel, bool on);
  void done(Key toplevel);
  void closed(Key toplevel);
  // The app_id of the activated toplevel (the latest activated when a compositor has several
  // seats); nullopt when none is.
  std::optional<std::string> foreground() const;

 private:
  struct Toplevel {
    std::string pending_id, id;
    bool pending_activated = false, activated = false;
    std::uint64_t activated_at = 0;
  };
  std::map<Key, Toplevel> toplevels_;
  std::uint64_t activations_ = 0;
};

// What the session offers the probe.
struct ActivityOffers {
  bool wayland_session = false;  // a Wayland display answered
  bool mutter_idle_monitor = false;
  bool ext_idle_notifier = false;
  bool kde_idle = false;
  bool foreign_toplevel = false;
  bool x11_display = false;
  bool x11_screensaver = false;
};

enum class IdleSource { MutterIdleMonitor, ExtIdleNotifier, KdeIdle, XScreenSaver, None };
enum class ForegroundSource { ForeignToplevel, X11ActiveWindow, None };

struct ActivitySources {
  IdleSource idle = IdleSource::None;
  ForegroundSource foreground = ForegroundSource::None;
  bool operator==(const ActivitySources&) const = default;
};

// On Wayland the compositor's own answers come first; X11's there only see X windows, so the
// active X window is no foreground application of a Wayland session. On X11, X11's answers.
ActivitySources choose_activity_sources(const ActivityOffers& offers);

std::string_view idle_source_name(IdleSource source);
std::string_view foreground_source_name(ForegroundSource source);

}  // namespace pelune
