#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/state.h"
#include "platform/clock.h"

namespace pelune {

enum class StressLabel : std::uint8_t { Calm = 0, Normal = 1, Dense = 2, Heavy = 3 };

inline constexpr std::array<std::string_view, 4> STRESS_LABEL_NAMES{"calm", "normal", "dense",
                                                                    "heavy"};

// Indexed by the dominant load: screen time, meetings, switching, pace, after hours.
inline constexpr std::array<std::string_view, 5> CONTEXT_MESSAGES{
    "A long stretch at the screen. Your nervous system is asking to soften.",
    "Back-to-back meetings keep the body in alert mode. One breath resets the dial.",
    "Lots of context shifts. Let's bring everything back to one point.",
    "The pace is high. A pause now will help the next stretch.",
    "It's late. The day deserves a soft landing.",
};

inline constexpr std::string_view DEFAULT_CONTEXT_MESSAGE =
    "A clean start. Settle into the breath.";

std::string_view stress_label_name(StressLabel label);

struct LocalDate {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const LocalDate&) const = default;
};

LocalDate local_date_of(const LocalTime& t);

// How loaded the user is right now. The samplers write the activity fields; the scorer derives
// score, interval_min, label and contextual_message from them.
struct SituationalState {
  std::uint8_t score = 100;  // 100 = no load
  std::uint64_t interval_min = 90;
  StressLabel label = StressLabel::Calm;
  std::string contextual_message{DEFAULT_CONTEXT_MESSAGE};
  bool in_meeting = false;
  std::optional<std::string> current_app;
  std::uint64_t continuous_screen_min = 0;
  std::uint64_t cumulative_meeting_min_today = 0;
  bool after_hours = false;
  MonoInstant screen_session_start{};
  std::uint64_t minutes_in_current_app = 0;
  LocalDate today;
  std::uint32_t daily_event_count = 0;
  std::uint32_t app_switches_30min = 0;
  std::uint32_t pace_per_minute = 0;
};

// A fresh record: the stretch starts now, the daily counters belong to today.
SituationalState new_situational_state(const Clock& clock = system_clock());

// The copy of the record that the web UI reads.
struct SituationalSnapshot {
  std::uint8_t score = 100;
  std::uint64_t interval_min = 90;
  std::string label;
  std::string contextual_message;
  bool in_meeting = false;
  std::optional<std::string> current_app;
  std::uint64_t continuous_screen_min = 0;
  std::uint64_t cumulative_meeting_min_today = 0;
  bool after_hours = false;
  bool operator==(const SituationalSnapshot&) const = default;
};

SituationalSnapshot get_situational_snapshot(const SituationalStateHandle& handle);

// Keys in declared order; dump() gives the compact form the web UI receives.
nlohmann::ordered_json to_json(const SituationalSnapshot& snapshot);

// Whole seconds from `since` to `now`; 0 when `now` lies before `since`.
std::uint64_t whole_seconds_between(MonoInstant since, MonoInstant now);

}  // namespace pelune
