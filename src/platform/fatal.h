#pragma once

#include <string_view>

namespace pelune {

// The exit code of a program that cannot build itself or start what it needs.
inline constexpr int EXIT_FATAL = 101;

// Writes the message and a line end to standard error and ends the process at once: detached
// threads may still be using what normal exit would destroy.
[[noreturn]] void exit_fatal(std::string_view message);

}  // namespace pelune
