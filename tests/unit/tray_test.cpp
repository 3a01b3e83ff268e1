/*
 * Fires tray, menu and shortcut events at an app fixture and checks what they leave behind: the
 * panel's visibility and place, the remembered icon rectangle, the snooze deadline, queued tasks
 * and the exit code. The fake tray host and shortcut backend keep the handlers given to them, so a
 * test can play the backend's part later. A usable icon rectangle is stored before the event acts,
 * since the panel is placed by it. An update check is queued as a task, and its notice appears
 * once the fixture runs its tasks.
 */
#include "app/tray.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/panel.h"
#include "app/shortcut.h"
#include "panel_fixture.h"
#include "placement/placement.h"
#include "records_fixture.h"
#include "updater/updater.h"

namespace pelune {
namespace {

TEST(TraySpec, IconAndSevenRows) {
  const TrayIconSpec spec = tray_icon_spec();
  EXPECT_EQ(spec.id, "tray");
  EXPECT_EQ(spec.tooltip, "Pelune \xC2\xB7 Breathe (Ctrl+Alt+Shift+N)");
  // size() counts bytes: the middle dot takes two in UTF-8, so 35 characters make 36.
  EXPECT_EQ(spec.tooltip.size(), 36u);
  EXPECT_TRUE(spec.icon_as_template);
  EXPECT_FALSE(spec.menu_on_left_click);
  using K = MenuRow::Kind;
  // The second field is the id that on_menu_event matches, so an id changed in the menu alone cuts
  // the row off from its action. Separators carry no action.
  const std::vector<MenuRow> rows = {
      {K::Entry, "show", "Show Pelune    Ctrl+Alt+Shift+N", true},
      {K::Separator, "", "", true},
      {K::Entry, "snooze_1h", "Snooze for 1 hour", true},
      {K::Separator, "", "", true},
      {K::Entry, "check_updates", "Check for Updates\xE2\x80\xA6", true},
      {K::Separator, "", "", true},
      {K::Entry, "quit", "Quit Pelune", true},
  };
  EXPECT_EQ(spec.menu, rows);
  // 11 characters of name, 4 spaces and 16 of shortcut make 31.
  EXPECT_EQ(spec.menu[0].label.size(), 31u);
}

// Creation with error set fails before anything is stored, so spec and both handlers stay empty.
// Otherwise the handlers are kept for the test to call.
class FakeTrayHost final : public TrayHost {
 public:
  std::optional<std::string> error;
  std::optional<TrayIconSpec> spec;
  TrayEventHandler on_tray;
  MenuEventHandler on_menu;
  std::expected<void, std::string> create_tray_icon(const TrayIconSpec& s, TrayEventHandler t,
                                                    MenuEventHandler m) override {
    if (error) return std::unexpected(*error);
    spec = s;
    on_tray = std::move(t);
    on_menu = std::move(m);
    return {};
  }
};

// The default rectangle has a real size and fits the 1920 x 1080 fake monitor, as 1050 + 24 =
// 1074. Passing nullopt stands for a host that reports no place at all.
TrayEvent click(MouseButton button, MouseButtonState state,
                std::optional<Rect> rect = Rect{1800, 1050, 24, 24}) {
  return TrayEvent{TrayEventKind::Click, "tray", rect, button, state};
}

TEST(BuildTray, WiresBothHandlersToTheApp) {
  AppFixture f;
  FakeTrayHost host;
  ASSERT_TRUE(build_tray(f.app, host).has_value());
  ASSERT_TRUE(host.spec.has_value());
  EXPECT_EQ(host.spec->menu.size(), 7u);
  // Calling the stored handlers shows that they act on this very app: the release shows its panel
  // and the menu choice sets its exit code.
  host.on_tray(click(MouseButton::Left, MouseButtonState::Up));
  EXPECT_EQ(f.window().visible, true);
  host.on_menu(MenuEvent{"quit"});
  EXPECT_EQ(f.shell.exit_code, 0);
}

TEST(BuildTray, ReportsTheBackendsError) {
  AppFixture f;
  FakeTrayHost host;
  host.error = "failed to create the menu";
  const auto built = build_tray(f.app, host);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error(), "failed to create the menu");
}

// The panel starts hidden, so toggles also says whether it ends up visible and whether one shown
// event is sent.
struct TrayCase {
  const char* name;
  TrayEvent event;
  bool toggles;
};

TEST(TrayIconEvent, StoresRectFromEveryEventTogglesOnLeftRelease) {
  // The half pixel shows that the rectangle is stored as it came, without rounding.
  const Rect r{1700.5, 1046, 32, 32};
  const TrayCase cases[] = {
      {"left release", click(MouseButton::Left, MouseButtonState::Up, r), true},
      {"left press", click(MouseButton::Left, MouseButtonState::Down, r), false},
      {"right release", click(MouseButton::Right, MouseButtonState::Up, r), false},
      {"right press", click(MouseButton::Right, MouseButtonState::Down, r), false},
      {"middle release", click(MouseButton::Middle, MouseButtonState::Up, r), false},
      {"double click",
       {TrayEventKind::DoubleClick, "tray", r, MouseButton::Left, std::nullopt},
       false},
      {"enter", {TrayEventKind::Enter, "tray", r, std::nullopt, std::nullopt}, false},
      {"move", {TrayEventKind::Move, "tray", r, std::nullopt, std::nullopt}, false},
      {"leave", {TrayEventKind::Leave, "tray", r, std::nullopt, std::nullopt}, false},
  };
  for (const auto& c : cases) {
    AppFixture f;
    // A different rectangle is planted first, so an event that stored nothing would be caught.
    f.state.tray_rect.set(Rect{1, 2, 3, 4});
    on_tray_icon_event(f.app, c.event);
    EXPECT_EQ(f.state.tray_rect.get(), r) << c.name;
    EXPECT_EQ(f.window().visible, c.toggles) << c.name;
    EXPECT_EQ(f.shown_events(), c.toggles ? 1 : 0) << c.name;
  }
}

// The click's rectangle must be stored before the panel is shown, or the panel would open by the
// older one from the move. The numbers fit a panel 460 wide with a gap of 8: the icon's centre
// 1010 - 230 = 780, and its lower edge 30 + 8 = 38.
TEST(TrayIconEvent, ClickPlacesThePanelByItsOwnRect) {
  AppFixture f;
  on_tray_icon_event(
      f.app, {TrayEventKind::Move, "tray", Rect{10, 10, 20, 20}, std::nullopt, std::nullopt});
  on_tray_icon_event(f.app, click(MouseButton::Left, MouseButtonState::Up, Rect{1000, 10, 20, 20}));
  EXPECT_EQ(f.window().position, (std::pair<std::int32_t, std::int32_t>{780, 38}));
}

TEST(TrayIconEvent, AnEmptyRectKeepsTheLastGoodOne) {
  using Position = std::pair<std::int32_t, std::int32_t>;
  const Rect good{1000, 10, 20, 20};
  // One zero side is enough to make a rectangle empty, even when its position looks real.
  const Rect empties[] = {{0, 0, 0, 0}, {1800, 1050, 0, 24}, {1800, 1050, 24, 0}};
  for (const Rect& empty : empties) {
    // Two clicks and two pointer events, since the stored rectangle must survive whichever kind
    // brings the empty one.
    const TrayEvent events[] = {
        click(MouseButton::Left, MouseButtonState::Up, empty),
        click(MouseButton::Right, MouseButtonState::Down, empty),
        {TrayEventKind::Move, "tray", empty, std::nullopt, std::nullopt},
        {TrayEventKind::Leave, "tray", empty, std::nullopt, std::nullopt},
    };
    for (const TrayEvent& event : events) {
      const std::string name = std::to_string(static_cast<int>(event.kind)) + " with " +
                               std::to_string(empty.width) + "x" + std::to_string(empty.height);
      // A fresh fixture for each event keeps the panel hidden at the start and the stored
      // rectangle free of earlier rounds.
      AppFixture f;
      on_tray_icon_event(f.app, {TrayEventKind::Move, "tray", good, std::nullopt, std::nullopt});
      on_tray_icon_event(f.app, event);
      EXPECT_EQ(f.state.tray_rect.get(), good) << name;
      // The showing, by this event's click or the next toggle, goes by the good rectangle.
      if (f.window().visible != true) toggle_panel(f.app);
      EXPECT_EQ(f.window().position, (Position{780, 38})) << name;
    }
  }
  // With no good one yet, an empty one leaves the place unknown: the panel's corner, not (8, 8).
  AppFixture f;
  on_tray_icon_event(f.app, click(MouseButton::Left, MouseButtonState::Up, Rect{0, 0, 0, 0}));
  EXPECT_EQ(f.state.tray_rect.get(), std::nullopt);
  ASSERT_EQ(f.window().visible, true);
  // The expected corner comes from panel_position itself, called without an icon, so this holds
  // whatever the corner is. The next test pins its numbers.
  const PanelPosition corner = panel_position(*f.window().monitor, std::nullopt);
  EXPECT_EQ(f.window().position, (Position{corner.x, corner.y}));
}

// A missing rectangle is treated like an empty one: the stored value stays as it was, and the
// click still shows the panel.
TEST(TrayIconEvent, AClickWithoutARectKeepsTheLatestOne) {
  using Position = std::pair<std::int32_t, std::int32_t>;
  struct Case {
    const char* name;
    std::optional<Rect> before;
    Position shown_at;
  };
  // For the corner, 1452 + 460 + 8 = 1920, so the panel ends 8 pixels from the right edge. With a
  // height of 640 it ends at 384 + 640 = 1024, 56 above the bottom.
  const Case cases[] = {
      {"a rectangle known from before", Rect{1000, 10, 20, 20}, {780, 38}},
      // Fake monitor 1920 x 1080 at scale 1: the bottom-right corner.
      {"none ever known", std::nullopt, {1452, 384}},
  };
  for (const auto& c : cases) {
    AppFixture f;
    if (c.before) f.state.tray_rect.set(*c.before);
    on_tray_icon_event(f.app, click(MouseButton::Left, MouseButtonState::Up, std::nullopt));
    EXPECT_EQ(f.state.tray_rect.get(), c.before) << c.name;
    EXPECT_EQ(f.window().visible, true) << c.name;
    EXPECT_EQ(f.window().position, c.shown_at) << c.name;
  }
}

// Hosts may report a wrong place while they start, so a panel already shown has to move when a
// better rectangle arrives, without counting as shown again.
TEST(TrayIconEvent, AShownPanelFollowsItsIconWhenTheHostMovesIt) {
  const auto move = [](Rect r) {
    return TrayEvent{TrayEventKind::Move, "tray", r, std::nullopt, std::nullopt};
  };
  using Position = std::pair<std::int32_t, std::int32_t>;
  AppFixture f;
  // The host still laying itself out: the icon first below the screen's edge, then in place.
  on_tray_icon_event(f.app, move({952, 1080, 32, 30}));
  toggle_panel(f.app);
  ASSERT_EQ(f.window().visible, true);
  // Centred on the icon, 968 - 230 = 738, and above it, 1080 - 640 - 8 = 432.
  EXPECT_EQ(f.window().position, (Position{738, 432}));
  on_tray_icon_event(f.app, move({1600, 1049, 32, 30}));
  // The move event alone shifts the panel: 1616 - 230 = 1386 and 1049 - 640 - 8 = 401.
  EXPECT_EQ(f.window().position, (Position{1386, 401}));
  // No place to go by: a rectangle the host has not laid out yet.
  on_tray_icon_event(f.app, move({0, 0, 0, 0}));
  EXPECT_EQ(f.window().position, (Position{1386, 401}));
  // Still the one event from the first showing; following the icon sends none.
  EXPECT_EQ(f.shown_events(), 1);

  // A hidden panel is neither shown nor moved; its next showing goes by the latest rectangle.
  f.advance_ms(1000);
  toggle_panel(f.app);
  ASSERT_EQ(f.window().visible, false);
  on_tray_icon_event(f.app, move({10, 10, 20, 20}));
  EXPECT_EQ(f.window().visible, false);
  EXPECT_EQ(f.window().position, (Position{1386, 401}));
}

// Its updater succeeds with no offer. UpdateCheckResult is an expected holding an optional, so
// nullopt here means no update rather than an error.
class FixedUpdaterFactory final : public UpdaterFactory {
  class NoUpdate final : public Updater {
    UpdateCheckResult check() override { return std::nullopt; }
  };

 public:
  std::expected<std::unique_ptr<Updater>, std::string> create() override {
    return std::make_unique<NoUpdate>();
  }
};

// Despite its id, the row toggles, so choosing it a second time hides the panel.
TEST(MenuEvent, ShowToggles) {
  AppFixture f;
  on_menu_event(f.app, MenuEvent{"show"});
  EXPECT_EQ(f.window().visible, true);
  f.advance_ms(1000);
  on_menu_event(f.app, MenuEvent{"show"});  // a panel kept open (practice) is hidden by it
  EXPECT_EQ(f.window().visible, false);
}

TEST(MenuEvent, QuitExitsWithZero) {
  AppFixture f;
  on_menu_event(f.app, MenuEvent{"quit"});
  EXPECT_EQ(f.shell.exit_code, 0);
}

TEST(MenuEvent, CheckForUpdatesRunsAsTaskAndTellsUpToDate) {
  AppFixture f;
  FixedUpdaterFactory factory;
  // Set before the menu event, and the factory must live until the queued task has run, because
  // the app holds a bare pointer to it.
  f.app.updater_factory = &factory;
  on_menu_event(f.app, MenuEvent{"check_updates"});
  EXPECT_TRUE(f.notifier.snapshot().empty());  // returns at once
  ASSERT_EQ(f.shell.tasks.size(), 1u);
  f.shell.run_tasks();
  EXPECT_EQ(f.notifier.snapshot(),
            (std::vector<std::pair<std::string, std::string>>{{"Pelune is up to date.", ""}}));
}

TEST(MenuEvent, UnknownIdsDoNothing) {
  // Near misses in case, spacing and length show that the whole id must match. The checks cover
  // the effect of each known id, so none may fire by accident.
  for (const char* id : {"", "Show", "show ", "quit\n", "snooze", "check_update", "tray"}) {
    AppFixture f;
    on_menu_event(f.app, MenuEvent{id});
    EXPECT_EQ(f.window().visible, false) << id;
    EXPECT_EQ(f.shell.exit_code, std::nullopt) << id;
    EXPECT_TRUE(f.shell.tasks.empty()) << id;
    EXPECT_EQ(f.state.snoozed_until.get(), std::nullopt) << id;
  }
}

class SnoozeMenuTest : public testing::RecordsTest {
 protected:
  AppFixture f;
  // Reads the log as one JSON value per line. A broken line makes parse throw, which fails the
  // test.
  std::vector<nlohmann::json> events() const {
    std::vector<nlohmann::json> out;
    std::istringstream in(read("events.jsonl"));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};

TEST_F(SnoozeMenuTest, SnoozesOneHourFromTheLatestChoiceAndLogsEach) {
  // The planted deadline is later than the new one, so keeping the larger of the two would fail.
  f.state.snoozed_until.set(f.clock.mono_now() + std::chrono::hours(2));  // a longer snooze
  on_menu_event(f.app, MenuEvent{"snooze_1h"});
  EXPECT_EQ(f.state.snoozed_until.get(), f.clock.mono_now() + std::chrono::seconds(3600));
  // The second choice counts from its own moment: the deadline ends up 70 minutes after the first
  // choice, neither left at 60 nor stretched to 120.
  f.advance_ms(10 * 60 * 1000);
  on_menu_event(f.app, MenuEvent{"snooze_1h"});
  EXPECT_EQ(f.state.snoozed_until.get(), f.clock.mono_now() + std::chrono::seconds(3600));
  const auto logged = events();
  ASSERT_EQ(logged.size(), 2u);
  for (const auto& e : logged) {
    EXPECT_EQ(e["type"], "snooze_started");
    EXPECT_EQ(e["meta"], (nlohmann::json{{"duration_minutes", 60}}));
    // nlohmann::json compares numbers by value, so 60.0 would pass the line above. This one
    // demands a plain whole number in the log.
    EXPECT_TRUE(e["meta"]["duration_minutes"].is_number_unsigned());
  }
}

// The deadline is kept apart from the log, so a failed append must not undo the snooze.
TEST_F(SnoozeMenuTest, SnoozeHoldsWhenTheLogCannotBeWritten) {
  std::filesystem::create_directories(data_dir() / "events.jsonl");  // a folder: appends fail
  on_menu_event(f.app, MenuEvent{"snooze_1h"});
  EXPECT_EQ(f.state.snoozed_until.get(), f.clock.mono_now() + std::chrono::seconds(3600));
}

struct ShortcutCase {
  const char* name;
  Shortcut shortcut;
  ShortcutState state;
  bool toggles;
};

TEST(GlobalShortcut, TogglesOnPanelShortcutPressedOnly) {
  Shortcut other_id = PANEL_SHORTCUT;
  // Modifiers and key stay those of the panel's shortcut and only the id differs, so a match on
  // the combination alone would fail. The case built anew shows that equal combinations get equal
  // ids.
  other_id.id += 1;
  const ShortcutCase cases[] = {
      {"pressed", PANEL_SHORTCUT, ShortcutState::Pressed, true},
      {"same combination built anew",
       Shortcut{MODIFIER_SHIFT | MODIFIER_ALT | MODIFIER_CONTROL, 'N'}, ShortcutState::Pressed,
       true},
      {"released", PANEL_SHORTCUT, ShortcutState::Released, false},
      {"without shift", Shortcut{MODIFIER_CONTROL | MODIFIER_ALT, 'N'}, ShortcutState::Pressed,
       false},
      {"with super too",
       Shortcut{MODIFIER_CONTROL | MODIFIER_ALT | MODIFIER_SHIFT | MODIFIER_SUPER, 'N'},
       ShortcutState::Pressed, false},
      {"other key", Shortcut{MODIFIER_CONTROL | MODIFIER_ALT | MODIFIER_SHIFT, 'M'},
       ShortcutState::Pressed, false},
      {"other id", other_id, ShortcutState::Pressed, false},
  };
  for (const auto& c : cases) {
    AppFixture f;
    on_global_shortcut(f.app, c.shortcut, c.state);
    EXPECT_EQ(f.window().visible, c.toggles) << c.name;
  }
}

TEST(GlobalShortcut, PanelShortcutIsCtrlAltShiftN) {
  EXPECT_EQ(PANEL_SHORTCUT.modifiers, MODIFIER_CONTROL | MODIFIER_ALT | MODIFIER_SHIFT);
  EXPECT_EQ(PANEL_SHORTCUT.key, 'N');
  EXPECT_NE(PANEL_SHORTCUT.id, Shortcut(MODIFIER_CONTROL | MODIFIER_ALT, 'N').id);
}

// If the release counted too, one keystroke would show the panel and hide it again at once.
TEST(GlobalShortcut, PressAndReleaseToggleOnce) {
  AppFixture f;
  on_global_shortcut(f.app, PANEL_SHORTCUT, ShortcutState::Pressed);
  on_global_shortcut(f.app, PANEL_SHORTCUT, ShortcutState::Released);
  EXPECT_EQ(f.window().visible, true);
  EXPECT_EQ(f.shown_events(), 1);
}

// Plays a backend that refuses at once, through error, or later, through late_failure. The press
// handler is dropped because these tests send no key events.
class FakeShortcuts final : public GlobalShortcuts {
 public:
  std::optional<std::string> error;
  std::vector<Shortcut> registered;
  std::function<void(const std::string&)> late_failure;
  void set_handler(ShortcutHandler) override {}
  void set_late_failure_handler(std::function<void(const std::string&)> handler) override {
    late_failure = std::move(handler);
  }
  std::expected<void, std::string> register_shortcut(const Shortcut& s) override {
    if (error) return std::unexpected(*error);
    registered.push_back(s);
    return {};
  }
};

TEST(RegisterPanelShortcut, ReportsFailureOnStderrAndGoesOn) {
  FakeShortcuts taken;
  taken.error = "BadAccess (attempt to access private resource denied)";
  ::testing::internal::CaptureStderr();
  register_panel_shortcut(taken);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "global-shortcut register failed: BadAccess (attempt to access private resource "
            "denied)\n");

  FakeShortcuts free;
  ::testing::internal::CaptureStderr();
  register_panel_shortcut(free);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // One registration with the panel's own shortcut, and no retry or second entry.
  EXPECT_EQ(free.registered, std::vector<Shortcut>{PANEL_SHORTCUT});
}

// A desktop portal answers after registration returned: its refusal gets the same one line.
TEST(RegisterPanelShortcut, ReportsALateFailureTheSameWay) {
  FakeShortcuts portal;
  ::testing::internal::CaptureStderr();
  register_panel_shortcut(portal);
  // Reading the captured text also ends the capture, so a new one is started for the late message.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Calling an empty std::function would throw, so the test stops here if no handler was
  // installed.
  ASSERT_TRUE(portal.late_failure);
  ::testing::internal::CaptureStderr();
  portal.late_failure("the desktop offers no GlobalShortcuts portal (No such interface)");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "global-shortcut register failed: the desktop offers no GlobalShortcuts portal (No "
            "such interface)\n");
}

}  // namespace
}  // namespace pelune
