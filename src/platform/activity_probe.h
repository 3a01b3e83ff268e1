#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelune {

// Two readings of the system's millisecond tick counter: now, and at the last keyboard or mouse
// input. Both wrap at 2^32, so the idle time is their difference modulo 2^32.
struct InputTicks {
  std::uint32_t now = 0;
  std::uint32_t last_input = 0;
};

// What the desktop names the foreground application by.
struct ForegroundApp {
  enum class Kind {
    ImagePath,  // the path of the executable behind the window, as raw bytes
    AppId,      // the identifier the application gave its window (a Wayland app_id)
  };
  Kind kind = Kind::ImagePath;
  std::string text;
  bool operator==(const ForegroundApp&) const = default;
};

// What the activity samplers ask the desktop. Both queries may be called from different threads.
class ActivityProbe {
 public:
  virtual ~ActivityProbe() = default;
  // nullopt when the desktop cannot tell (no display, no extension, failed query).
  virtual std::optional<InputTicks> input_ticks() = 0;
  // The application of the foreground window; nullopt when any link of the chain is missing or
  // the desktop gives applications no view of other windows.
  virtual std::optional<ForegroundApp> foreground_app() = 0;
};

}  // namespace pelune
