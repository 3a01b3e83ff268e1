#include "invoke/usage.h"

#include "bridge/commands.h"

namespace pelune {

std::string invoke_usage() {
  std::string text =
      "usage: pelune-invoke NAME [ARGS_JSON]\n"
      "       pelune-invoke --help\n"
      "\n"
      "Runs one of Pelune's commands. ARGS_JSON is one JSON object with the command's\n"
      "arguments (none: {}). When Pelune runs in this session, the running program answers\n"
      "over the session bus. When none runs, the commands marked [data folder] run here\n"
      "against the data folder, and those marked [running Pelune only] end with\n"
      "\"Pelune is not running\".\n"
      "\n"
      "Commands:\n";
  for (const Command& command : all_commands()) {
    text += "  " + std::string(command.name);
    text += command.reach == Reach::DataFolder ? "  [data folder]\n" : "  [running Pelune only]\n";
    for (const ArgSpec& arg : command.args) {
      text += "      \"" + std::string(arg.key) + "\": " + std::string(arg_type_text(arg.type));
      text += arg.type == ArgType::OptionalJson ? " (may be left out)\n" : "\n";
    }
  }
  text +=
      "\n"
      "Exit codes:\n"
      "  0  the answer, as compact JSON on standard output\n"
      "  1  the command failed, or needs a running Pelune and none runs: the error text on\n"
      "     standard error\n"
      "  2  the call was refused (an unknown name, ARGS_JSON that is not a JSON object or does\n"
      "     not fit the command): one line on standard error\n";
  return text;
}

}  // namespace pelune
