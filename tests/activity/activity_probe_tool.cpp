// The session's activity probe, asked line by line on standard input, so that a test driving a
// real compositor can read it between its own inputs:
//   sources  →  "idle=NAME foreground=NAME"
//   idle     →  the idle milliseconds, or "none"
//   app      →  the foreground application's name as the samplers store it, or "none"
#include <iostream>
#include <string>

#include "backends/wayland/desktop_activity_probe.h"
#include "situational/app_name.h"

int main() {
  pelune::DesktopActivityProbe probe;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "sources") {
      const pelune::ActivitySources s = probe.sources();
      std::cout << "idle=" << pelune::idle_source_name(s.idle)
                << " foreground=" << pelune::foreground_source_name(s.foreground) << '\n';
    } else if (line == "idle") {
      if (const auto ticks = probe.input_ticks()) {
        const std::uint32_t idle_ms = ticks->now - ticks->last_input;
        std::cout << idle_ms << '\n';
      } else {
        std::cout << "none\n";
      }
    } else if (line == "app") {
      std::optional<std::string> name;
      if (const auto app = probe.foreground_app()) name = pelune::app_name_of(*app);
      std::cout << (name ? *name : std::string("none")) << '\n';
    } else {
      std::cout << "unknown request\n";
    }
    std::cout.flush();
  }
  return 0;
}
