#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace pelune {

inline constexpr const char* EVENTS_FILE_NAME = "events.jsonl";

// Event names the system writes, and the details each carries.
inline constexpr const char* EVENT_APP_LAUNCHED = "app_launched";
inline constexpr const char* EVENT_SNOOZE_STARTED = "snooze_started";
inline constexpr const char* EVENT_REMINDER_FIRED = "reminder_fired";
inline constexpr const char* EVENT_PSS4 = "pss4";
inline constexpr const char* EVENT_PSS4_DISMISSED = "pss4_dismissed";
inline constexpr const char* EVENT_SESSION_COMPLETED = "session_completed";

// {"duration_minutes": minutes}
nlohmann::json snooze_started_meta(std::uint64_t minutes);
// {"interval_min", "label", "score", "snoozed": false}
nlohmann::json reminder_fired_meta(std::uint64_t interval_min, std::string_view label,
                                   std::uint64_t score);

// The compact line {"meta", "ts", "type"} without its line feed.
std::expected<std::string, std::string> event_record_text(std::string_view event_type,
                                                          const nlohmann::json& meta,
                                                          WallInstant ts);

// Appends one record to events.jsonl (one write, so concurrent writers never interleave) and,
// only when that succeeded, offers the event to the analytics gate.
std::expected<void, std::string> append_event(std::string_view event_type,
                                              const nlohmann::json& meta,
                                              const Clock& clock = system_clock());

// The log_event command: absent or null details become {}.
std::expected<void, std::string> log_event(std::string_view event_type,
                                           std::optional<nlohmann::json> meta);

}  // namespace pelune
