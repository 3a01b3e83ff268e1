/*
 * Checks how idle time and the foreground application are worked out from a desktop session's
 * events, without a compositor. Tables of cases drive IdleFromEvents, ToplevelTracker and
 * choose_activity_sources() directly. The EventIdleSampler fixture goes a step further: its probe
 * turns recorded events into input ticks at the fake clock's current time, and idle_cycle()
 * applies the away rules to them. Time there moves only when a test advances or suspends the
 * clock, so limits can be tested to the millisecond.
 */
#include "backends/wayland/activity_sources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "situational/collectors.h"

namespace pelune {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr std::uint32_t T = IDLE_NOTIFY_TIMEOUT_MS;

// Unsigned subtraction wraps, so the difference stays right when the 32-bit counter has passed
// zero between the two ticks.
std::uint32_t idle_of(const InputTicks& t) { return t.now - t.last_input; }

// --- idle time from "went idle" and "resumed" ---

TEST(IdleFromEvents, CountsFromOneTimeoutBeforeItWentIdle) {
  struct Event {
    bool idle;  // false: resumed
    std::uint32_t tick;
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::uint32_t now;
    std::uint32_t idle_ms;
  };
  // An idle event arrives one timeout after the last input, so T is added throughout: idle at 10
  // 000 and read at 15 500 gives 5 500 + T. In the first wrap case 0x100 - 0xFFFFFF00 is 0x200 in
  // 32 bits. In the second it is the last input, 500 - T, that falls before zero.
  const Case cases[] = {
      {"nothing said yet: active", {}, 5'000, 0},
      {"just went idle", {{true, 10'000}}, 10'000, T},
      {"idle for a while since", {{true, 10'000}}, 15'500, 5'500 + T},
      {"resumed", {{true, 10'000}, {false, 20'000}}, 25'000, 0},
      {"idle again: from the second time",
       {{true, 10'000}, {false, 20'000}, {true, 40'000}},
       41'000,
       1'000 + T},
      {"the counter wrapped since it went idle", {{true, 0xFFFFFF00u}}, 0x100, 0x200 + T},
      {"went idle less than a timeout after the counter wrapped", {{true, 500}}, 600, 100 + T},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdleFromEvents idle(T);
    for (const Event& e : c.events) {
      if (e.idle) {
        idle.went_idle(e.tick);
      } else {
        // Takes no tick: after a resume the idle time reads 0 until the next idle event, however
        // long that takes. The case read at 25 000, five seconds after its resume, shows it.
        idle.resumed();
      }
    }
    const InputTicks ticks = idle.at(c.now);
    EXPECT_EQ(ticks.now, c.now);
    EXPECT_EQ(idle_of(ticks), c.idle_ms);
  }
}

// The events' idle time through the idle sampler's rules: five minutes make away, and a sleep
// while idle is idle time too, also when the compositor reports input right after waking.
class EventIdleSampler : public testing::Test {
 protected:
  // The order of these members matters: handle and own are built from the clock, so it has to be
  // declared first.
  FakeClock clock;
  SituationalStateHandle handle{new_situational_state(clock)};
  IdleSamplerState own{clock.mono_now(), false, clock.asleep()};
  IdleFromEvents events{T};

  // The monotonic clock's ticks, as the probe reads them.
  std::uint32_t tick() const {
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days, as InputTicks
    // allows. The idle events are stamped with this same count, which makes them comparable.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<milliseconds>(clock.mono_now().time_since_epoch()).count());
  }
  class Probe final : public ActivityProbe {
   public:
    explicit Probe(EventIdleSampler& test) : test_(test) {}
    // Worked out when the sampler asks, so each cycle sees the idle time at that moment.
    std::optional<InputTicks> input_ticks() override { return test_.events.at(test_.tick()); }
    std::optional<ForegroundApp> foreground_app() override { return std::nullopt; }

   private:
    EventIdleSampler& test_;
  } probe{*this};
  // Advances the clock first, so the cycle sees the whole wait as elapsed time.
  void cycle_after(std::chrono::nanoseconds wait) {
    clock.advance(wait);
    idle_cycle(handle, probe, clock, own);
  }
};

TEST_F(EventIdleSampler, FiveMinutesFromTheLastInputIsAway) {
  struct Case {
    milliseconds since_idle_event;
    bool away;
  };
  // The event came one timeout after the last input.
  const Case cases[] = {{milliseconds(298'999), false}, {milliseconds(299'000), true}};
  // The two waits lie one millisecond apart on either side of the limit. Five minutes are 300 000
  // ms, so the pair fits a timeout of 1 000 ms: 299 000 + 1 000 reaches the limit and 298 999 + 1
  // 000 does not. A different timeout would need different waits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since_idle_event.count());
    // The clock runs on from case to case, so the sampler's state is started afresh at the present
    // time and the previous case's idle event is cleared.
    own = IdleSamplerState{clock.mono_now(), false, clock.asleep()};
    events.resumed();
    // Ten minutes pass with no idle event, which counts as activity; the wait alone must not make
    // away.
    cycle_after(minutes(10));
    ASSERT_FALSE(own.away);
    events.went_idle(tick());
    cycle_after(c.since_idle_event);
    EXPECT_EQ(own.away, c.away);
  }
}

TEST_F(EventIdleSampler, ASleepWhileIdleIsAway) {
  struct Case {
    const char* what;
    std::chrono::seconds asleep;
    bool resumed_on_waking;
    bool away;
  };
  // The third case needs both parts, as neither the minute idle nor the four asleep reaches five
  // minutes alone. The last one stays below the limit: one minute idle and two asleep.
  const Case cases[] = {
      {"an hour asleep, nobody there on waking", minutes(60), false, true},
      {"an hour asleep, a key on waking", minutes(60), true, true},
      {"four minutes asleep after a minute idle", minutes(4), false, true},
      {"two minutes asleep, a key on waking", minutes(2), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    own = IdleSamplerState{clock.mono_now(), false, clock.asleep()};
    events.resumed();
    cycle_after(minutes(20));
    events.went_idle(tick());
    cycle_after(seconds(30));
    cycle_after(seconds(30));
    ASSERT_FALSE(own.away);

    clock.suspend(c.asleep);
    // Comes before the cycle, so the probe already reports no idle time when the sampler first
    // runs after waking. Away then has to follow from the time asleep and the idle time before it.
    if (c.resumed_on_waking) events.resumed();
    cycle_after(seconds(30));
    EXPECT_EQ(own.away, c.away);
    // Twenty active minutes and two idle half minutes make 21; the two minutes asleep are not
    // counted, and the last half minute does not fill another. The handle is shared by all cases,
    // so the one that expects 21 relies on the zero left by the away case before it.
    EXPECT_EQ(handle.get().continuous_screen_min, c.away ? 0u : 21u);
  }
}

// --- the foreground application from the toplevels ---

TEST(ToplevelTracker, TheActivatedToplevelsAppId) {
  enum class Op { AppId, Activated, Deactivated, Done, Closed };
  struct Step {
    Op op;
    ToplevelTracker::Key toplevel;
    // Only AppId steps use it; the others leave the default.
    const char* id = "";
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::optional<std::string> foreground;
  };
  using enum Op;
  // An app_id or activation change shows only after Done, while Closed takes effect without one.
  // In the case with two seats both windows stay activated, and a Done for the first that brings
  // no change must not make it the latest again. An empty string means an activated window without
  // an app_id, nullopt that no window is activated.
  const Case cases[] = {
      {"no toplevel", {}, std::nullopt},
      {"one, activated", {{AppId, 1, "foot"}, {Activated, 1}, {Done, 1}}, "foot"},
      {"changes wait for done", {{AppId, 1, "foot"}, {Activated, 1}}, std::nullopt},
      {"one, not activated", {{AppId, 1, "foot"}, {Deactivated, 1}, {Done, 1}}, std::nullopt},
      {"focus moves to the second",
       {{AppId, 1, "foot"},
        {Activated, 1},
        {Done, 1},
        {AppId, 2, "firefox"},
        {Deactivated, 2},
        {Done, 2},
        {Deactivated, 1},
        {Done, 1},
        {Activated, 2},
        {Done, 2}},
       "firefox"},
      {"two seats: the latest activated",
       {{AppId, 1, "foot"},
        {Activated, 1},
        {Done, 1},
        {AppId, 2, "firefox"},
        {Activated, 2},
        {Done, 2},
        {Done, 1}},
       "firefox"},
      {"the activated one closes",
       {{AppId, 1, "foot"}, {Activated, 1}, {Done, 1}, {Closed, 1}},
       std::nullopt},
      {"the app_id changes while activated",
       {{AppId, 1, "foot"}, {Activated, 1}, {Done, 1}, {AppId, 1, "vim"}, {Done, 1}},
       "vim"},
      {"a window without an app_id", {{Activated, 1}, {Done, 1}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToplevelTracker tracker;
    for (const Step& s : c.steps) {
      switch (s.op) {
        case AppId:
          tracker.app_id(s.toplevel, s.id);
          break;
        case Activated:
        case Deactivated:
          // Both steps make the same call; the comparison supplies true for Activated and false
          // for Deactivated.
          tracker.activated(s.toplevel, s.op == Activated);
          break;
        case Done:
          tracker.done(s.toplevel);
          break;
        case Closed:
          tracker.closed(s.toplevel);
          break;
      }
    }
    EXPECT_EQ(tracker.foreground(), c.foreground);
  }
}

// --- which sources the session's offers give ---

TEST(ActivitySourceChoice, CompositorFirstOnWaylandX11OnX11) {
  using I = IdleSource;
  using F = ForegroundSource;
  struct Case {
    const char* what;
    ActivityOffers offers;
    ActivitySources chosen;
  };
  // An X11 display alone gives no idle source; that takes the screensaver extension. On a Wayland
  // session it gives no foreground source either, since XWayland knows only the X11 windows.
  // Offers left out of a case keep their default values.
  const Case cases[] = {
      {"GNOME on Wayland",
       {.wayland_session = true, .mutter_idle_monitor = true, .x11_display = true},
       {I::MutterIdleMonitor, F::None}},
      {"KWin: the standard protocol before KDE's",
       {.wayland_session = true, .ext_idle_notifier = true, .kde_idle = true},
       {I::ExtIdleNotifier, F::None}},
      {"sway 1.7",
       {.wayland_session = true, .kde_idle = true, .foreign_toplevel = true},
       {I::KdeIdle, F::ForeignToplevel}},
      {"a compositor with nothing, X11 through XWayland with the extension",
       {.wayland_session = true, .x11_display = true, .x11_screensaver = true},
       {I::XScreenSaver, F::None}},
      {"weston: nothing", {.wayland_session = true, .x11_display = true}, {I::None, F::None}},
      {"X11",
       {.x11_display = true, .x11_screensaver = true},
       {I::XScreenSaver, F::X11ActiveWindow}},
      {"GNOME on X11 without the extension",
       {.mutter_idle_monitor = true, .x11_display = true},
       {I::MutterIdleMonitor, F::X11ActiveWindow}},
      {"Wayland protocols are not asked for on X11",
       {.ext_idle_notifier = true, .foreign_toplevel = true, .x11_display = true},
       {I::None, F::X11ActiveWindow}},
      {"no display at all", {}, {I::None, F::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ActivitySources chosen = choose_activity_sources(c.offers);
    // Compares the names, so a failure prints readable text instead of enum numbers.
    EXPECT_EQ(idle_source_name(chosen.idle), idle_source_name(c.chosen.idle));
    EXPECT_EQ(foreground_source_name(chosen.foreground),
              foreground_source_name(c.chosen.foreground));
  }
}

}  // namespace
}  // namespace pelune
