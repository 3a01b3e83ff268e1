#pragma once

#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace pelune {

// A settable clock for tests. Local time follows the wall clock (through TZ) unless set directly.
class FakeClock final : public Clock {
 public:
  MonoInstant mono_now() const override {
    std::lock_guard lock(mutex_);
    return mono_;
  }
  WallInstant wall_now() const override {
    std::lock_guard lock(mutex_);
    return wall_;
  }
  LocalTime local_now() const override {
    std::lock_guard lock(mutex_);
    return local_ ? *local_ : local_time_of(wall_);
  }

  std::chrono::nanoseconds asleep() const override {
    std::lock_guard lock(mutex_);
    return asleep_;
  }

  void set_mono(MonoInstant t) {
    std::lock_guard lock(mutex_);
    mono_ = t;
  }
  void set_wall(WallInstant t) {
    std::lock_guard lock(mutex_);
    wall_ = t;
  }
  void set_local(std::optional<LocalTime> t) {
    std::lock_guard lock(mutex_);
    local_ = t;
  }
  // Moves both clocks on; a local time set directly stays as it is.
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(mutex_);
    mono_ += d;
    wall_ += d;
  }
  // A suspend: the wall clock and the time asleep move on, the monotonic clock stands still.
  void suspend(std::chrono::nanoseconds d) {
    std::lock_guard lock(mutex_);
    asleep_ += d;
    wall_ += d;
  }

 private:
  mutable std::mutex mutex_;
  MonoInstant mono_{std::chrono::hours(1000)};
  WallInstant wall_{std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} +
                    std::chrono::hours(10)};
  std::optional<LocalTime> local_;
  std::chrono::nanoseconds asleep_{0};
};

}  // namespace pelune
