#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace pelune {

// Why a command gave no answer.
struct CallError {
  enum class Kind {
    Refused,  // before its body ran: a name that is no command, arguments that do not fit
    Failed,   // its body's error text
  } kind;
  std::string text;

  bool operator==(const CallError&) const = default;
};

// One command's outcome, whoever called it (the page, a script on the bus, pelune-invoke): its
// answer (records keep their declared key order), or why there is none. Each caller maps it to
// its own wire.
using CommandResult = std::expected<nlohmann::ordered_json, CallError>;

inline std::unexpected<CallError> refused(std::string text) {
  return std::unexpected(CallError{CallError::Kind::Refused, std::move(text)});
}

inline std::unexpected<CallError> failed(std::string text) {
  return std::unexpected(CallError{CallError::Kind::Failed, std::move(text)});
}

}  // namespace pelune
