#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace pelune {

inline constexpr const char* SESSIONS_FILE_NAME = "sessions.jsonl";
inline constexpr const char* EVENT_SESSION_RECORDED = "session_recorded";

// One line of sessions.jsonl; stored exactly as received.
struct SessionRecord {
  std::string session_id;
  std::string started_at;
  std::string technique_name;
  std::string technique_kind;
  std::uint64_t intended_duration_sec = 0;
  std::uint64_t actual_duration_sec = 0;
  bool completed = false;
};

// The record as a sorted map (its line's key order).
nlohmann::json to_json(const SessionRecord& record);

// Appends the record and, only after that succeeded, offers "session_recorded" to the gate.
std::expected<void, std::string> record_session(const SessionRecord& record);

struct SessionStats {
  std::uint32_t completed = 0;  // records whose completed is the JSON value true
  std::uint32_t total = 0;      // non-blank lines, parsable or not
  bool operator==(const SessionStats&) const = default;
};

nlohmann::ordered_json to_json(const SessionStats& stats);

// Counts sessions.jsonl; never fails. Both counts stop at 4,294,967,295.
SessionStats get_session_stats();

}  // namespace pelune
