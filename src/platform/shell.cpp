#include "platform/shell.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace pelune {

void Shell::spawn_task(std::function<void()> fn) {
  try {
    std::thread(std::move(fn)).detach();
  } catch (const std::system_error&) {
    // Only exhausted resources get here; the process cannot go on sensibly.
    std::fputs("failed to spawn thread\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
}

}  // namespace pelune
