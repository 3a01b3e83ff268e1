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
// offset Z, z or ±hh:mm; nothing after it.
std::optional<WallInstant> parse_rfc3339(std::string_view text);

// "%Y-%m-%d" of a calendar date.
std::string date_text(int year, int month, int day);

// Local calendar date "%Y-%m-%d" of an instant in the current time zone (honours TZ).
std::string local_date_string(WallInstant t);

}  // namespace pelune
