/*
 * Builds the help text from a fixed head and tail around a list generated from the bridge's
 * command table, so a command added to that table shows up here without an edit. The size and
 * depth limits and the exit codes are plain text, and have to be kept in step with the code by
 * hand.
 */
#include "invoke/usage.h"

#include "bridge/commands.h"

namespace pelune {

std::string invoke_usage() {
  std::string text =
      "usage: pelune-invoke NAME [ARGS_JSON]\n"
      "       pelune-invoke --help\n"
      "\n"
      "Runs one of Pelune's commands. ARGS_JSON is one JSON object with the command's\n"
      "arguments (none: {}), at most 64 KiB and 64 levels deep. When Pelune runs in this\n"
      "session, the running program answers over the session bus. When none runs, the\n"
      "commands marked [data folder] run here against the data folder, and those marked\n"
      "[running Pelune only] end with \"Pelune is not running\". When a Pelune runs that\n"
      "cannot be reached over this session bus, nothing runs here.\n"
      "\n"
      "Commands:\n";
  for (const Command& command : all_commands()) {
    text += "  " + std::string(command.name);
    // Two labels cover the whole of Reach: a value other than DataFolder is listed as needing the
    // running program.
    text += command.reach == Reach::DataFolder ? "  [data folder]\n" : "  [running Pelune only]\n";
    // Arguments go one to a line, indented below their command, as "key": type; a command without
    // arguments adds no lines.
    for (const ArgSpec& arg : command.args) {
      text += "      \"" + std::string(arg.key) + "\": " + std::string(arg_type_text(arg.type));
      text += arg.type == ArgType::OptionalJson ? " (may be left out)\n" : "\n";
    }
  }
  text +=
      "\n"
      "Exit codes:\n"
      "  0  the answer, as compact JSON on standard output\n"
      "  1  the command failed, needs a running Pelune and none runs, a running Pelune cannot\n"
      "     be reached, the session bus cannot be used, or no answer came (the command may\n"
      "     have run): the error text on standard error\n"
      "  2  the call was refused (an unknown name, ARGS_JSON over 64 KiB or 64 levels deep,\n"
      "     not a JSON object or not fitting the command): one line on standard error\n";
  return text;
}

}  // namespace pelune
