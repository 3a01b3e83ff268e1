#pragma once

#include <string_view>

#include "base/app.h"
#include "platform/command_result.h"

namespace pelune {

// One command that a script sent, with its arguments as JSON text: the text judged and parsed,
// then run through handle_invoke as the web UI's calls are.
CommandResult run_script_command(std::string_view name, std::string_view args_json, App& app);

}  // namespace pelune
