#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>

#include "platform/activity_probe.h"
#include "platform/clock.h"
#include "situational/situational_state.h"

namespace pelune {

inline constexpr std::chrono::seconds IDLE_PERIOD{30};
inline constexpr std::chrono::seconds FOREGROUND_PERIOD{30};
inline constexpr std::chrono::seconds MINUTE_PERIOD{60};
inline constexpr std::chrono::seconds CLOCK_PERIOD{60};
inline constexpr std::uint64_t IDLE_AWAY_SECS = 300;
inline constexpr std::uint64_t APP_SWITCH_WINDOW_SECS = 1800;
// The working hours of the load score's after-hours term: local hours 9 to 17, Monday to
// Friday only. The reminder's own hours (REMINDER_FIRST_HOUR in reminder/reminder.h) are the same
// hours on every day: a rule of its own, so that a change to one leaves the other.
inline constexpr int AFTER_HOURS_WORK_FIRST_HOUR = 9;
inline constexpr int AFTER_HOURS_WORK_LAST_HOUR = 17;

// The idle sampler's own state, kept on its thread.
struct IdleSamplerState {
  MonoInstant stretch_start;
  bool away = false;
  // The clock's time asleep at the previous cycle: what it grew by since then was a suspend.
  std::chrono::nanoseconds asleep_seen{0};
  // Time asleep since the last input the cycles have seen, and when the previous cycle ran.
  std::chrono::nanoseconds asleep_since_input{0};
  std::optional<MonoInstant> previous_cycle = std::nullopt;
};

// The foreground sampler's own state, kept on its thread.
struct ForegroundSamplerState {
  std::deque<MonoInstant> switch_times;  // oldest first
  std::optional<std::string> previous_app;
  MonoInstant app_since;
};

// One cycle of each sampler; the loops below are `sleep; cycle`.
void idle_cycle(const SituationalStateHandle& handle, ActivityProbe& probe, const Clock& clock,
                IdleSamplerState& own);
void foreground_cycle(const SituationalStateHandle& handle, ActivityProbe& probe,
                      const Clock& clock, ForegroundSamplerState& own);
void minute_reset_cycle(const SituationalStateHandle& handle);
// Resets the daily counters on a new local date, sets after_hours and rescores.
void clock_cycle(const SituationalStateHandle& handle, const Clock& clock);

bool is_after_hours(const LocalTime& t);

[[noreturn]] void idle_collector(SituationalStateHandle handle, ActivityProbe& probe,
                                 const Clock& clock);
[[noreturn]] void foreground_app_collector(SituationalStateHandle handle, ActivityProbe& probe,
                                           const Clock& clock);
[[noreturn]] void minute_counter_reset(SituationalStateHandle handle);
[[noreturn]] void clock_collector(SituationalStateHandle handle, const Clock& clock);

// Scores the state once, then starts the four sampler threads, detached. The probe and the clock
// must live until the process ends. An error when a thread cannot be started.
std::expected<void, std::string> spawn_collectors(SituationalStateHandle handle,
                                                  ActivityProbe& probe,
                                                  const Clock& clock = system_clock());

}  // namespace pelune
