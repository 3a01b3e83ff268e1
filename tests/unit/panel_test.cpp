/*
 * Exercises the panel's path from a toggle to a placed, shown and focused window, first as pure
 * geometry and then through fakes. panel_position and panel_anchoring are fed tables of monitors
 * and icon rectangles; the toggle, focus-loss, second-instance and delayed-show tests then run the
 * handlers and compare what the window and the state recorded. What ties the handlers together is
 * last_tray_toggle: showing and hiding set it, and a toggle that finds a hidden panel and a stamp
 * younger than 250 ms clears it instead of showing.
 */
#include "app/panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bridge/panel_commands.h"
#include "panel_fixture.h"
#include "records_fixture.h"

namespace pelune {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();

struct PlacementCase {
  const char* name;
  MonitorInfo monitor;
  std::optional<Rect> tray;
  PanelPosition expected;
};

TEST(PanelPosition, Table) {
  // The numbers follow from a 460 by 640 panel, a margin of 8 and, without an icon, 48 more at the
  // bottom, all times the scale. Without an icon at scale 1, x is 1920 - 460 - 8 = 1452 and y is
  // 1080 - 640 - 8 - 48 = 384. With one, the panel is centred on it and then clamped: at scale 1.5
  // the icon's centre 2412 gives 2412 - 345 = 2067, which the right edge cuts to 2560 - 690 - 12 =
  // 1858, and y is 1400 - 960 - 12 = 428.
  const PlacementCase cases[] = {
      {"bottom right without tray rect", {1920, 1080, 1}, std::nullopt, {1452, 384}},
      {"icon in lower half, right edge clamp, scale 1.5",
       {2560, 1440, 1.5},
       Rect{2400, 1400, 24, 40},
       {1858, 428}},
      {"icon in upper half: below it, centred", {1920, 1080, 1}, Rect{1000, 10, 20, 20}, {780, 38}},
      {"upper half at scale 2: margin scales", {3840, 2160, 2}, Rect{1000, 10, 20, 20}, {550, 46}},
      {"upper half on a short monitor: bottom clamp wins",
       {1920, 700, 1},
       Rect{1000, 100, 20, 20},
       {780, 52}},
      {"icon exactly at half height counts as upper",
       {1920, 1400, 1},
       Rect{1000, 690, 20, 20},
       {780, 718}},
      {"icon near the left edge: left clamp", {1920, 1080, 1}, Rect{0, 1050, 20, 20}, {8, 402}},
      {"narrow monitor: left margin", {700, 1440, 1.5}, std::nullopt, {12, 396}},
      {"half rounds away from zero", {1920.5, 1080, 1}, std::nullopt, {1453, 384}},
      {"huge monitor saturates", {1e12, 1e12, 1}, std::nullopt, {I32_MAX, I32_MAX}},
      {"scale not a number", {1920, 1080, NaN}, std::nullopt, {0, 0}},
      {"tray rect not a number", {1920, 1080, 1}, Rect{NaN, NaN, 20, 20}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panel_position(c.monitor, c.tray), c.expected) << c.name;
  }
}

struct MonitorsCase {
  const char* name;
  std::vector<MonitorInfo> monitors;  // the first is the panel's own
  std::optional<Rect> tray;
  PanelPosition expected;
};

// The panel opens on the monitor that holds the icon and stays within that monitor's rectangle.
TEST(TogglePanel, PlacesOnTheMonitorHoldingTheIcon) {
  const MonitorInfo left{1920, 1080, 1, 0, 0};
  // Coordinates are global, so the clamps must add the monitor's origin. For the right-hand
  // monitor starting at 1920, the icon's centre 3812 gives 3582, which is cut to 1920 + 1920 - 460
  // - 8 = 3372. For the one starting at -1920, -1888 - 230 = -2118 is raised to -1920 + 8 = -1912.
  const MonitorsCase cases[] = {
      {"side by side, icon bottom right of the right one",
       {left, {1920, 1080, 1, 1920, 0}},
       Rect{3800, 1050, 24, 24},
       {3372, 402}},
      {"side by side, no icon yet, panel on the right one",
       {{1920, 1080, 1, 1920, 0}, left},
       std::nullopt,
       {3372, 384}},
      {"stacked, icon bottom right of the lower, larger one",
       {left, {2560, 1440, 1, 0, 1080}},
       Rect{2500, 2490, 24, 24},
       {2092, 1842}},
      {"stacked, icon at the top of the lower one: below it",
       {left, {2560, 1440, 1, 0, 1080}},
       Rect{1000, 1090, 20, 20},
       {780, 1118}},
      {"negative offset to the left, icon at its left edge",
       {left, {1920, 1080, 1, -1920, 0}},
       Rect{-1900, 1050, 24, 24},
       {-1912, 402}},
      {"negative offset above, icon at its top",
       {left, {1920, 1080, 1, 0, -1080}},
       Rect{100, -1075, 20, 20},
       {8, -1047}},
      {"scale 1.5 on the right of a scale 1.5 one",
       {{2560, 1440, 1.5, 0, 0}, {2560, 1440, 1.5, 2560, 0}},
       Rect{4960, 1400, 24, 40},
       {4418, 428}},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case: the toggle leaves the panel visible, so a second toggle on the
    // same one would hide it.
    AppFixture f;
    f.window().monitor = c.monitors.front();
    f.window().monitors = c.monitors;
    if (c.tray) f.state.tray_rect.set(*c.tray);
    toggle_panel(f.app);
    EXPECT_EQ(f.window().position, (std::pair{c.expected.x, c.expected.y})) << c.name;
  }
}

// What the onboarding's pointer asks: it points down only when the panel opens above the icon.
TEST(PanelAboveTray, FollowsTheIconOnItsOwnMonitor) {
  const MonitorInfo top{1920, 1080, 1, 0, 0};
  const MonitorInfo lower{1920, 1080, 1, 0, 1080};
  // The halves are those of the icon's own monitor. On the lower one, which spans 1080 to 2160,
  // the middle is 1620: an icon centred at 1096 is in the upper half and one centred at 2142 in
  // the lower.
  const struct {
    const char* name;
    std::optional<Rect> tray;
    bool above;
  } cases[] = {
      {"no icon reported yet", std::nullopt, false},
      {"icon at the bottom right", Rect{1890, 1050, 24, 24}, true},
      {"icon at the top", Rect{1890, 4, 24, 24}, false},
      {"icon at the top of the lower monitor", Rect{1890, 1084, 24, 24}, false},
      {"icon at the bottom of the lower monitor", Rect{1890, 2130, 24, 24}, true},
  };
  for (const auto& c : cases) {
    AppFixture f;
    f.window().monitor = top;
    f.window().monitors = {top, lower};
    if (c.tray) f.state.tray_rect.set(*c.tray);
    EXPECT_EQ(panel_opens_above_tray(f.app), c.above) << c.name;
    // The showing agrees: above the icon means the panel's bottom edge is above its top.
    toggle_panel(f.app);
    if (c.tray) {
      // 640 is the panel's height and 8 the margin, both unscaled because the monitors have scale
      // 1. For the icon at 1050 the panel lands at 402, and 402 + 640 + 8 = 1050 just satisfies
      // the comparison.
      EXPECT_EQ(f.window().position->second + 640 + 8 <= c.tray->y, c.above) << c.name;
    }
  }
  AppFixture without_window;
  without_window.shell.main.reset();
  without_window.state.tray_rect.set(Rect{1890, 1050, 24, 24});
  EXPECT_FALSE(panel_opens_above_tray(without_window.app));
}

// A layer surface goes to the corner nearest the icon, PANEL_MARGIN clear of the bars, and as far
// across as the positioned panel would; without an icon to the top-right corner.
TEST(PanelAnchoring, Table) {
  using Origin = std::optional<std::pair<double, double>>;
  // Expected values read as top edge, right edge, vertical gap, horizontal gap and the monitor's
  // origin. An icon centred at 611 gives a left gap of 611 - 230 = 381. At scale 2 the centre 2210
  // puts the panel at 1750 to 2670, so the right gap is (3840 - 2670) / 2 = 585 logical pixels.
  // The exact middle counts as top and left.
  const struct {
    const char* name;
    MonitorInfo monitor;
    std::optional<Rect> tray;
    Anchoring expected;
  } cases[] = {
      {"no icon reported", {1920, 1080, 1}, std::nullopt, {true, true, 8, 8, std::nullopt}},
      {"icon at the top right: the right edge clamp",
       {1920, 1080, 1},
       Rect{1890, 4, 22, 22},
       {true, true, 8, 8, Origin{{0, 0}}}},
      {"icon at the top, left of the middle: centred under it",
       {1920, 1080, 1},
       Rect{600, 4, 22, 22},
       {true, false, 8, 381, Origin{{0, 0}}}},
      {"icon at the bottom left: the left edge clamp",
       {1920, 1080, 1},
       Rect{20, 1050, 24, 24},
       {false, false, 8, 8, Origin{{0, 0}}}},
      {"bottom right at scale 1.5: gaps in logical pixels",
       {2560, 1440, 1.5},
       Rect{2400, 1400, 24, 40},
       {false, true, 8, 8, Origin{{0, 0}}}},
      {"top, right of the middle at scale 2",
       {3840, 2160, 2},
       Rect{2200, 10, 20, 20},
       {true, true, 8, 585, Origin{{0, 0}}}},
      {"the right one of two monitors",
       {1920, 1080, 1, 1920, 0},
       Rect{3800, 4, 24, 24},
       {true, true, 8, 8, Origin{{1920, 0}}}},
      {"icon exactly in the middle: top left",
       {1920, 1080, 1},
       Rect{950, 530, 20, 20},
       {true, false, 8, 730, Origin{{0, 0}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(panel_anchoring(c.monitor, c.tray), c.expected) << c.name;
  }
}

// The same toggle takes the other placement branch: anchoring is set in place of a position, and
// still before the window is shown.
TEST(TogglePanel, LayerSurfaceIsAnchoredNotPositioned) {
  AppFixture f;
  f.window().layer_surface = true;
  f.state.tray_rect.set(Rect{20, 1050, 24, 24});
  toggle_panel(f.app);
  EXPECT_EQ(f.window().calls, (std::vector<std::string>{"anchoring", "show", "focus"}));
  EXPECT_EQ(f.window().position, std::nullopt);
  ASSERT_TRUE(f.window().anchoring);
  EXPECT_FALSE(f.window().anchoring->top);
  EXPECT_EQ(f.shown_events(), 1);
}

// Halves go away from zero on both sides, so -2.5 becomes -3, where adding 0.5 and flooring would
// give -2. NaN maps to 0 and values out of range stop at the nearest limit, since converting
// either straight to an integer is undefined in C++. 2147483646.6 rounds up to 2147483647, the
// largest value that still fits.
TEST(PanelPosition, RoundingAndSaturation) {
  const std::pair<double, std::int32_t> cases[] = {
      {1452.5, 1453},
      {-1452.5, -1453},
      {2.4999, 2},
      {-2.5, -3},
      {NaN, 0},
      {3e9, I32_MAX},
      {-3e9, I32_MIN},
      {INFINITY, I32_MAX},
      {-INFINITY, I32_MIN},
      {2147483646.6, I32_MAX},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(round_to_i32(in), out) << in;
}

TEST(TogglePanel, ShowsPlacedFocusedAndAnnounced) {
  AppFixture f;
  f.state.tray_rect.set(Rect{1000, 10, 20, 20});
  toggle_panel(f.app);
  EXPECT_EQ(f.window().calls, (std::vector<std::string>{"position", "show", "focus"}));
  EXPECT_EQ(f.window().position, (std::pair<std::int32_t, std::int32_t>{780, 38}));
  EXPECT_EQ(f.shown_events(), 1);
  EXPECT_EQ(f.shell.emitted.size(), 1u);
  EXPECT_EQ(f.state.last_tray_toggle.get(), f.clock.mono_now());
}

TEST(TogglePanel, HidesVisiblePanelAndStamps) {
  AppFixture f;
  f.window().visible = true;
  f.state.last_tray_toggle.set(f.clock.mono_now());  // no guard on hiding
  f.advance_ms(10);
  toggle_panel(f.app);
  EXPECT_EQ(f.window().calls, std::vector<std::string>{"hide"});
  EXPECT_EQ(f.shown_events(), 0);
  EXPECT_EQ(f.state.last_tray_toggle.get(), f.clock.mono_now());
}

struct GuardCase {
  const char* name;
  nanoseconds since_stamp;
  bool shows;
};

TEST(TogglePanel, ReshowGuard) {
  const GuardCase cases[] = {
      {"just after", milliseconds(1), false},
      {"one nanosecond short", milliseconds(250) - nanoseconds(1), false},
      {"exactly 250 ms", milliseconds(250), true},
      {"long after", std::chrono::seconds(3), true},
  };
  for (const auto& c : cases) {
    AppFixture f;
    f.state.last_tray_toggle.set(f.clock.mono_now());
    f.clock.advance(c.since_stamp);
    toggle_panel(f.app);
    EXPECT_EQ(f.window().visible, c.shows) << c.name;
    EXPECT_EQ(f.shown_events(), c.shows ? 1 : 0) << c.name;
    // A showing stamps the current time, while a swallowed toggle leaves no stamp, so one stamp
    // can stop at most one toggle.
    const auto expected_stamp =
        c.shows ? std::optional<MonoInstant>(f.clock.mono_now()) : std::nullopt;
    EXPECT_EQ(f.state.last_tray_toggle.get(), expected_stamp) << c.name;
  }
}

// Traced in time: shown at 0 ms, hidden and stamped at 100, swallowed at 200 because the stamp is
// 100 ms old, and shown at 201. That last toggle is within 250 ms of the hide as well, but the
// stamp is gone.
TEST(TogglePanel, SwallowIsOnceThenShows) {
  AppFixture f;
  toggle_panel(f.app);  // show
  f.advance_ms(100);
  toggle_panel(f.app);  // hide: no guard
  EXPECT_EQ(f.window().visible, false);
  f.advance_ms(100);
  toggle_panel(f.app);  // swallowed, clears the stamp
  EXPECT_EQ(f.window().visible, false);
  f.advance_ms(1);
  toggle_panel(f.app);  // shows whatever the time
  EXPECT_EQ(f.window().visible, true);
  EXPECT_EQ(f.shown_events(), 2);
}

TEST(TogglePanel, WithoutWindowDoesNothing) {
  AppFixture f;
  f.shell.main.reset();
  toggle_panel(f.app);
  EXPECT_TRUE(f.shell.emitted.empty());
  EXPECT_EQ(f.state.last_tray_toggle.get(), std::nullopt);
}

TEST(TogglePanel, FailedVisibilityQueryCountsAsHidden) {
  AppFixture f;
  // An empty visibility stands for a failed query; treating it as hidden keeps the panel
  // reachable, where treating it as visible would only hide it.
  f.window().visible = std::nullopt;
  toggle_panel(f.app);
  EXPECT_EQ(f.window().calls, (std::vector<std::string>{"position", "show", "focus"}));
  EXPECT_EQ(f.shown_events(), 1);
}

TEST(TogglePanel, UnknownMonitorShowsWithoutMoving) {
  AppFixture f;
  f.window().monitor = std::nullopt;
  toggle_panel(f.app);
  EXPECT_EQ(f.window().calls, (std::vector<std::string>{"show", "focus"}));
  EXPECT_EQ(f.shown_events(), 1);
}

struct FocusCase {
  const char* name;
  WindowEventKind kind;
  bool onboarded;
  bool session_active;
  bool hides;
};

TEST(FocusLoss, HidesOnlyAfterOnboardingOutsidePractice) {
  // The first row is the one that hides; each other row changes a single condition from it, so a
  // failure points to that condition.
  const FocusCase cases[] = {
      {"focus lost", WindowEventKind::FocusLost, true, false, true},
      {"during onboarding", WindowEventKind::FocusLost, false, false, false},
      {"during a practice", WindowEventKind::FocusLost, true, true, false},
      {"focus gained", WindowEventKind::FocusGained, true, false, false},
      {"close request", WindowEventKind::CloseRequested, true, false, false},
      {"moved", WindowEventKind::Moved, true, false, false},
  };
  for (const auto& c : cases) {
    AppFixture f;
    f.window().visible = true;
    f.state.session_active.set(c.session_active);
    install_panel_window_handler(f.app, [&] { return c.onboarded; });
    f.advance_ms(5000);
    ASSERT_TRUE(f.window().fire(c.kind)) << c.name;
    EXPECT_EQ(f.window().visible, !c.hides) << c.name;
    const auto expected_stamp =
        c.hides ? std::optional<MonoInstant>(f.clock.mono_now()) : std::nullopt;
    EXPECT_EQ(f.state.last_tray_toggle.get(), expected_stamp) << c.name;
  }
}

TEST(FocusLoss, AsksOnboardingAtEveryFocusLoss) {
  AppFixture f;
  bool onboarded = false;
  int asked = 0;
  // The predicate is kept and asked again at each loss, not evaluated once at installation, so an
  // answer that changes later takes effect.
  install_panel_window_handler(f.app, [&] {
    ++asked;
    return onboarded;
  });
  f.window().visible = true;
  f.window().fire(WindowEventKind::FocusLost);
  EXPECT_EQ(f.window().visible, true);
  onboarded = true;  // finished onboarding while the panel was open
  f.window().fire(WindowEventKind::FocusLost);
  EXPECT_EQ(f.window().visible, false);
  EXPECT_EQ(asked, 2);
}

TEST(FocusLoss, StampsEvenWithoutWindow) {
  AppFixture f;
  f.shell.main.reset();
  // Called directly, since without a window there is nothing to fire the event from. The stamp
  // does not depend on there being a panel to hide.
  on_main_window_event(f.app, WindowEvent{WindowEventKind::FocusLost}, [] { return true; });
  EXPECT_EQ(f.state.last_tray_toggle.get(), f.clock.mono_now());
}

// The focus loss hides and stamps, so the click that caused it, released 120 ms later, finds a
// hidden panel and must not reopen it. It is swallowed and clears the stamp, and the next click
// shows the panel though only 150 ms have passed since the loss.
TEST(FocusLoss, TrayClickRightAfterIsSwallowedThenNextClickShows) {
  AppFixture f;
  install_panel_window_handler(f.app, [] { return true; });
  toggle_panel(f.app);
  f.advance_ms(2000);
  f.window().fire(WindowEventKind::FocusLost);  // pressing the icon takes the focus
  f.advance_ms(120);
  toggle_panel(f.app);  // the click's release
  EXPECT_EQ(f.window().visible, false);
  EXPECT_EQ(f.state.last_tray_toggle.get(), std::nullopt);
  f.advance_ms(30);
  toggle_panel(f.app);
  EXPECT_EQ(f.window().visible, true);
  EXPECT_EQ(f.shown_events(), 2);
}

class FocusLossConfigTest : public testing::RecordsTest {};

TEST_F(FocusLossConfigTest, ReadsTheConfigurationFileAtEveryFocusLoss) {
  const std::pair<const char*, bool> files[] = {
      {R"({"onboarded": true})", true},
      {R"({"onboarded": false})", false},
      {"not json", false},  // unreadable: treated as not onboarded, the panel stays
  };
  AppFixture f;
  // Without a predicate the handler goes to the configuration file itself; one installation serves
  // all three files, so each loss must reread it.
  install_panel_window_handler(f.app);
  for (const auto& [text, hides] : files) {
    write("pelune_config.json", text);
    f.window().visible = true;
    f.window().fire(WindowEventKind::FocusLost);
    EXPECT_EQ(f.window().visible, !hides) << text;
  }
}

TEST(SecondInstance, FocusesVisiblePanelOnly) {
  AppFixture f;
  f.window().visible = true;
  on_second_instance(f.app);
  EXPECT_EQ(f.window().calls, std::vector<std::string>{"focus"});
  EXPECT_TRUE(f.shell.emitted.empty());
  EXPECT_EQ(f.state.last_tray_toggle.get(), std::nullopt);
}

TEST(SecondInstance, HiddenPanelIsToggledWithGuard) {
  AppFixture f;
  on_second_instance(f.app);
  EXPECT_EQ(f.window().visible, true);
  EXPECT_EQ(f.shown_events(), 1);

  AppFixture g;
  g.state.last_tray_toggle.set(g.clock.mono_now());
  g.advance_ms(50);
  on_second_instance(g.app);
  EXPECT_EQ(g.window().visible, false);
  EXPECT_EQ(g.shown_events(), 0);
}

TEST(DelayedPanelShow, SleepsThenPostsOneToggle) {
  for (const bool initially_visible : {false, true}) {
    AppFixture f;
    f.window().visible = initially_visible;
    std::vector<milliseconds> slept;
    delayed_panel_show(f.app, [&](milliseconds d) { slept.push_back(d); });
    EXPECT_EQ(slept, std::vector<milliseconds>{milliseconds(900)});
    ASSERT_EQ(f.shell.posted.size(), 1u);
    EXPECT_TRUE(f.window().calls.empty());  // nothing touches the window off the loop
    // Runs the queued toggle as the event loop would. Since it is a toggle and not a plain show, a
    // panel that was already open is hidden and no event goes out.
    f.shell.run_posted();
    EXPECT_EQ(f.window().visible, !initially_visible);
    EXPECT_EQ(f.shown_events(), initially_visible ? 0 : 1);
  }
}

}  // namespace
}  // namespace pelune
