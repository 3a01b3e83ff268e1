#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace pelune {

// Compact JSON text: no spaces, keys of every object in ascending byte order (nlohmann::json
// holds objects in a std::map), only the escapes JSON requires, non-ASCII written as itself.
// Fails with the serialiser's text when a string is not valid UTF-8.
std::expected<std::string, std::string> compact_json(const nlohmann::json& value);

// The same for a record whose keys keep their declared order.
std::expected<std::string, std::string> compact_json(const nlohmann::ordered_json& value);

// Runs a SAX handler over the whole text as one JSON value (RFC 8259; only space, tab, line
// feed and carriage return may surround it). Unlike nlohmann's parser, a leading byte-order
// mark is refused. Answers whether the text parsed and the handler accepted every event.
template <typename Sax>
bool sax_parse_text(std::string_view text, Sax& sax) {
  if (text.starts_with("\xEF\xBB\xBF")) return false;
  try {
    return nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                     nlohmann::json::input_format_t::json, /*strict=*/true);
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// A SAX handler that accepts every event; derive and hide the events of interest.
struct AcceptAllSax {
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(number_integer_t) { return true; }
  bool number_unsigned(number_unsigned_t) { return true; }
  bool number_float(number_float_t, const string_t&) { return true; }
  bool string(string_t&) { return true; }
  bool binary(binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) {
    return false;
  }
};

}  // namespace pelune
