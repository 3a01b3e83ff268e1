/*
 * Reports a fatal error and quits without running destructors or atexit handlers.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace pelune {

void exit_fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  // _Exit may drop buffered output; nullptr flushes all open output streams.
  std::fflush(nullptr);
  std::_Exit(EXIT_FATAL);
}

}  // namespace pelune
