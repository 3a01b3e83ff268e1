#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelune::fuzz {

// Each target feeds one input to a reader of outside data and aborts when the reader breaks a
// rule it promises (a crash or a sanitizer report is a failure by itself).
using Target = void (*)(std::span<const std::uint8_t> input);

struct NamedTarget {
  std::string_view name;  // also the name of its corpus folder
  Target run;
};

// The configuration file's reader.
void config_reader(std::span<const std::uint8_t> input);
// The JSON Lines files: the line splitter and the readers of sessions.jsonl and events.jsonl.
void jsonl_lines(std::span<const std::uint8_t> input);
// The bridge's argument decoding: the first byte picks a command, the rest is its ARGS_JSON.
void invoke_args(std::span<const std::uint8_t> input);
// The update feed's latest.json, as the body of a 200 answer.
void update_feed(std::span<const std::uint8_t> input);

std::span<const NamedTarget> all_targets();

}  // namespace pelune::fuzz
