#include "bridge/handle_invoke.h"

#include <exception>

namespace pelune {

std::expected<CheckedCall, CallError> check_call(std::string_view name,
                                                 const nlohmann::json& args) {
  const Command* command = find_command(name);
  if (command == nullptr) return refused(unknown_command_text(name));
  // The bodies copy and write their values recursively: a deeper value would overflow the stack.
  if (auto over = args_over_depth_limit(args))
    return refused("invalid args for command `" + std::string(name) + "`: the arguments are " +
                   *over);
  auto decoded = decode_args(command->name, command->args, args);
  if (!decoded) return refused(std::move(decoded.error()));
  return CheckedCall{command, *decoded};
}

CommandResult handle_invoke(std::string_view name, const nlohmann::json& args, App& app) {
  auto call = check_call(name, args);
  if (!call) return std::unexpected(std::move(call.error()));
  // A body that throws would otherwise leave the web UI's promise pending or end the process.
  try {
    return call->command->body(call->args, app);
  } catch (const std::exception& e) {
    return failed(std::string("command `") + std::string(name) + "` failed: " + e.what());
  }
}

std::string unknown_command_text(std::string_view name) {
  return "command `" + std::string(name) + "` not found";
}

}  // namespace pelune
