#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/app.h"
#include "base/state.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "situational/situational_state.h"

namespace pelune {

inline constexpr std::chrono::seconds REMINDER_POLL_SECS{60};
// Local hours in which a cycle goes on to its checks, every day of the week. The load score's
// after-hours term has working hours of its own, Monday to Friday only
// (AFTER_HOURS_WORK_FIRST_HOUR in situational/collectors.h).
inline constexpr int REMINDER_FIRST_HOUR = 9;
inline constexpr int REMINDER_LAST_HOUR = 17;
inline constexpr const char* NOTIFICATION_TITLE = "Pelune";

inline constexpr std::array<std::string_view, 5> REMINDER_MESSAGES{
    "A lot on the screen. A breath might help.",
    "Lots of switching today. Come back to one place.",
    "Body's been working hard. Give it a minute?",
    "We had a deal. Sixty seconds?",
    "You'll think clearer after a reset.",
};

inline constexpr std::string_view PERMISSION_CONFIRMATION =
    "You're all set. We'll nudge you when you need a break.";

// Which reminder message to show at this wall-clock instant: its sub-second nanoseconds modulo
// the number of messages; 0 before the epoch.
std::size_t reminder_message_index(WallInstant now);

// Shows one reminder notification, titled "Pelune". The body of each notice thread.
void show_reminder_notice(App app, std::string message);

// Runs show_reminder_notice on a new detached thread; false when none could be started.
bool start_reminder_notice(App app, std::string message);
using NoticeStarter = std::function<bool(App, std::string)>;

enum class ReminderCycleResult {
  OutsideHours,  // nothing looked at
  Snoozed,       // a snooze lies ahead
  NotDue,        // not overdue, or already reminded for this stretch
  Shown,
  NoticeFailed,  // the notice thread could not be started; the loop ends
};

// One cycle of the reminder loop, without its sleep.
ReminderCycleResult reminder_cycle(App& app, const LastSessionTime& last_session,
                                   const SituationalStateHandle& situational,
                                   const SnoozedUntil& snoozed_until, bool& overdue_latch,
                                   const NoticeStarter& start_notice = start_reminder_notice);

// The loop's wait before each cycle.
using ReminderSleep = std::function<void()>;
void sleep_reminder_poll();

// Told the result of each cycle, the last one included; empty for none.
using ReminderCycleObserver = std::function<void(ReminderCycleResult)>;

// Sleeps and cycles for the life of the process; returns only when a notice thread cannot be
// started, after writing "failed to spawn thread" to standard error. The process goes on.
void reminder_loop(App app, LastSessionTime last_session, SituationalStateHandle situational,
                   SnoozedUntil snoozed_until,
                   const NoticeStarter& start_notice = start_reminder_notice,
                   const ReminderSleep& sleep = sleep_reminder_poll,
                   const ReminderCycleObserver& on_cycle = {});

// The body of the reminder thread that setup starts.
void reminder_thread(App app, LastSessionTime last_session, SituationalStateHandle situational,
                     SnoozedUntil snoozed_until);

// Snoozes reminders for `minutes` from now, replacing any earlier snooze, and logs
// "snooze_started". An end past the clock's range is clamped to its latest instant.
void snooze_for_minutes(const SnoozedUntil& snoozed_until, std::uint64_t minutes,
                        const Clock& clock = system_clock());

void cancel_snooze(const SnoozedUntil& snoozed_until);

// Asks nothing of the desktop: shows the confirmation notification.
void request_notification_permission(Notifier& notifier);

}  // namespace pelune
