#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pelune {

struct RunningAppReply {
  enum class Kind {
    Ok,           // text: the answer as compact JSON
    Failed,       // text: the body's error text
    Refused,      // text: why the running program refused the call
    NotRunning,   // no session bus, one that is gone, or no program owns the name on it
    Unreachable,  // text: the bus could not be used (a malformed address, a bus that did not
                  // answer in time); the call was never sent
    Lost,         // text: the call went out and no answer came back (the program ended, a
                  // time-out, an error of the bus or of the program other than the two above),
                  // saying that the command may have run
  } kind;
  std::string text;
};

// How long the client waits for the bus to let it in, and for the program's answer.
struct BusTimeLimits {
  std::chrono::milliseconds connect = std::chrono::seconds(5);
  std::chrono::milliseconds call = std::chrono::seconds(25);
};

// Sends one command to the program that owns `application_id` on this user's session bus
// (command_bus.h) and waits for its answer. `name` and `args_json` must be UTF-8. Never starts a
// bus or a program.
RunningAppReply call_running_app(std::string_view application_id, std::string_view name,
                                 std::string_view args_json, BusTimeLimits limits = {});

}  // namespace pelune
