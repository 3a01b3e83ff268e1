#include "bridge/script_command.h"

#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "bridge/handle_invoke.h"

namespace pelune {

ScriptAnswer run_script_command(std::string_view name, std::string_view args_json, App& app) {
  using Kind = ScriptAnswer::Kind;
  // Judged on the text before it is parsed: a large one would hold up the event loop.
  if (auto over = args_text_over_limit(args_json))
    return {Kind::Refused, "the arguments are " + *over};
  const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return {Kind::Refused, "the arguments are not valid JSON"};
  if (!args.is_object()) return {Kind::Refused, "the arguments must be a JSON object"};
  InvokeOutcome outcome = handle_invoke(name, args, app);
  switch (outcome.kind) {
    case InvokeOutcome::Kind::NotHandled:
      return {Kind::Refused, unknown_command_text(name)};
    case InvokeOutcome::Kind::Refused:
      return {Kind::Refused, outcome.value.get<std::string>()};
    case InvokeOutcome::Kind::Error:
      return {Kind::Failed, outcome.value.get<std::string>()};
    case InvokeOutcome::Kind::Ok:
      break;
  }
  return {Kind::Ok,
          outcome.value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

}  // namespace pelune
