#include <cstdint>
#include <limits>

#include "analytics/event_log.h"
#include "reminder/reminder.h"

namespace pelune {
namespace {

// now + minutes, or the latest instant the clock can hold when that lies beyond it.
MonoInstant instant_after_minutes(MonoInstant now, std::uint64_t minutes) {
  using Rep = MonoInstant::duration::rep;
  constexpr auto per_minute = static_cast<std::uint64_t>(
      std::chrono::duration_cast<MonoInstant::duration>(std::chrono::minutes(1)).count());
  const auto now_count = static_cast<std::uint64_t>(now.time_since_epoch().count());
  const auto max_count = static_cast<std::uint64_t>(std::numeric_limits<Rep>::max());
  // Unsigned: exact for any now, also one before the clock's epoch.
  const std::uint64_t room = max_count - now_count;
  if (minutes > room / per_minute) return MonoInstant::max();
  return MonoInstant(MonoInstant::duration(static_cast<Rep>(now_count + minutes * per_minute)));
}

}  // namespace

void snooze_for_minutes(const SnoozedUntil& snoozed_until, std::uint64_t minutes,
                        const Clock& clock) {
  const MonoInstant until = instant_after_minutes(clock.mono_now(), minutes);
  snoozed_until.set(until);
  // The snooze holds whatever the event log says.
  (void)append_event(EVENT_SNOOZE_STARTED, snooze_started_meta(minutes), clock);
}

void cancel_snooze(const SnoozedUntil& snoozed_until) { snoozed_until.set(std::nullopt); }

void request_notification_permission(Notifier& notifier) {
  notifier.show(NOTIFICATION_TITLE, std::string(PERMISSION_CONFIRMATION));
}

}  // namespace pelune
