#pragma once

#include <cstddef>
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

// The most a call's arguments may be: bytes of JSON text, and levels of arrays and objects (the
// arguments object itself is the first). Writing a value out again recurses once per level, and
// a large text holds up the event loop while it is handled.
inline constexpr std::size_t MAX_ARGS_BYTES = 64 * 1024;
inline constexpr std::size_t MAX_ARGS_DEPTH = 64;

// The deepest nesting of arrays and objects in JSON text, counting brackets outside strings; the
// text is not otherwise checked. Never recurses.
std::size_t json_text_depth(std::string_view text);

// Why the arguments' JSON text is over a limit ("larger than the limit of 64 KiB"), judged on the
// text before it is parsed; nullopt when it is within both.
std::optional<std::string> args_text_over_limit(std::string_view text);

// The depth limit on arguments already parsed (the page's), walked without recursion.
std::optional<std::string> args_over_depth_limit(const nlohmann::json& args);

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
