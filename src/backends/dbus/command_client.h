#pragma once

#include <string>
#include <string_view>

namespace pelune {

struct RunningAppReply {
  enum class Kind {
    Ok,          // text: the answer as compact JSON
    Failed,      // text: the body's error text
    Refused,     // text: why the running program refused the call
    NotRunning,  // no session bus, or no program owns the name on it
    Lost,        // text: the call went out and no answer came back (the program ended, a time-out,
                 // an error of the bus or of the program other than the two above)
  } kind;
  std::string text;
};

// Sends one command to the program that owns `application_id` on this user's session bus
// (command_bus.h) and waits for its answer. `name` and `args_json` must be UTF-8. Never starts a
// bus or a program.
RunningAppReply call_running_app(std::string_view application_id, std::string_view name,
                                 std::string_view args_json);

}  // namespace pelune
