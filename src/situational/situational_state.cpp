/*
 * Creates the situational record and turns it into what the web UI gets: a snapshot copied out
 * through the handle, then JSON built from that copy. Small helpers for label names, dates and
 * elapsed seconds sit beside them.
 */
#include "situational/situational_state.h"

#include <algorithm>
#include <cmath>

namespace pelune {

std::string_view stress_label_name(StressLabel label) {
  // The enum value is the index, so STRESS_LABEL_NAMES must keep the order of StressLabel.
  return STRESS_LABEL_NAMES[static_cast<std::size_t>(label)];
}

LocalDate local_date_of(const LocalTime& t) { return LocalDate{t.year, t.month, t.day}; }

std::uint64_t whole_seconds_between(MonoInstant since, MonoInstant now) {
  if (now <= since) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(now - since).count());
}

SituationalState new_situational_state(const Clock& clock) {
  SituationalState state;
  // Left at its default, the stretch would be measured from the clock's epoch instead of now.
  state.screen_session_start = clock.mono_now();
  state.today = local_date_of(clock.local_now());
  return state;
}

SituationalSnapshot get_situational_snapshot(const SituationalStateHandle& handle) {
  return handle.update([](const SituationalState& s) {
    // Text is copied too, so the snapshot stays as it is when the record changes.
    return SituationalSnapshot{s.score,
                               s.interval_min,
                               std::string(stress_label_name(s.label)),
                               s.contextual_message,
                               s.in_meeting,
                               s.current_app,
                               s.continuous_screen_min,
                               s.cumulative_meeting_min_today,
                               s.after_hours};
  });
}

nlohmann::ordered_json to_json(const SituationalSnapshot& s) {
  nlohmann::ordered_json j;
  j["score"] = s.score;
  j["interval_min"] = s.interval_min;
  j["label"] = s.label;
  j["contextual_message"] = s.contextual_message;
  j["in_meeting"] = s.in_meeting;
  // An absent app is written as null; the key itself is present either way.
  j["current_app"] = s.current_app ? nlohmann::ordered_json(*s.current_app) : nullptr;
  j["continuous_screen_min"] = s.continuous_screen_min;
  j["cumulative_meeting_min_today"] = s.cumulative_meeting_min_today;
  j["after_hours"] = s.after_hours;
  return j;
}

}  // namespace pelune
