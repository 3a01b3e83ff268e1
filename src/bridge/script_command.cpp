#include "bridge/script_command.h"

#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "bridge/handle_invoke.h"

namespace pelune {

CommandResult run_script_command(std::string_view name, std::string_view args_json, App& app) {
  // Judged on the text before it is parsed: a large one would hold up the event loop.
  if (auto over = args_text_over_limit(args_json)) return refused("the arguments are " + *over);
  const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return refused("the arguments are not valid JSON");
  if (!args.is_object()) return refused("the arguments must be a JSON object");
  return handle_invoke(name, args, app);
}

}  // namespace pelune
