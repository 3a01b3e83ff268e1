#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/page_events.h"
#include "platform/bridge_answer.h"
#include "platform/command_result.h"

namespace pelune {

// The native end of the page's bridge: routes one message {kind, name, args} to the program's
// commands or to the shell's own requests and answers every message exactly once; keeps the
// page's subscriptions and the events that wait for one.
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

  // from_own_origin: the calling page is the program's own (pelune://localhost). A subscription
  // answered releases the events held for it.
  PageReply route(const nlohmann::json& message, bool from_own_origin);
  // An event of the program for the page: true when the page takes it now, else it is held.
  bool admit_event(std::string_view event, const nlohmann::json& payload) {
    return events_.admit(event, payload);
  }
  // A page starts loading in the view.
  void page_started() { events_.page_started(); }

 private:
  BridgeAnswer answer(const nlohmann::json& message, bool from_own_origin,
                      std::vector<PageEvent>& release);
  BridgeAnswer shell_request(const std::string& name, const nlohmann::json& args,
                             std::vector<PageEvent>& release);

  Targets targets_;
  PageEvents events_;
  std::uint64_t next_listener_id_ = 1;
};

}  // namespace pelune
