#include "backends/x11/x11_activity_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <chrono>
#include <cstdint>

#include "backends/x11/process_image.h"

namespace pelune {
namespace {

// The connection whose requests this thread is making right now.
thread_local Display* t_probing = nullptr;
XErrorHandler g_previous_handler = nullptr;
std::once_flag g_handler_installed;

// Xlib's default handler ends the process. An error on our own connection (a window destroyed
// between two requests) only means "no answer"; errors of other connections go on as before.
int probe_error_handler(Display* display, XErrorEvent* event) {
  if (display == t_probing) return 0;
  return g_previous_handler(display, event);
}

struct Probing {
  explicit Probing(Display* d) { t_probing = d; }
  ~Probing() { t_probing = nullptr; }
  Probing(const Probing&) = delete;
  Probing& operator=(const Probing&) = delete;
};

// The first 32-bit item of a window property of the given type, or nullopt.
std::optional<unsigned long> first_item(Display* d, Window w, Atom property, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(d, w, property, 0, 1, False, type, &actual_type, &format,
                                        &count, &after, &data);
  std::optional<unsigned long> value;
  // Format 32 items arrive as longs.
  if (status == Success && data && actual_type == type && format == 32 && count >= 1)
    value = reinterpret_cast<unsigned long*>(data)[0];
  if (data) XFree(data);
  return value;
}

// The millisecond tick counter's counterpart: the monotonic clock since boot, modulo 2^32.
std::uint32_t tick_count() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count());
}

}  // namespace

X11ActivityProbe::X11ActivityProbe(std::optional<std::string> display_name)
    : display_name_(std::move(display_name)) {
  std::call_once(g_handler_installed,
                 [] { g_previous_handler = XSetErrorHandler(probe_error_handler); });
}

X11ActivityProbe::~X11ActivityProbe() {
  if (display_) XCloseDisplay(display_);
}

Display* X11ActivityProbe::display() {
  if (!display_) display_ = XOpenDisplay(display_name_ ? display_name_->c_str() : nullptr);
  return display_;
}

bool X11ActivityProbe::can_connect() {
  std::lock_guard lock(mutex_);
  return display() != nullptr;
}

std::optional<unsigned long> X11ActivityProbe::idle_milliseconds() {
  std::lock_guard lock(mutex_);
  Display* d = display();
  if (!d) return std::nullopt;
  Probing probing(d);
  if (!has_screensaver_) {
    int event_base = 0, error_base = 0;
    has_screensaver_ = XScreenSaverQueryExtension(d, &event_base, &error_base) != 0;
  }
  if (!*has_screensaver_) return std::nullopt;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info) return std::nullopt;
  std::optional<unsigned long> idle;
  if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info)) idle = info->idle;
  XFree(info);
  return idle;
}

std::optional<InputTicks> X11ActivityProbe::input_ticks() {
  const std::optional<unsigned long> idle = idle_milliseconds();
  if (!idle) return std::nullopt;
  // The server gives the idle time itself; express it as the pair of tick readings the samplers
  // take, so their wrapping 32-bit difference gives it back.
  const std::uint32_t now = tick_count();
  return InputTicks{now, static_cast<std::uint32_t>(now - static_cast<std::uint32_t>(*idle))};
}

std::optional<std::string> X11ActivityProbe::foreground_image_path() {
  std::optional<unsigned long> pid;
  {
    std::lock_guard lock(mutex_);
    Display* d = display();
    if (!d) return std::nullopt;
    Probing probing(d);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    const Atom wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    const std::optional<unsigned long> window =
        first_item(d, DefaultRootWindow(d), active, XA_WINDOW);
    if (!window || *window == None) return std::nullopt;
    pid = first_item(d, static_cast<Window>(*window), wm_pid, XA_CARDINAL);
  }
  if (!pid || *pid == 0) return std::nullopt;
  return process_image_path(static_cast<long>(*pid));
}

std::optional<ForegroundApp> X11ActivityProbe::foreground_app() {
  std::optional<std::string> path = foreground_image_path();
  if (!path) return std::nullopt;
  return ForegroundApp{ForegroundApp::Kind::ImagePath, std::move(*path)};
}

}  // namespace pelune
