/*
 * Answers the page's messages one at a time. The path runs from route to answer, which checks the
 * origin and the message's shape, and then either to the program's commands or to shell_request,
 * which asks for the grant before it looks at the request. Refusals travel back as plain text
 * through refuse. A subscription also fills the reply's release list, so the events held for it
 * leave together with the new listener id.
 */
#include "bridge/bridge_router.h"

namespace pelune {

namespace {

std::unexpected<std::string> refuse(std::string text) { return std::unexpected(std::move(text)); }

// A string argument of a shell request, or nullopt when it is missing or no string.
std::optional<std::string> text_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::unexpected<std::string> bad_arg(const std::string& request, const char* key) {
  return refuse("invalid args `" + std::string(key) + "` for shell request " + request);
}

}  // namespace

PageReply BridgeRouter::route(const nlohmann::json& message, bool from_own_origin) {
  PageReply reply;
  reply.answer = answer(message, from_own_origin, reply.release);
  return reply;
}

BridgeAnswer BridgeRouter::answer(const nlohmann::json& message, bool from_own_origin,
                                  std::vector<PageEvent>& release) {
  if (!from_own_origin) return refuse("calls from a page outside pelune://localhost are refused");
  if (!message.is_object()) return refuse("malformed bridge message");
  const auto kind = text_arg(message, "kind");
  const auto name = text_arg(message, "name");
  if (!kind || !name) return refuse("malformed bridge message");
  static const nlohmann::json NO_ARGS = nlohmann::json::object();
  auto args_it = message.find("args");
  // Missing and null args both read as an empty object. Both branches are lvalues, so this binds
  // without a copy, and the static NO_ARGS outlives the call.
  const nlohmann::json& args = args_it == message.end() || args_it->is_null() ? NO_ARGS : *args_it;

  if (*kind == "invoke") {
    // The page's promise carries a refusal and a body's error alike, as its text.
    CommandResult result = targets_.invoke(*name, args);
    if (!result) return refuse(std::move(result.error().text));
    return std::move(*result);
  }
  if (*kind == "shell") return shell_request(*name, args, release);
  return refuse("unknown bridge message kind " + *kind);
}

BridgeAnswer BridgeRouter::shell_request(const std::string& name, const nlohmann::json& args,
                                         std::vector<PageEvent>& release) {
  if (!targets_.allows(name)) return refuse(name + " not allowed on window main");
  if (name == "event.listen") {
    const auto event = text_arg(args, "event");
    if (!event) return bad_arg(name, "event");
    // An empty event name still gets an id but subscribes to nothing and releases nothing.
    if (!event->empty()) release = events_.subscribe(*event);
    // The ids run 1, 2, 3 and keep rising when a new page starts.
    return nlohmann::ordered_json(next_listener_id_++);
  }
  if (name == "event.unlisten") {
    if (!text_arg(args, "event")) return bad_arg(name, "event");
    // contains must come first: operator[] on a const object has no defined result for a missing
    // key.
    if (!args.contains("id") || !args["id"].is_number()) return bad_arg(name, "id");
    // The subscription stays until the next page starts: PageEvents keeps event names, not
    // listener ids.
    return nlohmann::ordered_json(nullptr);
  }
  if (name == "app.version") return nlohmann::ordered_json(targets_.app_version);
  if (name == "app.name") return nlohmann::ordered_json(targets_.app_name);
  if (name == "app.identifier") return nlohmann::ordered_json(targets_.app_identifier);
  if (name == "opener.open_url") {
    auto url = text_arg(args, "url");
    if (!url) return bad_arg(name, "url");
    // Checked before open_url, so a refused URL never reaches the system's handler.
    if (!targets_.url_openable(*url)) return refuse("not allowed to open URL " + *url);
    if (auto opened = targets_.open_url(*url); !opened) return refuse(opened.error());
    return nlohmann::ordered_json(nullptr);
  }
  // Granted by the permission set but not served by this shell.
  return refuse("shell request " + name + " is not supported");
}

}  // namespace pelune
