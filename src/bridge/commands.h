#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app.h"
#include "bridge/args.h"
#include "platform/command_result.h"

namespace pelune {

// What a command works on. A script's call of a DataFolder command can run in a process of its
// own when no Pelune runs; a RunningApp command acts on the running program's window, state or
// notices, which a process of its own does not have.
enum class Reach { DataFolder, RunningApp };

struct Command {
  std::string_view name;
  Reach reach;
  std::vector<ArgSpec> args;  // decoded in this order
  // Its answer, or its error as a failure.
  CommandResult (*body)(const DecodedArgs&, App&);
};

// The command with exactly this name (case-sensitive, whole name), or nullptr.
const Command* find_command(std::string_view name);

// Every command, in the table's order.
std::span<const Command> all_commands();

}  // namespace pelune
