/*
 * Checks the JSON arguments of a command against its declared keys and types, and gives typed
 * access to those that pass. Two limit checks bound the input, one on the size and nesting of the
 * raw text and one on the nesting of a parsed value. decode_args walks the specs, looks up each
 * type in TYPE_RULES and returns either DecodedArgs or a refusal text for the first key that
 * fails. The typed getters do not repeat those checks, so a key must be read as the type it was
 * declared with.
 */
#include "bridge/args.h"

#include <algorithm>
#include <utility>

namespace pelune {
namespace {

using nlohmann::json;

// A negative number parses as a signed integer, so it fails the first test and is never converted.
bool is_byte(const json& v) { return v.is_number_unsigned() && v.get<std::uint64_t>() <= 255; }

struct TypeRule {
  ArgType type;
  std::string_view expected;
  bool (*accepts)(const json&);
};

// What each argument type accepts. A fraction or an exponent makes the parser produce a float
// (5.0, 1e3), and so does an integer beyond 2^64-1: is_number_unsigned() refuses all of them.
constexpr TypeRule TYPE_RULES[] = {
    {ArgType::Text, "a string", [](const json& v) { return v.is_string(); }},
    {ArgType::Boolean, "a boolean", [](const json& v) { return v.is_boolean(); }},
    {ArgType::Number, "a number", [](const json& v) { return v.is_number(); }},
    {ArgType::UnsignedInteger, "an unsigned integer",
     [](const json& v) { return v.is_number_unsigned(); }},
    {ArgType::ByteList, "a list of integers from 0 to 255",
     [](const json& v) { return v.is_array() && std::ranges::all_of(v, is_byte); }},
    {ArgType::OptionalJson, "any JSON value", [](const json&) { return true; }},
};

// The result of the search is dereferenced untested, so an ArgType needs its row in TYPE_RULES
// before a spec may use it.
const TypeRule& rule_of(ArgType type) {
  return *std::ranges::find(TYPE_RULES, type, &TypeRule::type);
}

// The offending value as short one-line JSON for a refusal text.
std::string describe(const json& value) {
  constexpr std::size_t MAX_BYTES = 40;
  // The replace handler substitutes U+FFFD for invalid UTF-8, where the default one would throw
  // while the refusal is being built.
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() <= MAX_BYTES) return text;
  // text[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut moves back,
  // so a two-byte character on bytes 39 and 40 goes whole and 39 bytes stay.
  std::size_t cut = MAX_BYTES;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

std::string refusal(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

std::string too_deep_text() {
  return "nested deeper than the limit of " + std::to_string(MAX_ARGS_DEPTH) + " levels";
}

}  // namespace

// Counts open brackets in one pass without building a value. Brackets inside strings do not count,
// so {"a":"[["} has depth 1. A stray closer at depth 0 is ignored, which keeps the unsigned
// counter from wrapping.
std::size_t json_text_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::optional<std::string> args_text_over_limit(std::string_view text) {
  // Size goes first, so the depth scan never runs over more than MAX_ARGS_BYTES.
  if (text.size() > MAX_ARGS_BYTES)
    return "larger than the limit of " + std::to_string(MAX_ARGS_BYTES / 1024) + " KiB";
  if (json_text_depth(text) > MAX_ARGS_DEPTH) return too_deep_text();
  return std::nullopt;
}

// Walks with an explicit stack, so deep nesting cannot exhaust the call stack here. Scalars are
// skipped before the test: with a limit of 2, [[1]] would pass although its number is queued at
// depth 3.
std::optional<std::string> args_over_depth_limit(const json& args) {
  // Each container with its own depth; a scalar adds no level.
  std::vector<std::pair<const json*, std::size_t>> pending = {{&args, 1}};
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    if (depth > MAX_ARGS_DEPTH) return too_deep_text();
    for (const json& child : *value) pending.emplace_back(&child, depth + 1);
  }
  return std::nullopt;
}

std::string_view arg_type_text(ArgType type) { return rule_of(type).expected; }

std::expected<DecodedArgs, std::string> decode_args(std::string_view command,
                                                    std::span<const ArgSpec> specs,
                                                    const json& args) {
  if (!args.is_object())
    return std::unexpected("invalid args for command `" + std::string(command) +
                           "`: expected a JSON object, got " + describe(args));
  for (const ArgSpec& spec : specs) {
    const TypeRule& rule = rule_of(spec.type);
    auto it = args.find(spec.key);
    if (it == args.end()) {
      if (spec.type == ArgType::OptionalJson) continue;
      return std::unexpected(refusal(command, spec.key, "missing required key"));
    }
    if (!rule.accepts(*it))
      return std::unexpected(refusal(
          command, spec.key, "expected " + std::string(rule.expected) + ", got " + describe(*it)));
  }
  // Only the specs were walked, so undeclared keys in args raise no refusal.
  return DecodedArgs(args);
}

// A key the command did not declare throws here: a defect of the command table, not of the call.
const json& DecodedArgs::at(std::string_view key) const { return args_->at(key); }

std::string DecodedArgs::text(std::string_view key) const { return at(key).get<std::string>(); }

bool DecodedArgs::boolean(std::string_view key) const { return at(key).get<bool>(); }

double DecodedArgs::number(std::string_view key) const { return at(key).get<double>(); }

std::uint64_t DecodedArgs::unsigned_integer(std::string_view key) const {
  return at(key).get<std::uint64_t>();
}

std::vector<std::uint8_t> DecodedArgs::bytes(std::string_view key) const {
  std::vector<std::uint8_t> out;
  // The narrowing loses nothing for a ByteList key, whose items were held to 255 at most.
  for (const json& v : at(key)) out.push_back(static_cast<std::uint8_t>(v.get<std::uint64_t>()));
  return out;
}

std::optional<json> DecodedArgs::optional_json(std::string_view key) const {
  auto it = args_->find(key);
  // An explicit null passes decode_args for an OptionalJson key and reads the same as an absent
  // one.
  if (it == args_->end() || it->is_null()) return std::nullopt;
  return *it;
}

}  // namespace pelune
