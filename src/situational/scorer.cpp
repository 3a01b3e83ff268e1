/*
 * Turns the activity fields of the situational record into a score, a label, an interval and a
 * message. Seven load terms, whose ceilings add up to 1.0, are taken from 1 to give the score, and
 * the label follows from that. The message comes from the largest of the terms that have one. The
 * interval is worked out separately from the raw counts, so a change to the term weights leaves it
 * alone.
 */
#include "situational/scorer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelune {
namespace {

// Every term is single-precision on purpose: the score's rounding edges (97.5 → 98) depend on it.
struct LoadTerms {
  float screen, meetings, daily_events, switching, pace, after_hours, stretch;
};

float capped(float value, float cap) { return std::min(1.0f, value / cap); }

// Linear up to the cap, then exactly `most`: 180 meeting minutes against a cap of 360 give 0.5 *
// 0.2 = 0.1.
float ramp_to(float value, float cap, float most) {
  const float x = value / cap;
  return x > 1.0f ? most : most * x;
}

LoadTerms load_terms(const SituationalState& s, std::uint64_t stretch_secs) {
  LoadTerms t{};
  t.screen = capped(static_cast<float>(s.continuous_screen_min), 120.0f) * 0.25f;
  t.meetings = ramp_to(static_cast<float>(s.cumulative_meeting_min_today), 360.0f, 0.2f);
  t.daily_events = capped(static_cast<float>(s.daily_event_count), 3.0f) * 0.15f;
  t.switching = capped(static_cast<float>(s.app_switches_30min), 40.0f) * 0.15f;
  t.pace = capped(static_cast<float>(s.pace_per_minute), 250.0f) * 0.10f;
  t.after_hours = s.after_hours ? 0.1f : 0.0f;
  t.stretch = ramp_to(static_cast<float>(stretch_secs), 7200.0f, 0.05f);
  return t;
}

std::uint8_t score_of(const LoadTerms& t) {
  const float sum =
      t.screen + t.meetings + t.daily_events + t.switching + t.pace + t.after_hours + t.stretch;
  // 60 screen minutes and no other load: 1 - 0.125 gives 87.5, which rounds to 88. The clamp keeps
  // the cast to uint8_t in range.
  const float raw = (1.0f - sum) * 100.0f;
  // std::round rounds halves away from zero.
  const float rounded = std::clamp(std::round(raw), 0.0f, 100.0f);
  return static_cast<std::uint8_t>(rounded);
}

StressLabel label_of(std::uint8_t score) {
  if (score >= 80) return StressLabel::Calm;
  if (score >= 60) return StressLabel::Normal;
  if (score >= 40) return StressLabel::Dense;
  return StressLabel::Heavy;
}

// Results run from 40 to 120. 100 screen minutes start at 70; 241 meeting minutes and after hours,
// with nothing else, take that to 45.
std::uint64_t interval_of(const SituationalState& s, std::uint64_t stretch_secs) {
  // Signed: the running value may dip below zero before the floor.
  std::int64_t v = s.continuous_screen_min <= 90 ? 90 : s.continuous_screen_min <= 120 ? 70 : 55;
  if (s.cumulative_meeting_min_today >= 241) v -= 15;
  if (s.daily_event_count >= 3) v -= 15;
  if (s.app_switches_30min >= 31) v -= 10;
  if (s.pace_per_minute >= 201) v -= 10;
  if (s.after_hours) v -= 10;
  if (s.app_switches_30min <= 4 && s.minutes_in_current_app >= 46) v += 15;
  if (s.cumulative_meeting_min_today == 0 && stretch_secs < 3600) v += 15;
  return static_cast<std::uint64_t>(v >= 41 ? v : 40);
}

std::string_view message_of(const LoadTerms& t, bool after_hours) {
  // Strict comparisons: a tie goes to the later term.
  float lead = t.screen;
  std::size_t dominant = 0;
  const float others[] = {t.meetings, t.switching, t.pace};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(lead > others[i])) {
      lead = others[i];
      dominant = i + 1;
    }
  }
  // With every term at zero the loop ends on pace, but 0 > 0 fails here and the default message is
  // returned. After hours wins a tie with the lead.
  if (lead > t.after_hours)
    return lead > 0.05f ? CONTEXT_MESSAGES[dominant] : DEFAULT_CONTEXT_MESSAGE;
  return after_hours ? CONTEXT_MESSAGES[4] : DEFAULT_CONTEXT_MESSAGE;
}

}  // namespace

void recompute_situational_score(SituationalState& state, const Clock& clock) {
  const LoadTerms terms =
      load_terms(state, whole_seconds_between(state.screen_session_start, clock.mono_now()));
  state.score = score_of(terms);
  state.label = label_of(state.score);
  state.interval_min =
      interval_of(state, whole_seconds_between(state.screen_session_start, clock.mono_now()));
  state.contextual_message = std::string(message_of(terms, state.after_hours));
}

}  // namespace pelune
