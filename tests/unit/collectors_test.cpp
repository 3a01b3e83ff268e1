/*
 * Drives the samplers one cycle at a time with a fake clock and a fake activity probe, so no test
 * waits for real time. In each cycle a test moves the clock, sets what the probe will report,
 * calls the cycle function and reads the shared state back through its handle. The idle and
 * foreground samplers also keep a small state of their own between cycles, which the fixtures hold
 * beside the shared one. Those samplers write only their measurements; the score derived from them
 * changes when the clock cycle runs. The last test starts the real collectors and checks the state
 * directly afterwards.
 */
#include "situational/collectors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "situational/app_name.h"

namespace pelune {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Answers with whatever the test last stored. An empty `ticks` stands for a failed input query, an
// empty `app` for no foreground window.
class FakeProbe final : public ActivityProbe {
 public:
  std::optional<InputTicks> ticks = InputTicks{};
  std::optional<ForegroundApp> app;
  std::optional<InputTicks> input_ticks() override { return ticks; }
  std::optional<ForegroundApp> foreground_app() override { return app; }

  // The pair holds the counter now and at the last input, in milliseconds: idle_for(300'000) gives
  // 10'000'000 and 9'700'000. The subtraction is unsigned, so idle times above now_tick wrap like
  // the real counter.
  void idle_for(std::uint32_t ms, std::uint32_t now_tick = 10'000'000) {
    ticks = InputTicks{now_tick, now_tick - ms};
  }
};

class SamplerTest : public testing::Test {
 protected:
  FakeClock clock;
  FakeProbe probe;
  // Members are initialised in the order they are declared, so the clock has to stay above the
  // handle that is built from it.
  SituationalStateHandle handle{new_situational_state(clock)};
  // Returns a copy. A value saved before a cycle therefore does not change with it.
  SituationalState state() const { return handle.get(); }
};

// --- idle sampler ---

class IdleSampler : public SamplerTest {
 protected:
  // Holds the start of the current screen stretch and whether the user is away. It has to survive
  // from cycle to cycle, since coming back can only be recognised by having been away.
  IdleSamplerState own{clock.mono_now(), false};
  void cycle_after(std::chrono::nanoseconds wait) {
    // The clock moves before the cycle runs, so the wait already counts in what the cycle
    // measures. The long waits only make round minutes.
    clock.advance(wait);
    idle_cycle(handle, probe, clock, own);
  }
};

// Idle time is cut to whole seconds: 299,999 ms is 299 s, below the 300 s that end a stretch. Idle
// time below the limit is not taken off, so the full 10 minutes count.
TEST_F(IdleSampler, JustUnderFiveMinutesIdleKeepsTheStretch) {
  const MonoInstant start = clock.mono_now();
  probe.idle_for(299'999);  // 299 whole seconds
  cycle_after(minutes(10));
  EXPECT_FALSE(own.away);
  EXPECT_EQ(state().continuous_screen_min, 10u);
  EXPECT_EQ(state().screen_session_start, start);
}

// The limit is inclusive: exactly 300 s is already a break.
TEST_F(IdleSampler, FiveMinutesIdleIsAway) {
  const MonoInstant start = clock.mono_now();
  probe.idle_for(300'000);
  cycle_after(minutes(10));
  EXPECT_TRUE(own.away);
  EXPECT_EQ(state().continuous_screen_min, 0u);
  EXPECT_EQ(state().screen_session_start, start);  // the ended stretch keeps its start
}

// Walks through a full round: 20 minutes of use, a break that lasts two cycles, the return and a
// new stretch.
TEST_F(IdleSampler, AwayAndBackStartsANewStretch) {
  const MonoInstant start = clock.mono_now();
  probe.idle_for(0);
  cycle_after(minutes(20));
  EXPECT_EQ(state().continuous_screen_min, 20u);

  probe.idle_for(600'000);
  cycle_after(minutes(10));
  EXPECT_EQ(state().continuous_screen_min, 0u);
  EXPECT_EQ(state().screen_session_start, start);
  cycle_after(seconds(30));  // still away
  EXPECT_EQ(state().screen_session_start, start);

  probe.idle_for(2'000);
  cycle_after(seconds(30));
  // The new stretch starts at the cycle that notices the return, not at the input two seconds
  // earlier.
  const MonoInstant back = clock.mono_now();
  EXPECT_FALSE(own.away);
  EXPECT_EQ(state().screen_session_start, back);
  EXPECT_EQ(state().continuous_screen_min, 0u);

  probe.idle_for(0);
  cycle_after(minutes(3) + seconds(59));
  // 3 minutes 59 seconds are cut down to 3, not rounded.
  EXPECT_EQ(state().continuous_screen_min, 3u);
  EXPECT_EQ(state().screen_session_start, back);
}

TEST_F(IdleSampler, TickCounterWrapStillGivesTheIdleTime) {
  // Last input 4 s before the counter wrapped; now 296 s after: 300 s in all.
  probe.ticks = InputTicks{296'000, 0xFFFFFFFFu - 3'999};
  cycle_after(minutes(1));
  EXPECT_TRUE(own.away);

  // One millisecond less makes 299,999 ms, which is 299 whole seconds, so the user counts as back.
  probe.ticks = InputTicks{295'999, 0xFFFFFFFFu - 3'999};
  cycle_after(minutes(1));
  EXPECT_FALSE(own.away);
}

// Without an answer the sampler assumes somebody is there. A failed query therefore ends a break
// and starts a new stretch, just as real input would.
TEST_F(IdleSampler, FailedQueryCountsAsActivity) {
  probe.idle_for(400'000);
  cycle_after(minutes(1));
  ASSERT_TRUE(own.away);

  probe.ticks = std::nullopt;
  cycle_after(minutes(1));
  const MonoInstant back = clock.mono_now();
  EXPECT_FALSE(own.away);
  EXPECT_EQ(state().screen_session_start, back);

  cycle_after(minutes(2));  // while active, a failed query goes on with the stretch
  EXPECT_EQ(state().continuous_screen_min, 2u);
  EXPECT_EQ(state().screen_session_start, back);
}

// A suspend between two cycles: the monotonic clock stands still, the time asleep grows. The
// input counter stands still too: without input it reads what it read before, plus the 30 s awake.
TEST_F(IdleSampler, TimeAsleepCountsAsIdleTime) {
  // Time asleep since the last cycle counts together with the idle time the probe reports. 180 s
  // idle and 120 s asleep reach 300 s and end the stretch; 90 s and 60 s make 150 s and do not.
  // When the query fails, the time asleep decides alone.
  struct Case {
    const char* what;
    std::uint32_t idle_before_ms;
    std::chrono::seconds asleep;
    std::optional<std::uint32_t> idle_after_ms;  // nullopt: the input query fails
    bool away;
  };
  const Case cases[] = {
      {"an hour's sleep, input right after waking", 0, minutes(60), 2'000, true},
      {"exactly five minutes asleep", 0, minutes(5), 0, true},
      {"just under five minutes asleep", 0, minutes(5) - seconds(1), 0, false},
      {"two and a half minutes idle, then two asleep", 150'000, minutes(2), 180'000, true},
      {"a minute idle, then a minute asleep", 60'000, minutes(1), 90'000, false},
      {"a long sleep and an unanswered query", 0, minutes(10), std::nullopt, true},
      {"a short sleep and an unanswered query", 0, minutes(1), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These hide the fixture's members of the same names, so each row starts with a new clock and
    // state. The probe is shared, but each row sets it again before the first cycle.
    FakeClock clock;
    SituationalStateHandle handle{new_situational_state(clock)};
    const MonoInstant start = clock.mono_now();
    // The third value is the time already spent asleep, from which later sleep is measured.
    IdleSamplerState own{start, false, clock.asleep()};
    probe.idle_for(c.idle_before_ms);
    clock.advance(minutes(40));
    idle_cycle(handle, probe, clock, own);
    ASSERT_EQ(handle.get().continuous_screen_min, 40u);

    // The sleep comes first, then the 30 s awake. Only the second step moves the monotonic clock.
    clock.suspend(c.asleep);
    clock.advance(seconds(30));
    if (c.idle_after_ms) {
      probe.idle_for(*c.idle_after_ms);
    } else {
      probe.ticks = std::nullopt;
    }
    idle_cycle(handle, probe, clock, own);
    EXPECT_EQ(own.away, c.away);
    // Time asleep never lengthens the stretch: only the 30 s awake count.
    EXPECT_EQ(handle.get().continuous_screen_min, c.away ? 0u : 40u);

    // The next cycle with input: after a break a new stretch starts there.
    probe.idle_for(1'000);
    clock.advance(seconds(30));
    idle_cycle(handle, probe, clock, own);
    // After a break the start is the time of this cycle. Without one the original start survives
    // the suspend.
    EXPECT_EQ(handle.get().screen_session_start, c.away ? clock.mono_now() : start);
  }
}

TEST_F(IdleSampler, AMachineThatWakesWithNobodyAtItStaysAway) {
  probe.idle_for(10'000);
  cycle_after(minutes(20));
  clock.suspend(minutes(60));
  // The probe's 40 s alone are far below five minutes. It is the hour asleep that makes this cycle
  // a break.
  probe.idle_for(40'000);  // 30 s awake, no input
  cycle_after(seconds(30));
  ASSERT_TRUE(own.away);
  // Idle time runs from 70 s to 280 s, below the limit in each step, and no further sleep is
  // added. A sampler that compared only the current idle time with five minutes would wrongly
  // report a return.
  for (std::uint32_t idle = 70'000; idle < 300'000; idle += 30'000) {
    probe.idle_for(idle);
    cycle_after(seconds(30));
    EXPECT_TRUE(own.away) << idle;
  }
  // Half a second idle means input since the previous cycle, 30 s ago. That is what ends the
  // break.
  probe.idle_for(500);
  cycle_after(seconds(30));
  EXPECT_FALSE(own.away);
  EXPECT_EQ(state().screen_session_start, clock.mono_now());
}

TEST_F(IdleSampler, SleepBeforeTheSamplerStartedIsNoBreak) {
  FakeClock clock;
  clock.suspend(std::chrono::hours(8));  // last night, before Pelune started
  SituationalStateHandle handle{new_situational_state(clock)};
  // Starting from the current total keeps the eight hours out. With a starting value of zero the
  // first cycle would count them as a break.
  IdleSamplerState own{clock.mono_now(), false, clock.asleep()};
  probe.idle_for(0);
  clock.advance(minutes(2));
  idle_cycle(handle, probe, clock, own);
  EXPECT_FALSE(own.away);
  EXPECT_EQ(handle.get().continuous_screen_min, 2u);
}

// --- foreground sampler ---

class ForegroundSampler : public SamplerTest {
 protected:
  // Starts with no application seen, which is why the first one to appear is not a change.
  ForegroundSamplerState own{{}, std::nullopt, clock.mono_now()};
  // An empty path means that no window is in the foreground. A path is passed as an image path, so
  // only its last component becomes the application's name.
  void cycle_at(std::chrono::nanoseconds wait, std::optional<std::string> path) {
    std::optional<ForegroundApp> app;
    if (path) app = ForegroundApp{ForegroundApp::Kind::ImagePath, std::move(*path)};
    cycle_with(wait, std::move(app));
  }
  void cycle_with(std::chrono::nanoseconds wait, std::optional<ForegroundApp> app) {
    clock.advance(wait);
    probe.app = std::move(app);
    foreground_cycle(handle, probe, clock, own);
  }
};

TEST_F(ForegroundSampler, CountsChangesNotTheFirstApplication) {
  // Going back to A counts as a second change: changes are counted, not different applications.
  // Each change sets the minutes back to 0.
  struct Step {
    const char* app;
    std::uint32_t switches;
    std::uint64_t minutes_in_app;
  };
  // Two minutes between cycles: A A B A, then A once more after three minutes.
  const Step steps[] = {{"A", 0, 0}, {"A", 0, 2}, {"B", 1, 0}, {"A", 2, 0}};
  for (const Step& step : steps) {
    cycle_at(minutes(2), std::string("/opt/") + step.app);
    EXPECT_EQ(state().current_app, step.app);
    EXPECT_EQ(state().app_switches_30min, step.switches) << step.app;
    EXPECT_EQ(state().minutes_in_current_app, step.minutes_in_app) << step.app;
  }
  cycle_at(minutes(3), "/opt/A");
  EXPECT_EQ(state().minutes_in_current_app, 3u);
  EXPECT_EQ(state().app_switches_30min, 2u);
}

// The age of a change is cut to whole seconds, and 1800 is still inside the window. The last
// cycles stay on the same application, so old changes must be dropped even when no new one
// arrives.
TEST_F(ForegroundSampler, ChangesAgeOutAfter1800WholeSeconds) {
  cycle_at(seconds(30), "/usr/bin/a");
  cycle_at(seconds(30), "/usr/bin/b");  // the change
  cycle_at(seconds(1800) + milliseconds(999), "/usr/bin/b");
  EXPECT_EQ(state().app_switches_30min, 1u);  // 1800 whole seconds old: still counted
  cycle_at(milliseconds(1), "/usr/bin/b");
  EXPECT_EQ(state().app_switches_30min, 0u);  // 1801: dropped
}

// A gap clears the visible name but not the sampler's memory of the last application. Its minutes
// go on through the gap, 4 and then 5, and its return is no change.
TEST_F(ForegroundSampler, NoForegroundWindowKeepsCounting) {
  cycle_at(seconds(30), "/usr/bin/a");
  cycle_at(minutes(1), "/usr/bin/b");
  cycle_at(minutes(4), std::nullopt);
  EXPECT_EQ(state().current_app, std::nullopt);
  EXPECT_EQ(state().app_switches_30min, 1u);
  EXPECT_EQ(state().minutes_in_current_app, 4u);

  cycle_at(minutes(1), "/usr/bin/b");  // the same application as before the gap: no change
  EXPECT_EQ(state().current_app, "b");
  EXPECT_EQ(state().app_switches_30min, 1u);
  EXPECT_EQ(state().minutes_in_current_app, 5u);
}

// On Wayland the compositor names windows by app_id. Two windows of one application share it;
// a window that gave none is a cycle without a name, like a missing window.
TEST_F(ForegroundSampler, AppIdsCountSwitchesByTheWholeId) {
  using Kind = ForegroundApp::Kind;
  struct Step {
    ForegroundApp app;
    std::optional<std::string> current_app;
    std::uint32_t switches;
    std::uint64_t minutes_in_app;
  };
  // One minute passes before each step. The empty id leaves the previous application's minutes
  // running, so the third step shows 2. An image path is cut to its last component while an app_id
  // is kept whole, so the two firefox rows count as different applications. The byte FF is not
  // valid UTF-8 and is replaced by U+FFFD.
  const Step steps[] = {
      {{Kind::AppId, "org.gnome.Nautilus"}, "org.gnome.Nautilus", 0, 0},
      {{Kind::AppId, "org.gnome.Nautilus"}, "org.gnome.Nautilus", 0, 1},
      {{Kind::AppId, ""}, std::nullopt, 0, 2},
      {{Kind::AppId, "org.gnome.Terminal"}, "org.gnome.Terminal", 1, 0},
      // An app_id is no path: the slash does not cut it, so it is not "firefox" again.
      {{Kind::AppId, "vendor/firefox"}, "vendor/firefox", 2, 0},
      {{Kind::ImagePath, "/usr/bin/firefox"}, "firefox", 3, 0},
      {{Kind::AppId, "bad\xFF"}, "bad\xEF\xBF\xBD", 4, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.app.text);
    cycle_with(minutes(1), step.app);
    EXPECT_EQ(state().current_app, step.current_app);
    EXPECT_EQ(state().app_switches_30min, step.switches);
    EXPECT_EQ(state().minutes_in_current_app, step.minutes_in_app);
  }
}

TEST_F(ForegroundSampler, NothingSeenYetGivesZeroMinutes) {
  // Ten minutes pass, but with no application seen so far there is nothing they could belong to.
  cycle_at(minutes(10), std::nullopt);
  EXPECT_EQ(state().minutes_in_current_app, 0u);
  EXPECT_EQ(state().app_switches_30min, 0u);
}

TEST(AppName, IsTheLastPathComponent) {
  struct Case {
    std::string path, name;
  };
  // Both kinds of slash separate components, also mixed in one path, and a trailing slash is
  // ignored. Linux appends " (deleted)" to the path of a running program whose file was removed,
  // so that suffix is cut. Invalid UTF-8 becomes U+FFFD: ED cannot be followed by A0, so the
  // surrogate's three bytes are replaced one by one, while a sequence that is merely cut short
  // gives a single mark.
  const Case cases[] = {
      {"/usr/lib/firefox-esr/firefox-esr", "firefox-esr"},
      {R"(C:\Program Files\Code\Code.exe)", "Code.exe"},
      {R"(mixed/dir\name)", "name"},
      {"plain", "plain"},
      {"/usr/bin/", "bin"},
      {"/usr/bin/vim (deleted)", "vim"},
      {"/", "/"},
      {"", ""},
      {"/opt/caf\xC3\xA9", "caf\xC3\xA9"},
      {"/opt/bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/opt/\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // a UTF-16 surrogate
      {"/opt/\xF0\x9F\x98", "\xEF\xBF\xBD"},                            // cut-off sequence
  };
  for (const Case& c : cases) EXPECT_EQ(app_name_from_image_path(c.path), c.name) << c.path;
}

// --- minute reset and clock sampler ---

TEST_F(SamplerTest, MinuteResetClearsThePace) {
  // Any value other than 0 will do; it shows that the reset really wrote to the state.
  handle.update([](SituationalState& s) { s.pace_per_minute = 17; });
  minute_reset_cycle(handle);
  EXPECT_EQ(state().pace_per_minute, 0u);
}

// Working time includes 9:00 and excludes 18:00, on weekdays 1 to 5. Days 0 and 6 are the weekend,
// when even noon is after hours.
TEST_F(SamplerTest, AfterHoursOutsideNineToSixAndOnWeekends) {
  struct Case {
    int weekday, hour, minute;
    bool after_hours;
  };
  const Case cases[] = {
      {1, 8, 59, true},  {1, 9, 0, false}, {1, 17, 59, false}, {1, 18, 0, true},
      {5, 12, 0, false}, {6, 12, 0, true}, {0, 10, 0, true},   {3, 0, 0, true},
  };
  for (const Case& c : cases) {
    // The date stays the same in all rows and only the weekday field changes, so the result must
    // come from that field and not from the date.
    clock.set_local(LocalTime{2026, 3, 2, c.hour, c.minute, 0, c.weekday});
    clock_cycle(handle, clock);
    EXPECT_EQ(state().after_hours, c.after_hours)
        << "weekday " << c.weekday << " " << c.hour << ":" << c.minute;
  }
}

TEST_F(SamplerTest, MidnightResetsTheDailyCounters) {
  clock.set_local(LocalTime{2026, 3, 2, 23, 59, 0, 1});
  handle.update([](SituationalState& s) {
    // Must match the clock's date. Otherwise the first cycle would take it for a new day and clear
    // the counters that it is expected to keep.
    s.today = LocalDate{2026, 3, 2};
    s.cumulative_meeting_min_today = 30;
    s.daily_event_count = 2;
  });
  clock_cycle(handle, clock);
  EXPECT_EQ(state().cumulative_meeting_min_today, 30u);
  EXPECT_EQ(state().daily_event_count, 2u);

  // Only 90 seconds later, but the date differs from the stored one. The change of date triggers
  // the reset, not the time that has passed.
  clock.set_local(LocalTime{2026, 3, 3, 0, 0, 30, 2});
  clock_cycle(handle, clock);
  EXPECT_EQ(state().cumulative_meeting_min_today, 0u);
  EXPECT_EQ(state().daily_event_count, 0u);
  EXPECT_EQ(state().today, (LocalDate{2026, 3, 3}));
}

TEST_F(SamplerTest, ScoreMovesOnlyAtAClockCycle) {
  // A weekday within working hours, so being after hours adds nothing to the score.
  clock.set_local(LocalTime{2026, 3, 2, 10, 0, 0, 1});
  clock_cycle(handle, clock);
  const SituationalState before = state();
  ASSERT_EQ(before.score, 100);

  // The start is set back 200 minutes instead of moving the clock, so the stretch is long at once.
  IdleSamplerState idle{clock.mono_now() - minutes(200), false};
  probe.idle_for(0);
  idle_cycle(handle, probe, clock, idle);
  ForegroundSamplerState fg{{}, std::nullopt, clock.mono_now()};
  // Fifty different names give 49 changes, since the first application is not counted. The clock
  // stands still, so none of them ages out.
  for (int i = 0; i < 50; ++i) {
    probe.app = ForegroundApp{ForegroundApp::Kind::ImagePath, "/bin/app" + std::to_string(i)};
    foreground_cycle(handle, probe, clock, fg);
  }
  ASSERT_EQ(state().continuous_screen_min, 200u);
  ASSERT_EQ(state().app_switches_30min, 49u);
  EXPECT_EQ(state().score, before.score);
  EXPECT_EQ(state().interval_min, before.interval_min);
  EXPECT_EQ(state().contextual_message, before.contextual_message);

  // The same inputs now reach the score: the three shares add up to 0.45, which leaves 55 of 100.
  clock_cycle(handle, clock);
  EXPECT_EQ(state().score, 55);  // screen 0.25, switching 0.15, the 200-minute stretch 0.05
  EXPECT_EQ(state().interval_min, 45u);
  EXPECT_EQ(state().label, StressLabel::Dense);
}

TEST(SpawnCollectors, ScoresOnceBeforeTheFirstCycle) {
  // The sampler threads outlive the test: they hold these for the rest of the process.
  static FakeClock clock;
  static FakeProbe probe;
  // A fixed local time keeps the clock thread away from the environment (tzset) that other
  // tests in this process change.
  clock.set_local(LocalTime{2026, 3, 2, 10, 0, 0, 1});
  SituationalStateHandle handle(new_situational_state(clock));
  // 90 is the value of a state that has not been scored. Finding 105 straight after the call below
  // shows that the first score does not wait for a sampler's cycle.
  ASSERT_EQ(handle.get().interval_min, 90u);
  ASSERT_TRUE(spawn_collectors(handle, probe, clock).has_value());
  EXPECT_EQ(handle.get().interval_min, 105u);
  EXPECT_EQ(handle.get().score, 100);
}

}  // namespace
}  // namespace pelune
