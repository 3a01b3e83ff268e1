/*
 * Reads monotonic, wall and local time from the C++ and POSIX clocks. Local time comes from a
 * single wall reading, so its date, hour and weekday belong to the same instant.
 */
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <ctime>
#include <thread>

namespace pelune {

LocalTime local_time_of(WallInstant t) {
  // Rounds down even before 1970: half a second before the epoch gives -1, where truncation would
  // give 0.
  const auto secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
  const std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  // localtime_r need not reread TZ, so without this call a changed zone could go unnoticed.
  tzset();
  localtime_r(&tt, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

MonoInstant SystemClock::mono_now() const { return std::chrono::steady_clock::now(); }

WallInstant SystemClock::wall_now() const {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

LocalTime SystemClock::local_now() const { return local_time_of(wall_now()); }

std::chrono::nanoseconds SystemClock::asleep() const {
  // The boot-time clock runs on through a suspend, the monotonic one does not.
  timespec mono{};
  timespec boot{};
  if (clock_gettime(CLOCK_MONOTONIC, &mono) != 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) {
    return std::chrono::nanoseconds{0};
  }
  const auto as_ns = [](const timespec& t) {
    return std::chrono::seconds{t.tv_sec} + std::chrono::nanoseconds{t.tv_nsec};
  };
  // With no suspend, the boot clock, read second, is ahead by the gap between the calls; the floor
  // of zero rules out a negative answer.
  return std::max(as_ns(boot) - as_ns(mono), std::chrono::nanoseconds{0});
}

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

void sleep_real(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

}  // namespace pelune
