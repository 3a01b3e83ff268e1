#pragma once

#include <functional>
#include <string_view>

#include "platform/command_result.h"

namespace pelune {

// Runs one command that a script sent, on the event-loop thread: its name and its arguments as
// JSON text.
using ScriptCommandHandler =
    std::function<CommandResult(std::string_view name, std::string_view args_json)>;

}  // namespace pelune
