/*
 * Picks the session's activity sources once, in the constructor, and then answers each sample from
 * the chosen ones. Construction connects to what may answer, records the offers, lets
 * choose_activity_sources decide, starts the Wayland watcher and frees the backends not chosen.
 * The sampling methods switch on sources_ and use the matching backend pointer unchecked, so
 * sources_ and the pointers must stay in step.
 */
#include "backends/wayland/desktop_activity_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "backends/wayland/mutter_idle_monitor.h"
#include "backends/wayland/wayland_activity.h"
#include "backends/x11/x11_activity_probe.h"

namespace pelune {
namespace {

// Either variable is enough, and an empty WAYLAND_DISPLAY counts as unset. This only permits a
// connection attempt; the session counts as Wayland once that attempt succeeds.
bool wayland_session() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (type && std::string_view(type) == "wayland");
}

InputTicks ticks_for_idle(std::uint64_t idle_ms) {
  const std::uint32_t now = monotonic_tick();
  // Unsigned subtraction wraps with the tick counter: at tick 500 with 2000 ms idle the last input
  // is 4294965796, and now minus that is 2000 again modulo 2^32.
  return InputTicks{now, static_cast<std::uint32_t>(now - static_cast<std::uint32_t>(idle_ms))};
}

void say(std::string_view line) {
  std::fprintf(stderr, "activity: %.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

DesktopActivityProbe::DesktopActivityProbe() {
  ActivityOffers offers;
  if (wayland_session()) wayland_ = WaylandActivity::connect();
  if (wayland_) {
    offers.wayland_session = true;
    offers.ext_idle_notifier = wayland_->offers_ext_idle();
    offers.kde_idle = wayland_->offers_kde_idle();
    offers.foreign_toplevel = wayland_->offers_foreign_toplevel();
  }
  mutter_ = std::make_unique<MutterIdleMonitor>();
  // The monitor counts as offered only after it has answered a real query, so this call may wait
  // for the session bus.
  offers.mutter_idle_monitor = mutter_->idle_milliseconds().has_value();
  // X11 is asked only where it may answer: on X11 sessions, and on Wayland when nothing else
  // gives the idle time (opening the display may start XWayland).
  if (!offers.wayland_session || choose_activity_sources(offers).idle == IdleSource::None) {
    x11_ = std::make_unique<X11ActivityProbe>();
    offers.x11_screensaver = x11_->idle_milliseconds().has_value();
    // An idle time from X11 already proves that the display opens, so can_connect() runs only
    // without one.
    offers.x11_display = offers.x11_screensaver || x11_->can_connect();
  }
  sources_ = choose_activity_sources(offers);

  if (wayland_) {
    const bool toplevels = sources_.foreground == ForegroundSource::ForeignToplevel;
    if (!wayland_->start(sources_.idle, toplevels)) {
      wayland_.reset();
      // An idle time from Mutter or X11 does not depend on the Wayland connection and survives its
      // failure.
      if (sources_.idle == IdleSource::ExtIdleNotifier || sources_.idle == IdleSource::KdeIdle)
        sources_.idle = IdleSource::None;
      if (toplevels) sources_.foreground = ForegroundSource::None;
    }
  }
  if (sources_.idle != IdleSource::MutterIdleMonitor) mutter_.reset();
  if (sources_.idle != IdleSource::XScreenSaver &&
      sources_.foreground != ForegroundSource::X11ActiveWindow)
    x11_.reset();

  if (sources_.idle == IdleSource::None) {
    // Marks the failure as reported, so input_ticks() does not report it again at the first
    // sample.
    idle_failure_said_ = true;
    say("no idle time on this desktop (no idle monitor, idle protocol or screen saver "
        "extension); the user counts as present");
  }
  if (sources_.foreground == ForegroundSource::None) {
    say("no foreground application on this desktop (no foreign-toplevel protocol or X11 "
        "session); it counts as unknown");
  }
}

DesktopActivityProbe::~DesktopActivityProbe() = default;

std::optional<InputTicks> DesktopActivityProbe::input_ticks() {
  std::optional<InputTicks> ticks;
  switch (sources_.idle) {
    case IdleSource::MutterIdleMonitor:
      if (auto idle = mutter_->idle_milliseconds()) ticks = ticks_for_idle(*idle);
      break;
    case IdleSource::ExtIdleNotifier:
    case IdleSource::KdeIdle:
      ticks = wayland_->input_ticks();
      break;
    case IdleSource::XScreenSaver:
      ticks = x11_->input_ticks();
      break;
    case IdleSource::None:
      break;
  }
  // The exchange runs only when a sample fails, and it lets one caller print even if several
  // threads fail at the same time.
  if (!ticks && !idle_failure_said_.exchange(true)) {
    const std::string_view name = idle_source_name(sources_.idle);
    std::fprintf(stderr,
                 "activity: %.*s gave no idle time; the user counts as present while "
                 "it does not\n",
                 static_cast<int>(name.size()), name.data());
  }
  return ticks;
}

std::optional<ForegroundApp> DesktopActivityProbe::foreground_app() {
  switch (sources_.foreground) {
    case ForegroundSource::ForeignToplevel:
      return wayland_->foreground_app();
    case ForegroundSource::X11ActiveWindow:
      return x11_->foreground_app();
    case ForegroundSource::None:
      break;
  }
  return std::nullopt;
}

}  // namespace pelune
