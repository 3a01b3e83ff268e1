#include "services.h"

#include "analytics/event_log.h"
#include "backends/curl/curl_http_client.h"
#include "backends/notify/bus_notifier.h"
#include "backends/wayland/desktop_activity_probe.h"
#include "config/config.h"
#include "reminder/reminder.h"
#include "situational/collectors.h"
#include "telemetry/capture.h"
#include "updater/updater.h"

namespace pelune {

struct PlatformServices::Impl {
  explicit Impl(const AppContext& context)
      : updater(*http, std::string(context.update_endpoint),
                std::string(context.identity.version)) {}
  BusNotifier notifier;
  DesktopActivityProbe probe;
  std::shared_ptr<CurlHttpClient> http = std::make_shared<CurlHttpClient>();
  FeedUpdaterFactory updater;
};

PlatformServices::PlatformServices() = default;
PlatformServices::~PlatformServices() = default;

std::expected<void, std::string> PlatformServices::start(const AppContext& context) {
  impl_ = std::make_unique<Impl>(context);
  // Analytics captures leave through the same client, from the first recorded event on.
  CaptureTransport transport;
  transport.client = impl_->http;
  install_capture_transport(std::move(transport));
  return {};
}

Notifier& PlatformServices::notifier() { return impl_->notifier; }

UpdaterFactory* PlatformServices::updater_factory() { return &impl_->updater; }

std::expected<void, std::string> PlatformServices::spawn_collectors(SituationalStateHandle handle) {
  return pelune::spawn_collectors(std::move(handle), impl_->probe);
}

void log_app_launched() { (void)append_event("app_launched", nlohmann::json::object()); }

bool onboarded() { return is_onboarded(); }

std::function<void(App, LastSessionTime, SituationalStateHandle, SnoozedUntil)> reminder_body() {
  return [](App app, LastSessionTime last_session, SituationalStateHandle situational,
            SnoozedUntil snoozed) {
    reminder_thread(app, std::move(last_session), std::move(situational), std::move(snoozed));
  };
}

}  // namespace pelune
