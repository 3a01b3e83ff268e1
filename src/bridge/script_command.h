#pragma once

#include <string_view>

#include "base/app.h"
#include "platform/script_commands.h"

namespace pelune {

// One command that a script sent, with its arguments as JSON text: decoded and run as the web
// UI's are, the answer written as compact JSON.
ScriptAnswer run_script_command(std::string_view name, std::string_view args_json, App& app);

}  // namespace pelune
