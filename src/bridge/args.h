#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelune {

// The argument types a command can declare, as the web UI sends them in JSON.
enum class ArgType {
  Text,             // a string
  Boolean,          // true or false only
  Number,           // any number, read as a 64-bit float
  UnsignedInteger,  // 0 ..= 2^64-1 written without fraction or exponent
  ByteList,         // an array of integers 0 ..= 255 written without fraction or exponent
  OptionalJson,     // any value; missing and null both mean none
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

// What a value of the type must be, as refusal texts and usage lines say it ("a string").
std::string_view arg_type_text(ArgType type);

// One call's arguments after every declared key passed its type check; the getters read only
// keys that were declared and checked.
class DecodedArgs {
 public:
  std::string text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  double number(std::string_view key) const;
  std::uint64_t unsigned_integer(std::string_view key) const;
  std::vector<std::uint8_t> bytes(std::string_view key) const;
  std::optional<nlohmann::json> optional_json(std::string_view key) const;

 private:
  friend std::expected<DecodedArgs, std::string> decode_args(std::string_view,
                                                             std::span<const ArgSpec>,
                                                             const nlohmann::json&);
  explicit DecodedArgs(const nlohmann::json& args) : args_(&args) {}
  const nlohmann::json& at(std::string_view key) const;

  const nlohmann::json* args_;
};

// Checks the keys of `specs` in order; the first missing or mistyped one ends the check with a
// refusal text naming the key and the command. `args` must be a JSON object as parsed from text
// (a whole number counts as an unsigned integer only when the parser made it one). Keys that are
// not declared are ignored. The result refers to `args`.
std::expected<DecodedArgs, std::string> decode_args(std::string_view command,
                                                    std::span<const ArgSpec> specs,
                                                    const nlohmann::json& args);
std::expected<DecodedArgs, std::string> decode_args(std::string_view, std::span<const ArgSpec>,
                                                    const nlohmann::json&&) = delete;

}  // namespace pelune
