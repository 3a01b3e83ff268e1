/*
 * Wires a fake shell, clock and notifier into an App, so tests can drive the panel code and
 * inspect its effects.
 */
#pragma once

#include <algorithm>
#include <string>

#include "base/app.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_shell.h"
#include "situational/situational_state.h"

namespace pelune {

// A hidden panel on a 1920 × 1080 monitor at scale 1, with fresh shared values.
struct AppFixture {
  // Order matters: state reads the clock while being built, and app is built from the four members
  // above it.
  FakeClock clock;
  FakeShell shell;
  RecordingNotifier notifier;
  AppState state{LastSessionTime{clock.mono_now()}, SituationalStateHandle{SituationalState{}}};
  App app{shell, notifier, clock, state};

  FakePanelWindow& window() { return *shell.main; }
  long shown_events() const {
    return std::count_if(shell.emitted.begin(), shell.emitted.end(), [](const auto& e) {
      return e.first == "panel_did_show" && e.second.is_null();
    });
  }
  void advance_ms(long ms) { clock.advance(std::chrono::milliseconds(ms)); }
};

}  // namespace pelune
