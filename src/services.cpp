#include "services.h"

#include "updater/updater.h"

namespace pelune {

namespace {

// Until the desktop notification backend is part of the build, notices are dropped.
class DroppingNotifier final : public Notifier {
 public:
  void show(const std::string&, const std::string&) override {}
};

}  // namespace

struct PlatformServices::Impl {
  DroppingNotifier notifier;
};

PlatformServices::PlatformServices() : impl_(std::make_unique<Impl>()) {}
PlatformServices::~PlatformServices() = default;

std::expected<void, std::string> PlatformServices::start(const AppContext&) { return {}; }
Notifier& PlatformServices::notifier() { return impl_->notifier; }
UpdaterFactory* PlatformServices::updater_factory() { return nullptr; }
std::expected<void, std::string> PlatformServices::spawn_collectors(SituationalStateHandle) {
  return {};
}

std::optional<BridgeAnswer> invoke_command(std::string_view, const nlohmann::json&, App&) {
  return std::nullopt;
}
void log_app_launched() {}
bool onboarded() { return false; }
std::function<void(App, LastSessionTime, SituationalStateHandle, SnoozedUntil)> reminder_body() {
  return {};
}

}  // namespace pelune
