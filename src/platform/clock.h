#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace pelune {

// An instant of the monotonic clock.
using MonoInstant = std::chrono::steady_clock::time_point;
// An instant of the wall clock, UTC, with nanoseconds.
using WallInstant = std::chrono::sys_time<std::chrono::nanoseconds>;

// Broken-down local time in the machine's current time zone.
struct LocalTime {
  int year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..60
  int weekday = 4;  // 0 = Sunday .. 6 = Saturday
};

// Every rule that depends on time takes a Clock, so tests can set the time instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual MonoInstant mono_now() const = 0;
  virtual WallInstant wall_now() const = 0;
  // Local date, hour and weekday of now (honours TZ).
  virtual LocalTime local_now() const = 0;
  // How long the machine has been suspended since it booted. The monotonic clock stands still
  // while it sleeps; this grows instead.
  virtual std::chrono::nanoseconds asleep() const = 0;
};

// Local time of a wall instant in the machine's current time zone.
LocalTime local_time_of(WallInstant t);

class SystemClock final : public Clock {
 public:
  MonoInstant mono_now() const override;
  WallInstant wall_now() const override;
  LocalTime local_now() const override;
  std::chrono::nanoseconds asleep() const override;
};

// The process-wide real clock.
const Clock& system_clock();

// How thread bodies wait, so tests can pass a sleep that returns at once.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
// The real sleep, for thread bodies.
void sleep_real(std::chrono::milliseconds d);

}  // namespace pelune
