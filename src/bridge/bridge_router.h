#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bridge_answer.h"
#include "platform/command_result.h"

namespace pelune {

// The native end of the page's bridge: routes one message {kind, name, args} to the program's
// commands or to the shell's own requests and answers every message exactly once.
class BridgeRouter {
 public:
  // Where the router hands each message.
  struct Targets {
    // The program's commands (handle_invoke).
    std::function<CommandResult(std::string_view name, const nlohmann::json& args)> invoke;
    // The permission set's grant of a shell request to the panel window.
    std::function<bool(std::string_view request)> allows;
    // The opener's scheme rule and the system's default handler.
    std::function<bool(std::string_view url)> url_openable;
    std::function<std::expected<void, std::string>(const std::string& url)> open_url;
    std::string app_name;
    std::string app_version;
    std::string app_identifier;
  };

  explicit BridgeRouter(Targets targets) : targets_(std::move(targets)) {}

  // from_own_origin: the calling page is the program's own (pelune://localhost).
  BridgeAnswer route(const nlohmann::json& message, bool from_own_origin);

 private:
  BridgeAnswer shell_request(const std::string& name, const nlohmann::json& args);

  Targets targets_;
  std::uint64_t next_listener_id_ = 1;
};

}  // namespace pelune
