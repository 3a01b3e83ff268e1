#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/activity_probe.h"

typedef struct _XDisplay Display;

namespace pelune {

// Idle time from the XScreenSaver extension and the foreground application from the window
// manager's _NET_ACTIVE_WINDOW → _NET_WM_PID → /proc/PID/exe. Owns one X connection, opened on
// first use (and retried while there is none); every query holds the probe's lock, so the
// sampler threads never share the connection at the same time.
class X11ActivityProbe final : public ActivityProbe {
 public:
  // nullopt: the display named by $DISPLAY.
  explicit X11ActivityProbe(std::optional<std::string> display_name = std::nullopt);
  ~X11ActivityProbe() override;
  X11ActivityProbe(const X11ActivityProbe&) = delete;
  X11ActivityProbe& operator=(const X11ActivityProbe&) = delete;

  std::optional<InputTicks> input_ticks() override;
  std::optional<ForegroundApp> foreground_app() override;

  // The executable path behind the active window, as raw bytes; nullopt when a link is missing.
  std::optional<std::string> foreground_image_path();

  // Whether the display opens.
  bool can_connect();

  // The milliseconds since the last input as the server reports them; nullopt on failure.
  std::optional<unsigned long> idle_milliseconds();

 private:
  Display* display();  // caller holds mutex_

  std::mutex mutex_;
  std::optional<std::string> display_name_;
  Display* display_ = nullptr;
  std::optional<bool> has_screensaver_;
};

}  // namespace pelune
