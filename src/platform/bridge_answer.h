#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pelune {

// The page's wire: what settles one message of the page, a command's or a shell request's: a
// JSON value (records keep their declared key order), or the text its promise is rejected with.
using BridgeAnswer = std::expected<nlohmann::ordered_json, std::string>;

// One event for the page's window.__PELUNE_DISPATCH__.
struct PageEvent {
  std::string event;
  nlohmann::json payload;

  bool operator==(const PageEvent&) const = default;
};

// The answer to one message, and the events that were held for a subscription it made: sent to
// the page after the answer, so that its listener is in place when they arrive.
struct PageReply {
  BridgeAnswer answer;
  std::vector<PageEvent> release;
};

}  // namespace pelune
