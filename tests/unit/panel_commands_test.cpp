/*
 * Runs hide_panel, resize_panel and set_session_active on a fake shell and clock, then reads what
 * each left behind in the shared state and in the window's recorded calls. The recorded call lists
 * are compared whole, so a command that also moved, showed or focused the panel would fail. The
 * tests move time with clock.advance, so stamps can be compared exactly.
 */
#include "bridge/panel_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "panel_fixture.h"

namespace pelune {
namespace {

using namespace std::chrono_literals;

class PanelCommands : public ::testing::Test, protected AppFixture {
 protected:
  // Base classes are built first, so this is the instant that also seeded last_session_time, and
  // each expected stamp is an offset from it.
  MonoInstant start = clock.mono_now();
};

TEST_F(PanelCommands, HidePanelStampsNowAndHides) {
  shell.main->visible = true;
  state.session_active.set(true);
  clock.advance(90s);
  hide_panel(app);
  EXPECT_EQ(state.last_session_time.get(), start + 90s);
  EXPECT_EQ(shell.main->visible, false);
  EXPECT_EQ(shell.main->calls, std::vector<std::string>{"hide"});
  // The practice flag and the toggle guard belong to other handlers.
  EXPECT_TRUE(state.session_active.get());
  EXPECT_EQ(state.last_tray_toggle.get(), std::nullopt);
}

TEST_F(PanelCommands, HidePanelStampsEvenWithoutWindow) {
  shell.main.reset();
  clock.advance(5min);
  hide_panel(app);
  EXPECT_EQ(state.last_session_time.get(), start + 5min);
}

TEST_F(PanelCommands, HidePanelOnHiddenPanelStillRestartsTheInterval) {
  clock.advance(1s);
  hide_panel(app);
  EXPECT_EQ(state.last_session_time.get(), start + 1s);
  EXPECT_EQ(shell.main->calls, std::vector<std::string>{"hide"});
}

TEST_F(PanelCommands, ResizePanelSetsLogicalSizeUnboundedAndKeepsPosition) {
  resize_panel(app, 12.5, 100000);
  ASSERT_TRUE(shell.main->size.has_value());
  EXPECT_EQ(*shell.main->size, std::make_pair(12.5, 100000.0));
  EXPECT_EQ(shell.main->position, std::nullopt);
  EXPECT_EQ(shell.main->calls, std::vector<std::string>{"size"});
}

TEST_F(PanelCommands, SetSessionActiveStoresTheFlag) {
  set_session_active(app, true);
  EXPECT_TRUE(state.session_active.get());
  set_session_active(app, false);
  EXPECT_FALSE(state.session_active.get());
  EXPECT_TRUE(shell.main->calls.empty());
}

}  // namespace
}  // namespace pelune
