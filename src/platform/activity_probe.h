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

// What the activity samplers ask the desktop. Both queries may be called from different threads.
class ActivityProbe {
 public:
  virtual ~ActivityProbe() = default;
  // nullopt when the desktop cannot tell (no display, no extension, failed query).
  virtual std::optional<InputTicks> input_ticks() = 0;
  // Path of the executable behind the foreground window, as raw bytes; nullopt when any link of
  // the chain is missing.
  virtual std::optional<std::string> foreground_image_path() = 0;
};

}  // namespace pelune
