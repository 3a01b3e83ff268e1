#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/app.h"
#include "bridge/args.h"

namespace pelune {

// A body's answer: the JSON value, or its error text.
using Answer = std::expected<nlohmann::ordered_json, std::string>;

struct Command {
  std::string_view name;
  std::vector<ArgSpec> args;  // decoded in this order
  Answer (*body)(const DecodedArgs&, App&);
};

// The command with exactly this name (case-sensitive, whole name), or nullptr.
const Command* find_command(std::string_view name);

}  // namespace pelune
