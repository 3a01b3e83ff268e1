#include "bridge/handle_invoke.h"

#include <exception>

#include "bridge/commands.h"

namespace pelune {

InvokeOutcome handle_invoke(std::string_view name, const nlohmann::json& args, App& app) {
  using Kind = InvokeOutcome::Kind;
  const Command* command = find_command(name);
  if (command == nullptr) return {Kind::NotHandled, nullptr};
  // The bodies copy and write their values recursively: a deeper value would overflow the stack.
  if (auto over = args_over_depth_limit(args))
    return {Kind::Refused,
            "invalid args for command `" + std::string(name) + "`: the arguments are " + *over};

  auto decoded = decode_args(command->name, command->args, args);
  if (!decoded) return {Kind::Refused, decoded.error()};

  // A body that throws would otherwise leave the web UI's promise pending or end the process.
  try {
    Answer answer = command->body(*decoded, app);
    if (!answer) return {Kind::Error, answer.error()};
    return {Kind::Ok, std::move(*answer)};
  } catch (const std::exception& e) {
    return {Kind::Error, std::string("command `") + std::string(name) + "` failed: " + e.what()};
  }
}

std::string unknown_command_text(std::string_view name) {
  return "command `" + std::string(name) + "` not found";
}

}  // namespace pelune
