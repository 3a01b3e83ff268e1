#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/app.h"

namespace pelune {

struct InvokeOutcome {
  enum class Kind { NotHandled, Refused, Ok, Error } kind;
  // Ok: the answer (records keep their declared key order); Refused/Error: a JSON string with
  // the text; NotHandled: null.
  nlohmann::ordered_json value;
};

// Runs one of the web UI's commands on the calling thread. `args` is the call's arguments as
// parsed from JSON text (JSCValue → jsc_value_to_json → parse), so whole numbers are unsigned
// integers and 5.0 stays a float. A name that is no command is NotHandled and its arguments are
// not read; the caller refuses it (unknown_command_text).
InvokeOutcome handle_invoke(std::string_view name, const nlohmann::json& args, App& app);

// The refusal text for a name that handle_invoke did not handle.
std::string unknown_command_text(std::string_view name);

}  // namespace pelune
