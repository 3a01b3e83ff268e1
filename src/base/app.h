#pragma once

#include "base/state.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/shell.h"

namespace pelune {

class UpdaterFactory;  // updater/updater.h

// The values the threads share, one field each; handlers reach them through App::state.
struct AppState {
  LastSessionTime last_session_time;
  SituationalStateHandle situational;
  SnoozedUntil snoozed_until{std::nullopt};
  TrayRect tray_rect{std::nullopt};
  SessionActive session_active{false};
  LastTrayToggle last_tray_toggle{std::nullopt};
  PendingFirstOpen pending_first_open{std::nullopt};
  OnboardingChoiceMade onboarding_choice_made{false};
};

// The application handle: what the handlers and command bodies reach the desktop through.
struct App {
  Shell& shell;
  Notifier& notifier;
  const Clock& clock;
  AppState& state;
  // Creates the updater for each update check; null when the shell offers none, which the check
  // reports as an updater that cannot be created.
  UpdaterFactory* updater_factory = nullptr;
};

}  // namespace pelune
