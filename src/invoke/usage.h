#pragma once

#include <string>

namespace pelune {

// pelune-invoke's usage: its forms, every command with its arguments (from the bridge's own
// table), where each one runs and the exit codes.
std::string invoke_usage();

}  // namespace pelune
