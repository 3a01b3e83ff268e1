/*
 * Runs application setup against fakes and checks which steps it reaches, in what order, and what
 * a failing step does to the rest. The tray, the shortcuts and the service callbacks all append to
 * one log, which makes order across them visible. Threads do not start by themselves: the fake
 * shell keeps them as tasks until a test runs them. A test therefore sets its failures or flags
 * first, then runs setup, then the tasks.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/shortcut.h"
#include "app/tray.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_shell.h"

namespace pelune {
namespace {

// One log of everything setup reached, in order.
struct SetupFixture : ::testing::Test {
  // Records the icon spec and drops both event handlers, since no test here clicks the tray.
  struct Tray final : TrayHost {
    std::vector<std::string>& log;
    std::optional<std::string> fail;
    TrayIconSpec spec;
    explicit Tray(std::vector<std::string>& l) : log(l) {}
    std::expected<void, std::string> create_tray_icon(const TrayIconSpec& s, TrayEventHandler,
                                                      MenuEventHandler) override {
      // Logged before the failure check, so a failed attempt still shows up in the log.
      log.push_back("tray");
      spec = s;
      if (fail) return std::unexpected(*fail);
      return {};
    }
  };
  struct Shortcuts final : GlobalShortcuts {
    std::vector<std::string>& log;
    std::optional<std::string> fail;
    std::vector<Shortcut> registered;
    explicit Shortcuts(std::vector<std::string>& l) : log(l) {}
    void set_handler(ShortcutHandler) override {}
    std::expected<void, std::string> register_shortcut(const Shortcut& s) override {
      log.push_back("shortcut");
      registered.push_back(s);
      // The shortcut is stored even when registration fails, so registered lists attempts and not
      // successes.
      if (fail) return std::unexpected(*fail);
      return {};
    }
  };

  // Must be declared before tray and shortcuts, which keep references to it.
  std::vector<std::string> log;
  FakeShell shell;
  RecordingNotifier notifier;
  // Members are initialised in the order they are declared: state reads the clock, and app is then
  // built from shell, notifier, clock and state.
  FakeClock clock;
  AppState state{.last_session_time = LastSessionTime(clock.mono_now()),
                 .situational = SituationalStateHandle(SituationalState{})};
  App app{shell, notifier, clock, state};
  Tray tray{log};
  Shortcuts shortcuts{log};
  bool onboarded = false;

  // The callbacks capture the fixture, so changing onboarded after this call still takes effect.
  // The collectors entry is logged when setup calls it, while the entries ending in "runs" appear
  // once their tasks are run.
  SetupServices services() {
    return SetupServices{
        .tray = tray,
        .shortcuts = shortcuts,
        .log_app_launched = [this] { log.push_back("app_launched"); },
        .is_onboarded =
            [this] {
              log.push_back("is_onboarded");
              return onboarded;
            },
        .spawn_collectors = [this](SituationalStateHandle) -> std::expected<void, std::string> {
          log.push_back("collectors");
          return {};
        },
        .reminder_thread = [this](App, LastSessionTime, SituationalStateHandle,
                                  SnoozedUntil) { log.push_back("reminder runs"); },
        .delayed_update_check = [this](App) { log.push_back("update check runs"); },
        .delayed_panel_show = [this](App) { log.push_back("first show runs"); },
    };
  }

  std::expected<void, std::string> run_setup() {
    // These services are gone when run_setup returns, but the tasks run later, so setup must give
    // each task its own copy of the callback it needs.
    auto s = services();
    return setup_app(app, s, state.situational, state.last_session_time, state.snoozed_until);
  }

  void run_threads() {
    // Takes the list out of the shell first, so a task that queues another cannot disturb the
    // loop, and a second call does not repeat old tasks.
    for (auto& task : std::exchange(shell.tasks, {})) task();
  }
};

TEST_F(SetupFixture, RunsItsStepsInOrderAndStartsEveryThread) {
  ASSERT_TRUE(run_setup());
  EXPECT_TRUE(shell.main->event_handler);  // the panel's window handler is installed
  EXPECT_EQ(tray.spec.id, "tray");
  EXPECT_EQ(shortcuts.registered, std::vector<Shortcut>{PANEL_SHORTCUT});
  // The collectors entry comes before all three thread entries because it is logged during setup,
  // before any queued task runs.
  run_threads();
  EXPECT_EQ(log, (std::vector<std::string>{"app_launched", "tray", "shortcut", "is_onboarded",
                                           "collectors", "first show runs", "update check runs",
                                           "reminder runs"}));
}

TEST_F(SetupFixture, AfterOnboardingThePanelDoesNotShowItself) {
  onboarded = true;
  ASSERT_TRUE(run_setup());
  run_threads();
  // Only the first show depends on onboarding; the update check still runs once.
  EXPECT_EQ(std::count(log.begin(), log.end(), "first show runs"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "update check runs"), 1);
}

TEST_F(SetupFixture, ATrayFailureEndsSetupWithItsErrorBeforeAnythingElseStarts) {
  tray.fail = "failed to load tray icon";
  const auto result = run_setup();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), *tray.fail);
  // An empty task list shows that setup stopped before starting any thread, and the log below
  // shows that it never tried the shortcut.
  EXPECT_TRUE(shell.tasks.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"app_launched", "tray"}));
}

TEST_F(SetupFixture, AShortcutTakenElsewhereIsReportedAndSetupGoesOn) {
  shortcuts.fail = "already grabbed";
  ::testing::internal::CaptureStderr();
  const auto result = run_setup();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Unlike the tray, the shortcut is optional: its error goes to stderr and setup still succeeds
  // with all three tasks queued.
  ASSERT_TRUE(result);
  EXPECT_EQ(err, "global-shortcut register failed: already grabbed\n");
  EXPECT_EQ(shell.tasks.size(), 3u);  // first show, update check, reminder
}

}  // namespace
}  // namespace pelune
