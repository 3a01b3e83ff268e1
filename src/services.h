#pragma once

// The program's wiring of the modules behind the shell: the command handler, the records, the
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
#include "bridge/bridge_router.h"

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

// One of the program's commands; nullopt when the name is none.
std::optional<BridgeAnswer> invoke_command(std::string_view name, const nlohmann::json& args,
                                           App& app);
void log_app_launched();
bool onboarded();
std::function<void(App, LastSessionTime, SituationalStateHandle, SnoozedUntil)> reminder_body();

}  // namespace pelune
