#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/command_result.h"

namespace pelune {

// Why a call sent towards the running program brought back no result of the command. These are
// the bus's own cases; a refusal or a body's error is the command's result.
struct BusTrouble {
  enum class Kind {
    NotRunning,   // no session bus, one that is gone, or no program owns the name on it
    Unreachable,  // text: the bus could not be used (a malformed address, a bus that did not
                  // answer in time); the call was never sent
    Lost,         // text: the call went out and no answer came back (the program ended, a
                  // time-out, an error of the bus or of the program other than the command's
                  // own), saying that the command may have run
  } kind;
  std::string text;
};

// The running program's result of the command, or why none came.
using RunningAppReply = std::expected<CommandResult, BusTrouble>;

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
