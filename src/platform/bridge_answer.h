#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace pelune {

// The page's wire: what settles one message of the page, a command's or a shell request's: a
// JSON value (records keep their declared key order), or the text its promise is rejected with.
using BridgeAnswer = std::expected<nlohmann::ordered_json, std::string>;

}  // namespace pelune
