#pragma once

// The program's wiring of the modules behind the shell: the records, the
// samplers and reminders, notifications and the updater.

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_context.h"
#include "base/app.h"

namespace pelune {

// The services that initialise when the application is built (first instance only).
class PlatformServices {
 public:
  PlatformServices();
  ~PlatformServices();
  // Brings up notifications, the activity probe and the updater; before it the services exist
  // only as registrations.
  std::expected<void, std::string> start(const AppContext& context);
  Notifier& notifier();
  UpdaterFactory* updater_factory();
  std::expected<void, std::string> spawn_collectors(SituationalStateHandle handle);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

void log_app_launched();
bool onboarded();
std::function<void(App, LastSessionTime, SituationalStateHandle, SnoozedUntil)> reminder_body();

}  // namespace pelune
