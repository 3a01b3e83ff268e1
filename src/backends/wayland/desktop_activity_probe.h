#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "backends/wayland/activity_sources.h"
#include "platform/activity_probe.h"

namespace pelune {

class MutterIdleMonitor;
class WaylandActivity;
class X11ActivityProbe;

// The activity probe of this session: the idle time and the foreground application from the
// sources the session offers, chosen once when it is made (choose_activity_sources). What it
// cannot find, it says once on standard error; the samplers then count the user as present.
class DesktopActivityProbe final : public ActivityProbe {
 public:
  DesktopActivityProbe();
  ~DesktopActivityProbe() override;
  DesktopActivityProbe(const DesktopActivityProbe&) = delete;
  DesktopActivityProbe& operator=(const DesktopActivityProbe&) = delete;

  std::optional<InputTicks> input_ticks() override;
  std::optional<ForegroundApp> foreground_app() override;

  ActivitySources sources() const { return sources_; }

 private:
  ActivitySources sources_;
  std::unique_ptr<WaylandActivity> wayland_;
  std::unique_ptr<MutterIdleMonitor> mutter_;
  std::unique_ptr<X11ActivityProbe> x11_;
  std::atomic<bool> idle_failure_said_{false};
};

}  // namespace pelune
