#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pelune {

// The answer to one command that a script sent to the running program.
struct ScriptAnswer {
  enum class Kind {
    Ok,       // text: the answer as compact JSON
    Failed,   // text: the body's error text
    Refused,  // text: why the call was refused (unknown name, arguments that do not fit)
  } kind;
  std::string text;
};

// Runs one command on the event-loop thread: its name and its arguments as JSON text.
using ScriptCommandHandler =
    std::function<ScriptAnswer(std::string_view name, std::string_view args_json)>;

}  // namespace pelune
