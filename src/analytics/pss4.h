#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/time_text.h"  // local_date_string
#include "platform/clock.h"

namespace pelune {

inline constexpr const char* PSS4_ANSWER_COUNT_ERROR = "PSS-4 requires exactly 4 answers";

// Score of four answers, each limited to 4, items 2 and 3 reverse-scored: 0 to 16.
std::uint8_t pss4_score(const std::vector<std::uint8_t>& answers);

// Logs a "pss4" event with the answers as received and the score, then stamps today's date.
std::expected<std::uint8_t, std::string> submit_pss4(const std::vector<std::uint8_t>& answers,
                                                     const Clock& clock = system_clock());

// Logs "pss4_dismissed", then stamps today's date.
std::expected<void, std::string> dismiss_pss4(const Clock& clock = system_clock());

struct Pss4HistoryEntry {
  std::string date;
  std::uint8_t score = 0;
  bool operator==(const Pss4HistoryEntry&) const = default;
};

nlohmann::ordered_json to_json(const Pss4HistoryEntry& entry);
nlohmann::ordered_json to_json(const std::vector<Pss4HistoryEntry>& history);

// Every "pss4" record of events.jsonl in file order, dated in the current time zone.
std::vector<Pss4HistoryEntry> pss4_history();

// Due on Sundays until submitted or dismissed that day.
bool should_show_pss4(const Clock& clock = system_clock());

std::expected<void, std::string> set_last_pss4_date_today(const Clock& clock = system_clock());

// Today's local date "%Y-%m-%d".
std::string today_string(const Clock& clock = system_clock());

}  // namespace pelune
