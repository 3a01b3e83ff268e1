#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/app.h"
#include "bridge/commands.h"
#include "platform/command_result.h"

namespace pelune {

// A call whose arguments fit its command's declarations; `args` refers to the call's arguments.
struct CheckedCall {
  const Command* command;
  DecodedArgs args;
};

// The command that a call names, with its arguments decoded; refused otherwise. A name that is
// no command is refused without reading the arguments.
std::expected<CheckedCall, CallError> check_call(std::string_view name, const nlohmann::json& args);
std::expected<CheckedCall, CallError> check_call(std::string_view, const nlohmann::json&&) = delete;

// The one way into a command, for every caller: checks the call, runs the body on the calling
// thread. `args` is the call's arguments as parsed from JSON text (JSCValue → jsc_value_to_json
// → parse), so whole numbers are unsigned integers and 5.0 stays a float. A body that throws is
// a failure.
CommandResult handle_invoke(std::string_view name, const nlohmann::json& args, App& app);

// The refusal text for a name that is no command.
std::string unknown_command_text(std::string_view name);

}  // namespace pelune
