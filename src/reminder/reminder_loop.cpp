/*
 * Decides when to remind the user to take a break, and shows the reminder. reminder_loop
 * alternates a sleep with reminder_cycle, which tests the local hour, the snooze and the time
 * since the last session in that order and hands a message to the notice starter only when they
 * pass. The latch lives in the loop, while session time, situational state and snooze come through
 * handles.
 */
#include <cstdio>
#include <system_error>
#include <thread>

#include "analytics/event_log.h"
#include "reminder/reminder.h"

namespace pelune {

std::size_t reminder_message_index(WallInstant now) {
  const auto ns = now.time_since_epoch().count();
  if (ns < 0) return 0;
  // For example, 1,000,000,007 ns leaves 7, and 7 % 5 picks index 2.
  return static_cast<std::size_t>((ns % 1'000'000'000) % REMINDER_MESSAGES.size());
}

void show_reminder_notice(App app, std::string message) {
  app.notifier.show(NOTIFICATION_TITLE, message);
}

bool start_reminder_notice(App app, std::string message) {
  try {
    // The new thread gets its own App and message, so it does not depend on this call's arguments.
    // What App refers to must outlive it, since nothing joins it.
    std::thread(show_reminder_notice, app, std::move(message)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

ReminderCycleResult reminder_cycle(App& app, const LastSessionTime& last_session,
                                   const SituationalStateHandle& situational,
                                   const SnoozedUntil& snoozed_until, bool& overdue_latch,
                                   const NoticeStarter& start_notice) {
  const int hour = app.clock.local_now().hour;
  // Both ends are inclusive: 17:59 still passes, 18:00 does not. Leaving here keeps the latch and
  // the snooze as they are.
  if (hour < REMINDER_FIRST_HOUR || hour > REMINDER_LAST_HOUR)
    return ReminderCycleResult::OutsideHours;

  const MonoInstant now = app.clock.mono_now();
  // Test and reset share one update call. With a get and a later set, a snooze started in between
  // could be wiped.
  const bool snoozed = snoozed_until.update([&](std::optional<MonoInstant>& until) {
    if (!until) return false;
    if (now < *until) return true;
    until.reset();  // the snooze has passed
    return false;
  });
  if (snoozed) return ReminderCycleResult::Snoozed;

  struct Scored {
    std::uint64_t interval_min;
    std::uint8_t score;
    std::string_view label;
  };
  const Scored scored = situational.update([](const SituationalState& s) {
    return Scored{s.interval_min, s.score, stress_label_name(s.label)};
  });
  const std::uint64_t elapsed = whole_seconds_between(last_session.get(), app.clock.mono_now());

  // interval_min stays within 40..120 once scored, so the product cannot overflow.
  const bool overdue = elapsed >= scored.interval_min * 60;
  // The latch allows one reminder per overdue stretch. With an interval of 40, the cycle at 2400 s
  // shows one and sets it; the cycle at 2460 s finds it set and stays quiet. Once a new session
  // brings elapsed below 2400, it clears and the next stretch can remind again.
  if (!overdue || overdue_latch) {
    overdue_latch = overdue;
    return ReminderCycleResult::NotDue;
  }

  const std::size_t index = reminder_message_index(app.clock.wall_now());
  if (!start_notice(app, std::string(REMINDER_MESSAGES[index])))
    return ReminderCycleResult::NoticeFailed;
  // The notice is on its way whatever the event log says.
  (void)append_event(EVENT_REMINDER_FIRED,
                     reminder_fired_meta(scored.interval_min, scored.label, scored.score),
                     app.clock);
  overdue_latch = true;
  return ReminderCycleResult::Shown;
}

void sleep_reminder_poll() { std::this_thread::sleep_for(REMINDER_POLL_SECS); }

void reminder_loop(App app, LastSessionTime last_session, SituationalStateHandle situational,
                   SnoozedUntil snoozed_until, const NoticeStarter& start_notice,
                   const ReminderSleep& sleep, const ReminderCycleObserver& on_cycle) {
  bool overdue_latch = false;
  for (;;) {
    sleep();
    const ReminderCycleResult result =
        reminder_cycle(app, last_session, situational, snoozed_until, overdue_latch, start_notice);
    if (on_cycle) on_cycle(result);
    if (result == ReminderCycleResult::NoticeFailed) {
      // Only exhausted resources get here: this thread ends, the rest of the program goes on.
      std::fputs("failed to spawn thread\n", stderr);
      std::fflush(stderr);
      return;
    }
  }
}

void reminder_thread(App app, LastSessionTime last_session, SituationalStateHandle situational,
                     SnoozedUntil snoozed_until) {
  reminder_loop(app, std::move(last_session), std::move(situational), std::move(snoozed_until));
}

}  // namespace pelune
