#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace pelune {

// The answer that settles one call of the page: a JSON value (records keep their declared key
// order), or an error text.
using BridgeAnswer = std::expected<nlohmann::ordered_json, std::string>;

}  // namespace pelune
