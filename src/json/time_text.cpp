/*
 * Converts between instants and text: UTC timestamps in both directions, and local calendar dates
 * one way. Parsing moves a single position through the text with small readers that either consume
 * what they expect or fail, then checks ranges and applies the offset. Both date outputs end in
 * date_text, so years look alike everywhere. LocalDateFormatter remembers the last local day it
 * worked out, which spares a time zone lookup for instants on the same day.
 */
#include "json/time_text.h"

#include <time.h>

#include <cstdio>

namespace pelune {
namespace {

using namespace std::chrono;

// Reads exactly `n` decimal digits at `pos`.
bool read_digits(std::string_view s, std::size_t& pos, std::size_t n, int& out) {
  // Position and result change only on success, after all n digits have been checked.
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = s[pos + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += n;
  out = v;
  return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

// Four padded digits make the texts of years 0 to 9999 sort in date order; 10000 is written
// "+10000".
std::string date_text(int year, int month, int day) {
  char buf[32];
  // Years outside 0..9999 carry a sign, so the text stays unambiguous.
  if (year < 0)
    std::snprintf(buf, sizeof buf, "-%04d-%02d-%02d", -year, month, day);
  else if (year > 9999)
    std::snprintf(buf, sizeof buf, "+%d-%02d-%02d", year, month, day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

std::string utc_timestamp_text(WallInstant t) {
  // Rounds down, not towards zero, so the fraction is never negative: half a second before 1970
  // gives -1 second and 500000000 nanoseconds.
  const auto secs = floor<seconds>(t);
  const auto nanos = (t - secs).count();
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{secs - day};
  std::string text =
      date_text(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
  char buf[48];
  std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", int(hms.hours().count()),
                int(hms.minutes().count()), int(hms.seconds().count()));
  text += buf;
  // The shortest of three, six or nine digits that loses nothing is used, and a whole second gets
  // no fraction: 1500000 nanoseconds become ".001500".
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0)
      std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(nanos / 1'000'000));
    else if (nanos % 1'000 == 0)
      std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(nanos / 1'000));
    else
      std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(nanos));
    text += buf;
  }
  text += "+00:00";
  return text;
}

std::optional<WallInstant> parse_rfc3339(std::string_view s) {
  std::size_t pos = 0;
  int y, mo, d, h, mi, sec;
  if (!read_digits(s, pos, 4, y) || !expect(s, pos, '-') || !read_digits(s, pos, 2, mo) ||
      !expect(s, pos, '-') || !read_digits(s, pos, 2, d))
    return std::nullopt;
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!read_digits(s, pos, 2, h) || !expect(s, pos, ':') || !read_digits(s, pos, 2, mi) ||
      !expect(s, pos, ':') || !read_digits(s, pos, 2, sec))
    return std::nullopt;
  long long nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::size_t digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits past the ninth are below a nanosecond and are dropped.
      if (digits < 9) nanos = nanos * 10 + (s[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".25" is read as 25 with two digits, then
    // multiplied by ten seven times to 250000000.
    for (std::size_t k = digits; k < 9; ++k) nanos *= 10;
  }
  int offset_min = 0;
  if (pos >= s.size()) return std::nullopt;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    const int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    int oh, om;
    if (!read_digits(s, pos, 2, oh) || !expect(s, pos, ':') || !read_digits(s, pos, 2, om) ||
        oh > 23 || om > 59)
      return std::nullopt;
    offset_min = sign * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  // Only the digit count is known so far; ok() refuses dates that do not exist, such as 30
  // February.
  const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  // A leap second counts as the last second of its minute.
  if (sec == 60) sec = 59;
  // The offset is subtracted because the text gives local time: 2024-03-01T01:30:00+02:00 is 23:30
  // on 29 February in UTC.
  const sys_seconds utc =
      sys_days{ymd} + hours{h} + minutes{mi} + seconds{sec} - minutes{offset_min};
  // Nanoseconds in 64 bits reach only from 1677 to 2262; a year outside that is no instant here.
  constexpr seconds LIMIT = duration_cast<seconds>(WallInstant::duration::max()) - seconds{1};
  // Compared in whole seconds, before the conversion to nanoseconds could overflow. The second
  // held back in LIMIT leaves room for the fraction added below.
  if (utc.time_since_epoch() > LIMIT || utc.time_since_epoch() < -LIMIT) return std::nullopt;
  return WallInstant{utc} + nanoseconds{nanos};
}

// localtime_r is not required to read the time zone settings itself, so they are loaded once here.
LocalDateFormatter::LocalDateFormatter() { ::tzset(); }

// The remembered day is changed without a lock, so one object must not be called from two threads
// at once.
std::string LocalDateFormatter::operator()(WallInstant t) {
  const long long secs = floor<seconds>(t).time_since_epoch().count();
  if (secs >= day_start_ && secs < day_end_) return day_text_;
  const time_t tt = static_cast<time_t>(secs);
  tm local{};
  if (!::localtime_r(&tt, &local)) return local_date_string(t);
  std::string text = date_text(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // Keep the day only when its offset holds from its first to its last second, so a day with a
  // change of offset is looked up instant by instant.
  const long long start = secs - (local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec);
  // The range is half open: the first second of the next day already needs a new lookup.
  const long long end = start + 86400;
  tm edge{};
  const time_t first = static_cast<time_t>(start), last = static_cast<time_t>(end - 1);
  const bool steady = ::localtime_r(&first, &edge) && edge.tm_gmtoff == local.tm_gmtoff &&
                      ::localtime_r(&last, &edge) && edge.tm_gmtoff == local.tm_gmtoff;
  // For a day that is not steady both bounds become 0, an empty range that no instant matches, so
  // the next call looks up again.
  day_start_ = steady ? start : 0;
  day_end_ = steady ? end : 0;
  day_text_ = text;
  return text;
}

// Looks the date up afresh on each call; the formatter falls back to it when localtime_r fails.
std::string local_date_string(WallInstant t) {
  const LocalTime lt = local_time_of(t);
  return date_text(lt.year, lt.month, lt.day);
}

}  // namespace pelune
