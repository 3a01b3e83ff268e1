/*
 * Both overloads share one template, so sorted and declared key order differ only in the Json
 * type. The strict handler makes dump throw on invalid UTF-8, and the exception becomes the error
 * value.
 */
#include "json/json_text.h"

namespace pelune {
namespace {

template <typename Json>
std::expected<std::string, std::string> dump_compact(const Json& value) {
  try {
    return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

std::expected<std::string, std::string> compact_json(const nlohmann::json& value) {
  return dump_compact(value);
}

std::expected<std::string, std::string> compact_json(const nlohmann::ordered_json& value) {
  return dump_compact(value);
}

}  // namespace pelune
