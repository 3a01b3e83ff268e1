#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace pelune {

// The answer that settles one call of the page: a JSON value (records keep their declared key
// order), or an error text.
using BridgeAnswer = std::expected<nlohmann::ordered_json, std::string>;

}  // namespace pelune
