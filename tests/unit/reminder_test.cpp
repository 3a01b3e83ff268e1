/*
 * Steps reminder_cycle, and the loop around it, through chosen times with fakes for clock, shell
 * and notifier. A cycle first looks at the local hour, then weighs the time since
 * last_session_time against the situational interval, holding back while a snooze runs or while
 * the latch says this stretch has had its reminder. When it fires, a starter launches a thread for
 * the notice, and the cycle sets the latch and logs the event. Local time and monotonic time are
 * moved separately, so a test must set both when it needs both.
 */
#include "reminder/reminder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_shell.h"
#include "records_fixture.h"

namespace pelune {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Points the data directory at a fresh folder (or, with `broken`, at a plain file) and puts the
// environment back afterwards.
class DataDirScope {
 public:
  // With broken set, both variables name a plain file, so no directory can be created below it and
  // writes to the log fail.
  explicit DataDirScope(bool broken = false) {
    // The counter keeps scopes apart when one is opened inside another in the same process, as the
    // broken ones are inside the fixture's.
    root_ = fs::temp_directory_path() /
            ("pelune-reminder-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(root_);
    fs::path target = root_ / "data";
    if (broken) {
      target = root_ / "not-a-dir";
      std::ofstream(target) << "x";
    }
    // Built here because the path is known only now; ScopedEnv can be neither copied nor moved,
    // hence the emplace.
    xdg_.emplace("XDG_DATA_HOME", target.string());
    home_.emplace("HOME", target.string());
    events_ = root_ / "data" / "com.pelune.breathing" / "events.jsonl";
  }
  ~DataDirScope() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // (type, meta) of every record in events.jsonl.
  std::vector<std::pair<std::string, nlohmann::json>> events() const {
    std::vector<std::pair<std::string, nlohmann::json>> out;
    std::ifstream in(events_);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      const auto j = nlohmann::json::parse(line);
      out.emplace_back(j.at("type").get<std::string>(), j.at("meta"));
    }
    return out;
  }

 private:
  static inline int counter_ = 0;
  fs::path root_;
  fs::path events_;
  std::optional<testing::ScopedEnv> xdg_;
  std::optional<testing::ScopedEnv> home_;
};

class ReminderTest : public ::testing::Test {
 protected:
  ReminderTest() { at(10, 0, 0); }
  // Joins before the members go: the threads still use the mutex and the notifier, and destroying
  // a joinable std::thread ends the process.
  ~ReminderTest() override { settle(); }

  // Local time of day on a Monday; the monotonic clock is moved separately.
  void at(int hour, int minute, int second, int weekday = 1) {
    clock.set_local(LocalTime{2026, 3, 2, hour, minute, second, weekday});
  }
  void set_elapsed(std::chrono::nanoseconds since_last_break) {
    // Moves the last break back instead of the clock forward, so the local time and a running
    // snooze are unaffected.
    last_session.set(clock.mono_now() - since_last_break);
  }
  void set_interval(std::uint64_t minutes) {
    situational.update([&](SituationalState& s) { s.interval_min = minutes; });
  }
  ReminderCycleResult cycle() {
    return reminder_cycle(app, last_session, situational, snoozed, latch, starter);
  }
  // Waits for the notice threads the cycles started.
  void settle() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex);
      // Taken out under the lock but joined after it is released: each thread locks the same mutex
      // to record its id, so joining while holding it could deadlock.
      threads.swap(notice_threads);
    }
    for (auto& t : threads) t.join();
  }
  std::vector<std::string> bodies() {
    settle();
    std::vector<std::string> out;
    for (const auto& [title, body] : notifier.snapshot()) {
      EXPECT_EQ(title, "Pelune");
      out.push_back(body);
    }
    return out;
  }

  // Declared first, so the environment is redirected before the other members are built and
  // restored after they are gone.
  DataDirScope data_dir;
  FakeClock clock;
  RecordingNotifier notifier;
  FakeShell shell;
  AppState app_state{LastSessionTime{clock.mono_now()},
                     SituationalStateHandle{new_situational_state(clock)}};
  App app{shell, notifier, clock, app_state};
  LastSessionTime& last_session = app_state.last_session_time;
  SituationalStateHandle& situational = app_state.situational;
  SnoozedUntil& snoozed = app_state.snoozed_until;
  bool latch = false;

  std::mutex mutex;
  std::vector<std::thread> notice_threads;
  std::vector<std::thread::id> notice_thread_ids;
  // Launches one thread per notice. The thread copies the app and the message, since the
  // parameters are gone once the starter returns, and it releases its own lock before showing the
  // notice.
  NoticeStarter starter = [this](App a, std::string message) {
    std::lock_guard lock(mutex);
    notice_threads.emplace_back([this, a, message] {
      {
        std::lock_guard inner(mutex);
        notice_thread_ids.push_back(std::this_thread::get_id());
      }
      show_reminder_notice(a, message);
    });
    return true;
  };
};

TEST_F(ReminderTest, ChecksOnlyFromNineToSixLocalTime) {
  struct Case {
    int hour, minute, second, weekday;
    bool checks;
  };
  const Case cases[] = {
      {8, 59, 59, 1, false}, {9, 0, 0, 1, true},  {17, 59, 59, 1, true},
      {18, 0, 0, 1, false},  {0, 0, 0, 1, false}, {10, 0, 0, 6, true},  // Saturday too
  };
  set_interval(105);
  set_elapsed(minutes(200));
  for (const Case& c : cases) {
    // Each row starts clean: a latch left by an earlier Shown would turn the next one into NotDue.
    latch = false;
    snoozed.set(std::nullopt);
    notifier.shown.clear();
    at(c.hour, c.minute, c.second, c.weekday);
    const auto result = cycle();
    EXPECT_EQ(result == ReminderCycleResult::Shown, c.checks) << c.hour << ":" << c.minute;
    EXPECT_EQ(bodies().size(), c.checks ? 1u : 0u) << c.hour << ":" << c.minute;
  }
}

TEST_F(ReminderTest, OutsideHoursLeavesLatchAndSnoozeAlone) {
  at(18, 0, 0);
  latch = true;
  set_elapsed(seconds(0));  // not overdue: a checking cycle would clear the latch
  snoozed.set(clock.mono_now() - seconds(1));  // passed: a checking cycle would clear it
  EXPECT_EQ(cycle(), ReminderCycleResult::OutsideHours);
  EXPECT_TRUE(latch);
  EXPECT_TRUE(snoozed.get().has_value());
}

// Equality counts as overdue: 105 minutes are 6300 seconds, so 6299.999 is not due and 6300 is.
TEST_F(ReminderTest, ExactlyTheIntervalIsOverdue) {
  set_interval(105);
  set_elapsed(seconds(105 * 60) - milliseconds(1));  // 6299 whole seconds
  EXPECT_EQ(cycle(), ReminderCycleResult::NotDue);
  set_elapsed(seconds(105 * 60));
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
}

TEST_F(ReminderTest, OneReminderPerOverdueStretch) {
  set_interval(40);
  set_elapsed(minutes(40));
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
  for (int i = 0; i < 5; ++i) {
    clock.advance(minutes(1));
    EXPECT_EQ(cycle(), ReminderCycleResult::NotDue);
  }
  EXPECT_TRUE(latch);
  EXPECT_EQ(bodies().size(), 1u);

  last_session.set(clock.mono_now());  // hide_panel ends the stretch
  clock.advance(minutes(1));
  // One minute is below the interval of 40, and it is this cycle that clears the latch; at 41
  // minutes the new stretch can then remind again.
  EXPECT_EQ(cycle(), ReminderCycleResult::NotDue);
  EXPECT_FALSE(latch);
  clock.advance(minutes(40));
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
  EXPECT_EQ(bodies().size(), 2u);
}

TEST_F(ReminderTest, FromEightOClockTheFirstReminderComesAtNineFortyFive) {
  // Cycles every minute from 08:00 with the interval at 105 and no hide_panel.
  set_interval(105);
  last_session.set(clock.mono_now());
  std::vector<int> shown_at;
  // Local time runs from 08:01 to 12:00. At 09:00 just 60 minutes have passed, at 09:45 the 105
  // are reached, and the latch keeps the remaining cycles quiet.
  for (int minute = 1; minute <= 240; ++minute) {
    clock.advance(minutes(1));
    const int local = 8 * 60 + minute;
    at(local / 60, local % 60, 0);
    if (cycle() == ReminderCycleResult::Shown) shown_at.push_back(local);
  }
  EXPECT_EQ(shown_at, std::vector<int>{9 * 60 + 45});
}

TEST_F(ReminderTest, AnIntervalThatFallsBelowTheElapsedTimeReminds) {
  set_interval(105);
  set_elapsed(minutes(80));
  EXPECT_EQ(cycle(), ReminderCycleResult::NotDue);
  // The interval is read afresh in each cycle, so 80 minutes, short of 105, become overdue the
  // moment it drops to 70.
  set_interval(70);
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
}

TEST_F(ReminderTest, NoticeShowsOnItsOwnThreadWithAMessageChosenByTheNanoseconds) {
  clock.set_wall(WallInstant(seconds(1'780'000'000) + std::chrono::nanoseconds(3)));
  set_interval(40);
  set_elapsed(minutes(41));
  ASSERT_EQ(cycle(), ReminderCycleResult::Shown);
  EXPECT_EQ(bodies(), std::vector<std::string>{std::string(REMINDER_MESSAGES[3])});
  ASSERT_EQ(notice_thread_ids.size(), 1u);
  EXPECT_NE(notice_thread_ids[0], std::this_thread::get_id());
}

TEST(ReminderMessage, IndexIsTheSubSecondNanosecondsModuloFive) {
  struct Case {
    std::int64_t ns_since_epoch;
    std::size_t index;
  };
  // 999,999,999 modulo 5 is 4 and 700 modulo 5 is 0. Three nanoseconds before the epoch give 0,
  // not the 2 that wrapping into the previous second (999,999,997) would give.
  const Case cases[] = {
      {1'780'000'000'000'000'000 + 0, 0},
      {1'780'000'000'000'000'000 + 4, 4},
      {1'780'000'000'000'000'000 + 999'999'999, 4},
      {1'780'000'000'000'000'000 + 700, 0},  // a clock with 100 ns steps always gives 0
      {7, 2},
      {-3, 0},  // before the epoch
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reminder_message_index(WallInstant(std::chrono::nanoseconds(c.ns_since_epoch))),
              c.index)
        << c.ns_since_epoch;
  }
}

TEST_F(ReminderTest, FiredEventCarriesTheScoredValues) {
  situational.update([](SituationalState& s) {
    s.interval_min = 55;
    s.score = 45;
    s.label = StressLabel::Dense;
  });
  set_elapsed(minutes(55));
  ASSERT_EQ(cycle(), ReminderCycleResult::Shown);
  const auto events = data_dir.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "reminder_fired");
  EXPECT_EQ(events[0].second,
            (nlohmann::json{
                {"interval_min", 55}, {"label", "dense"}, {"score", 45}, {"snoozed", false}}));
}

TEST_F(ReminderTest, AnUnwritableEventLogStillShowsTheNotice) {
  // Overrides the fixture's directory until the end of the test. The failed log write changes
  // neither the result nor the latch.
  DataDirScope broken(true);
  set_interval(40);
  set_elapsed(minutes(45));
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
  EXPECT_TRUE(latch);
  EXPECT_EQ(bodies().size(), 1u);
}

TEST_F(ReminderTest, ANoticeThreadThatCannotStartEndsTheLoopBeforeLogging) {
  // A starter returning false stops the cycle before the latch and the log, so no reminder is
  // recorded that nobody could have seen.
  starter = [](App, std::string) { return false; };
  set_interval(40);
  set_elapsed(minutes(45));
  EXPECT_EQ(cycle(), ReminderCycleResult::NoticeFailed);
  EXPECT_FALSE(latch);
  EXPECT_TRUE(data_dir.events().empty());
}

TEST_F(ReminderTest, TheLoopEndsWithTheSpawnFailureTextWhenANoticeCannotStart) {
  set_interval(40);
  set_elapsed(minutes(45));
  int cycles = 0;
  // Two quiet minutes, then overdue: the third cycle needs a notice thread and gets none.
  const ReminderSleep sleep = [&] {
    // The loop sleeps before each cycle, so this hook sets the stage for the cycle that follows
    // it.
    ++cycles;
    clock.advance(minutes(1));
    if (cycles <= 2) set_elapsed(minutes(1));
    if (cycles == 3) set_elapsed(minutes(45));
  };
  std::vector<ReminderCycleResult> seen;
  ::testing::internal::CaptureStderr();
  // It returns because a failed notice ends it; the observer receives that last result too.
  reminder_loop(
      app, last_session, situational, snoozed, [](App, std::string) { return false; }, sleep,
      [&](ReminderCycleResult result) { seen.push_back(result); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to spawn thread\n");
  EXPECT_EQ(cycles, 3);
  EXPECT_EQ(seen, (std::vector{ReminderCycleResult::NotDue, ReminderCycleResult::NotDue,
                               ReminderCycleResult::NoticeFailed}));
  EXPECT_TRUE(data_dir.events().empty());
}

// --- snoozing ---

TEST_F(ReminderTest, SnoozeWhileOverdueHoldsTheReminderBack) {
  set_interval(40);
  set_elapsed(minutes(50));
  snooze_for_minutes(snoozed, 30, clock);
  // The snoozed cycles leave the latch clear, so the reminder is still owed and comes as soon as
  // the snooze ends.
  for (int i = 0; i < 29; ++i) {
    clock.advance(minutes(1));
    EXPECT_EQ(cycle(), ReminderCycleResult::Snoozed) << i;
  }
  clock.advance(minutes(1));  // exactly 30 minutes: the snooze has been reached
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
  EXPECT_EQ(snoozed.get(), std::nullopt);
  EXPECT_EQ(bodies().size(), 1u);
}

TEST_F(ReminderTest, SnoozeAfterTheReminderBringsNoSecondOne) {
  set_interval(40);
  set_elapsed(minutes(50));
  ASSERT_EQ(cycle(), ReminderCycleResult::Shown);
  snooze_for_minutes(snoozed, 30, clock);
  // 81 minutes into the same stretch the snooze has run out, but the latch is still set.
  clock.advance(minutes(31));
  EXPECT_EQ(cycle(), ReminderCycleResult::NotDue);
  EXPECT_EQ(bodies().size(), 1u);
}

TEST_F(ReminderTest, SnoozeZeroHasAlreadyPassed) {
  set_interval(40);
  set_elapsed(minutes(50));
  snooze_for_minutes(snoozed, 0, clock);
  // Zero minutes stores the present instant, which already counts as reached; the next cycle
  // clears it and reminds.
  EXPECT_EQ(snoozed.get(), clock.mono_now());
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
  EXPECT_EQ(snoozed.get(), std::nullopt);
}

TEST_F(ReminderTest, AShorterSnoozeReplacesALongerOne) {
  const MonoInstant start = clock.mono_now();
  snooze_for_minutes(snoozed, 60, clock);
  // The later call wins outright; the two are neither added nor compared.
  snooze_for_minutes(snoozed, 10, clock);
  EXPECT_EQ(snoozed.get(), start + minutes(10));
  set_interval(40);
  set_elapsed(minutes(50));
  clock.advance(minutes(10));
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
}

TEST_F(ReminderTest, SnoozeIsLogged) {
  snooze_for_minutes(snoozed, 60, clock);
  const auto events = data_dir.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "snooze_started");
  EXPECT_EQ(events[0].second, (nlohmann::json{{"duration_minutes", 60}}));
}

TEST_F(ReminderTest, SnoozeHoldsWhenTheEventLogFails) {
  DataDirScope broken(true);
  // The snooze itself is held in memory, so a failed log write does not undo it.
  snooze_for_minutes(snoozed, 60, clock);
  EXPECT_EQ(snoozed.get(), clock.mono_now() + minutes(60));
}

TEST_F(ReminderTest, SnoozeBeyondTheClockIsClampedToItsLatestInstant) {
  DataDirScope broken(true);  // keep the log quiet
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // That many minutes cannot be represented on the clock, and an overflowing sum could land in the
  // past and end the snooze at once; it is pinned to the latest instant instead.
  snooze_for_minutes(snoozed, max, clock);
  EXPECT_EQ(snoozed.get(), MonoInstant::max());

  // The largest whole number of minutes that still fits is kept exactly.
  const auto room = MonoInstant::max() - clock.mono_now();
  // Rounding down gives the last count that fits, so one minute more is the first value to be
  // clamped.
  const auto fits = static_cast<std::uint64_t>(std::chrono::floor<minutes>(room).count());
  snooze_for_minutes(snoozed, fits, clock);
  EXPECT_EQ(snoozed.get(), clock.mono_now() + minutes(fits));
  snooze_for_minutes(snoozed, fits + 1, clock);
  EXPECT_EQ(snoozed.get(), MonoInstant::max());

  set_interval(40);
  set_elapsed(minutes(50));
  EXPECT_EQ(cycle(), ReminderCycleResult::Snoozed);
}

TEST_F(ReminderTest, CancelEndsAnySnooze) {
  snooze_for_minutes(snoozed, 60, clock);
  cancel_snooze(snoozed);
  EXPECT_EQ(snoozed.get(), std::nullopt);
  cancel_snooze(snoozed);  // without a snooze: nothing changes
  EXPECT_EQ(snoozed.get(), std::nullopt);
  set_interval(40);
  set_elapsed(minutes(50));
  EXPECT_EQ(cycle(), ReminderCycleResult::Shown);
}

TEST(NotificationPermission, ShowsTheConfirmation) {
  RecordingNotifier notifier;
  request_notification_permission(notifier);
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].first, "Pelune");
  EXPECT_EQ(notifier.shown[0].second, "You're all set. We'll nudge you when you need a break.");
}

}  // namespace
}  // namespace pelune
