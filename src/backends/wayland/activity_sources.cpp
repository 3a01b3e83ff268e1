/*
 * Keeps the activity logic that needs no connection: a wrapping millisecond tick, the foreground
 * window worked out from buffered per-toplevel changes, and the pick of one idle and one
 * foreground source from the offers. Toplevel changes stay pending until done() applies them
 * together, so foreground() reads applied state only. The tracker takes no lock, so callers on
 * several threads must serialise access.
 */
#include "backends/wayland/activity_sources.h"

#include <chrono>

namespace pelune {

std::uint32_t monotonic_tick() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

void ToplevelTracker::app_id(Key toplevel, std::string_view id) {
  toplevels_[toplevel].pending_id = std::string(id);
}

void ToplevelTracker::activated(Key toplevel, bool on) {
  toplevels_[toplevel].pending_activated = on;
}

void ToplevelTracker::done(Key toplevel) {
  Toplevel& t = toplevels_[toplevel];
  t.id = t.pending_id;
  // Only the step from inactive to active takes a new number. If A became active as 1 and B as 2,
  // a later done for A that changes just its id leaves A at 1, and B stays the foreground.
  if (t.pending_activated && !t.activated) t.activated_at = ++activations_;
  t.activated = t.pending_activated;
}

void ToplevelTracker::closed(Key toplevel) { toplevels_.erase(toplevel); }

std::optional<std::string> ToplevelTracker::foreground() const {
  const Toplevel* latest = nullptr;
  for (const auto& [key, t] : toplevels_) {
    if (t.activated && (!latest || t.activated_at > latest->activated_at)) latest = &t;
  }
  if (!latest) return std::nullopt;
  // An activated toplevel that never sent an app_id gives an empty string here, not nullopt.
  return latest->id;
}

ActivitySources choose_activity_sources(const ActivityOffers& o) {
  ActivitySources chosen;
  if (o.wayland_session) {
    if (o.mutter_idle_monitor) {
      chosen.idle = IdleSource::MutterIdleMonitor;
    } else if (o.ext_idle_notifier) {
      chosen.idle = IdleSource::ExtIdleNotifier;
    } else if (o.kde_idle) {
      chosen.idle = IdleSource::KdeIdle;
    } else if (o.x11_screensaver) {
      chosen.idle = IdleSource::XScreenSaver;
    }
    if (o.foreign_toplevel) chosen.foreground = ForegroundSource::ForeignToplevel;
    return chosen;
  }
  // The order differs from Wayland: the screen saver extension wins over Mutter's monitor here.
  if (o.x11_screensaver) {
    chosen.idle = IdleSource::XScreenSaver;
  } else if (o.mutter_idle_monitor) {
    chosen.idle = IdleSource::MutterIdleMonitor;
  }
  if (o.x11_display) chosen.foreground = ForegroundSource::X11ActiveWindow;
  return chosen;
}

std::string_view idle_source_name(IdleSource source) {
  switch (source) {
    case IdleSource::MutterIdleMonitor:
      return "org.gnome.Mutter.IdleMonitor";
    case IdleSource::ExtIdleNotifier:
      return "ext_idle_notifier_v1";
    case IdleSource::KdeIdle:
      return "org_kde_kwin_idle";
    case IdleSource::XScreenSaver:
      return "the X screen saver extension";
    case IdleSource::None:
      break;
  }
  return "none";
}

std::string_view foreground_source_name(ForegroundSource source) {
  switch (source) {
    case ForegroundSource::ForeignToplevel:
      return "zwlr_foreign_toplevel_manager_v1";
    case ForegroundSource::X11ActiveWindow:
      return "_NET_ACTIVE_WINDOW";
    case ForegroundSource::None:
      break;
  }
  return "none";
}

}  // namespace pelune
