#pragma once

#include <expected>
#include <functional>
#include <string>

#include "base/app.h"
#include "base/state.h"
#include "platform/shortcut.h"
#include "platform/tray.h"
#include "situational/situational_state.h"

namespace pelune {

// What setup reaches besides the application handle: the shell's tray and shortcut services and
// the work of other modules, each a step of its own (a step left empty is skipped).
struct SetupServices {
  TrayHost& tray;
  GlobalShortcuts& shortcuts;
  // Appends "app_launched"; its result is ignored.
  std::function<void()> log_app_launched;
  std::function<bool()> is_onboarded;
  // The activity samplers over the situational state; an error when a thread cannot start.
  std::function<std::expected<void, std::string>(SituationalStateHandle)> spawn_collectors;
  // The reminder loop's thread body.
  std::function<void(App, LastSessionTime, SituationalStateHandle, SnoozedUntil)> reminder_thread;
  // The update check's delayed first run (thread body).
  std::function<void(App)> delayed_update_check;
  // The first showing before onboarding (thread body).
  std::function<void(App)> delayed_panel_show;
};

// Runs once on the event loop, right after the window "main" exists: logs the launch, installs
// the panel's window handler, builds the tray, registers the shortcut (a failure only goes to
// stderr), then starts the first-showing (before onboarding), update-check, sampler and
// reminder threads. An error ends start-up (fatal, exit 101).
std::expected<void, std::string> setup_app(App& app, const SetupServices& services,
                                           SituationalStateHandle situational,
                                           LastSessionTime last_session_time,
                                           SnoozedUntil snoozed_until);

}  // namespace pelune
