#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace pelune {

// RFC 3339 in UTC with "+00:00"; the fraction left out when zero, else 3, 6 or 9 digits,
// the fewest that are exact.
std::string utc_timestamp_text(WallInstant t);

// Recognises RFC 3339 date-time text: separator T, t or space; optional fraction;
// offset Z, z or ±hh:mm; nothing after it. Instants before 1677 or after 2262 (outside what
// WallInstant holds) are none.
std::optional<WallInstant> parse_rfc3339(std::string_view text);

// "%Y-%m-%d" of a calendar date.
std::string date_text(int year, int month, int day);

// Local calendar date "%Y-%m-%d" of an instant in the current time zone (honours TZ).
std::string local_date_string(WallInstant t);

// Local dates of many instants in the time zone current at construction: one zone lookup per
// local day met rather than per instant, for readers that date every line of a file.
class LocalDateFormatter {
 public:
  LocalDateFormatter();
  std::string operator()(WallInstant t);

 private:
  long long day_start_ = 0;  // UTC seconds of the cached local day [start, end)
  long long day_end_ = 0;
  std::string day_text_;
};

}  // namespace pelune
