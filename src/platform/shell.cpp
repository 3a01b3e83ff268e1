#include "platform/shell.h"

#include <system_error>
#include <thread>

#include "platform/fatal.h"

namespace pelune {

void Shell::spawn_task(std::function<void()> fn) {
  try {
    std::thread(std::move(fn)).detach();
  } catch (const std::system_error&) {
    // Only exhausted resources get here; the process cannot go on sensibly.
    exit_fatal("failed to spawn thread");
  }
}

}  // namespace pelune
