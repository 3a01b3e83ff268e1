/*
 * Samples idle time, the foreground application and the clock, and writes the results to one
 * shared situational state. spawn_collectors scores the state once and starts four detached
 * threads, each of which sleeps for its period and then runs its cycle function. What the idle and
 * foreground cycles remember between runs stays in a struct local to their thread. Of the cycles
 * only clock_cycle recomputes the score, so new samples count from its next run. The probe and the
 * clock are held by reference and must outlive the threads.
 */
#include "situational/collectors.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "situational/app_name.h"
#include "situational/scorer.h"

namespace pelune {
namespace {

std::uint64_t whole_minutes_between(MonoInstant since, MonoInstant now) {
  return whole_seconds_between(since, now) / 60;
}

}  // namespace

void idle_cycle(const SituationalStateHandle& handle, ActivityProbe& probe, const Clock& clock,
                IdleSamplerState& own) {
  const std::optional<InputTicks> ticks = probe.input_ticks();
  const MonoInstant now = clock.mono_now();
  // Neither the monotonic clock nor the input counter runs while the machine sleeps: the time
  // it slept since the last input is idle time on top of what the counter says.
  const std::chrono::nanoseconds asleep = clock.asleep();
  // Only the sleep added since the previous cycle counts, so asleep_seen may be updated only after
  // this. The clamp keeps a total that went down from shortening the idle time.
  const std::chrono::nanoseconds slept =
      std::max(asleep - own.asleep_seen, std::chrono::nanoseconds{0});
  own.asleep_seen = asleep;
  // Unsigned 32-bit on purpose: stays right when the tick counter wrapped since the input.
  const std::uint32_t idle_ms = ticks ? ticks->now - ticks->last_input : 0;
  // Input since the previous cycle (or nothing known of it): only this cycle's sleep counts, and
  // a long one was a break all the same. Without input the sleep adds up, so a machine that
  // wakes with nobody at it stays away.
  const bool input_since = !ticks || !own.previous_cycle ||
                           std::chrono::milliseconds(idle_ms) < now - *own.previous_cycle;
  // Sleeps of 200 s and then 150 s without input add up to 350 s; with input before the second
  // cycle only 150 s remain.
  own.asleep_since_input = input_since ? slept : own.asleep_since_input + slept;
  own.previous_cycle = now;
  const auto slept_secs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(own.asleep_since_input).count());
  std::uint64_t continuous_min = 0;
  // An unanswered query counts as activity, unless the machine slept long enough for a break.
  if (ticks || slept_secs >= IDLE_AWAY_SECS) {
    // Without ticks idle_ms is 0, but slept_secs alone has then reached the limit, so that case
    // ends in away.
    const std::uint64_t idle_secs = idle_ms / 1000 + slept_secs;
    if (idle_secs >= IDLE_AWAY_SECS) {
      own.away = true;
    } else {
      // The first cycle back from a break starts a new stretch, so it reports 0 minutes. While
      // away, stretch_start keeps its old value and the minutes stay 0.
      if (own.away) own.stretch_start = now;
      own.away = false;
      continuous_min = whole_minutes_between(own.stretch_start, now);
    }
  } else {
    // A failed query right after a break also counts as the return.
    if (own.away) own.stretch_start = now;
    own.away = false;
    continuous_min = whole_minutes_between(own.stretch_start, now);
  }
  handle.update([&](SituationalState& s) {
    s.screen_session_start = own.stretch_start;
    s.continuous_screen_min = continuous_min;
  });
}

void foreground_cycle(const SituationalStateHandle& handle, ActivityProbe& probe,
                      const Clock& clock, ForegroundSamplerState& own) {
  const MonoInstant now = clock.mono_now();
  // Times are appended in order, so the oldest is at the front. A switch exactly as old as the
  // window still counts.
  while (!own.switch_times.empty() &&
         whole_seconds_between(own.switch_times.front(), now) > APP_SWITCH_WINDOW_SECS) {
    own.switch_times.pop_front();
  }

  std::optional<std::string> name;
  if (auto app = probe.foreground_app()) name = app_name_of(*app);

  if (name) {
    // The first known name is no switch, and neither is a gap: the samples A, B, unknown, B, A
    // make two switches. Through the gap previous_app and app_since stay, so the minutes go on
    // counting although current_app is empty.
    if (!own.previous_app) {
      own.app_since = now;
    } else if (*own.previous_app != *name) {
      own.switch_times.push_back(now);
      own.app_since = now;
    }
    // Copied before the update below moves name away.
    own.previous_app = name;
  }
  const std::uint64_t minutes = own.previous_app ? whole_minutes_between(own.app_since, now) : 0;
  const auto switches = static_cast<std::uint32_t>(own.switch_times.size());

  handle.update([&](SituationalState& s) {
    s.current_app = std::move(name);
    s.app_switches_30min = switches;
    s.minutes_in_current_app = minutes;
  });
}

void minute_reset_cycle(const SituationalStateHandle& handle) {
  handle.update([](SituationalState& s) { s.pace_per_minute = 0; });
}

bool is_after_hours(const LocalTime& t) {
  const bool weekend = t.weekday == 0 || t.weekday == 6;
  // The last working hour is inclusive, so after-hours begins with the hour that follows it. On
  // weekdays 0 and 6 the hour does not matter.
  return t.hour < AFTER_HOURS_WORK_FIRST_HOUR || t.hour > AFTER_HOURS_WORK_LAST_HOUR || weekend;
}

void clock_cycle(const SituationalStateHandle& handle, const Clock& clock) {
  // The date and the after-hours flag come from this one reading, so they agree even around
  // midnight.
  const LocalTime local = clock.local_now();
  const LocalDate date = local_date_of(local);
  const bool after_hours = is_after_hours(local);
  handle.update([&](SituationalState& s) {
    // A changed date clears the day's totals before the score is recomputed, so yesterday's counts
    // do not enter it. A clock set back to another date clears them too.
    if (s.today != date) {
      s.cumulative_meeting_min_today = 0;
      s.daily_event_count = 0;
      s.today = date;
    }
    s.after_hours = after_hours;
    recompute_situational_score(s, clock);
  });
}

void idle_collector(SituationalStateHandle handle, ActivityProbe& probe, const Clock& clock) {
  // Takes the current sleep total as its baseline, so sleep from before the start is not counted
  // as idle time.
  IdleSamplerState own{clock.mono_now(), false, clock.asleep()};
  for (;;) {
    std::this_thread::sleep_for(IDLE_PERIOD);
    idle_cycle(handle, probe, clock, own);
  }
}

void foreground_app_collector(SituationalStateHandle handle, ActivityProbe& probe,
                              const Clock& clock) {
  ForegroundSamplerState own{{}, std::nullopt, clock.mono_now()};
  for (;;) {
    std::this_thread::sleep_for(FOREGROUND_PERIOD);
    foreground_cycle(handle, probe, clock, own);
  }
}

void minute_counter_reset(SituationalStateHandle handle) {
  for (;;) {
    std::this_thread::sleep_for(MINUTE_PERIOD);
    minute_reset_cycle(handle);
  }
}

void clock_collector(SituationalStateHandle handle, const Clock& clock) {
  for (;;) {
    std::this_thread::sleep_for(CLOCK_PERIOD);
    clock_cycle(handle, clock);
  }
}

std::expected<void, std::string> spawn_collectors(SituationalStateHandle handle,
                                                  ActivityProbe& probe, const Clock& clock) {
  // Gives the state a score at once instead of after the first CLOCK_PERIOD.
  handle.update([&](SituationalState& s) { recompute_situational_score(s, clock); });
  try {
    // std::thread copies its arguments, so the probe and the clock need reference wrappers. If a
    // later thread cannot be started, those already running go on, even though the call returns an
    // error.
    std::thread(idle_collector, handle, std::ref(probe), std::cref(clock)).detach();
    std::thread(foreground_app_collector, handle, std::ref(probe), std::cref(clock)).detach();
    std::thread(minute_counter_reset, handle).detach();
    std::thread(clock_collector, handle, std::cref(clock)).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("failed to start an activity sampler thread: ") + e.what());
  }
  return {};
}

}  // namespace pelune
