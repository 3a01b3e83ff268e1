/*
 * Wires the concrete backends to the interfaces that the rest of the program uses, and supplies
 * the launch record, the onboarding check and the reminder thread's body. PlatformServices::start
 * builds Impl, which owns the backends; the accessors and spawn_collectors dereference it, so
 * start has to come first. The updater and the analytics transport share one HTTP client.
 */
#include "services.h"

#ifdef PELUNE_E2E_TRACE
#include <chrono>
#include <cstdio>
#include <thread>
#endif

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
  // updater is initialised from *http, and members are built in declaration order, so http has to
  // stay declared above updater. Destruction runs in reverse, so the updater goes before this
  // reference to the client.
  explicit Impl(const AppContext& context)
      : updater(*http, std::string(context.update_endpoint),
                std::string(context.identity.version)) {}
  BusNotifier notifier;
  DesktopActivityProbe probe;
  std::shared_ptr<CurlHttpClient> http = std::make_shared<CurlHttpClient>();
  FeedUpdaterFactory updater;
};

PlatformServices::PlatformServices() = default;
// Defined here, where Impl is complete: unique_ptr needs the full type to delete it.
PlatformServices::~PlatformServices() = default;

std::expected<void, std::string> PlatformServices::start(const AppContext& context) {
  // A second call would destroy the first Impl and leave references from notifier() and pointers
  // from updater_factory() dangling.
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
  // The qualified name reaches the free function, which the member of the same name would
  // otherwise hide. Its detached threads keep a reference to the probe, so impl_ must live as long
  // as they run.
  return pelune::spawn_collectors(std::move(handle), impl_->probe);
}

void log_app_launched() { (void)append_event("app_launched", nlohmann::json::object()); }

bool onboarded() { return is_onboarded(); }

#ifdef PELUNE_E2E_TRACE
namespace {

const char* cycle_result_name(ReminderCycleResult result) {
  switch (result) {
    case ReminderCycleResult::OutsideHours:
      return "outside hours";
    case ReminderCycleResult::Snoozed:
      return "snoozed";
    case ReminderCycleResult::NotDue:
      return "not due";
    case ReminderCycleResult::Shown:
      return "shown";
    case ReminderCycleResult::NoticeFailed:
      return "notice failed";
  }
  // Reached only by a value that is none of the enumerators.
  return "unknown";
}

}  // namespace

// The end-to-end build's loop cycles every PELUNE_E2E_REMINDER_POLL_MS and reports what each
// cycle found, so a test sees the snooze as the loop sees it without waiting minutes.
std::function<void(App, LastSessionTime, SituationalStateHandle, SnoozedUntil)> reminder_body() {
  return [](App app, LastSessionTime last_session, SituationalStateHandle situational,
            SnoozedUntil snoozed) {
    // Only the sleep and the observer differ from the normal loop; the notices are real ones.
    reminder_loop(
        app, std::move(last_session), std::move(situational), std::move(snoozed),
        start_reminder_notice,
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(PELUNE_E2E_REMINDER_POLL_MS)); },
        [](ReminderCycleResult result) {
          std::fprintf(stderr, "e2e: reminder cycle %s\n", cycle_result_name(result));
        });
  };
}
#else
std::function<void(App, LastSessionTime, SituationalStateHandle, SnoozedUntil)> reminder_body() {
  return [](App app, LastSessionTime last_session, SituationalStateHandle situational,
            SnoozedUntil snoozed) {
    // Keeps the loop's defaults: a 60-second poll and a detached thread for each notice.
    reminder_thread(app, std::move(last_session), std::move(situational), std::move(snoozed));
  };
}
#endif

}  // namespace pelune
