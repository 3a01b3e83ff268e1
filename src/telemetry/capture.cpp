/*
 * Builds analytics events as JSON and posts them through one process-wide transport. Installing
 * swaps a shared pointer under a mutex; a send takes its own copy of that pointer, checks that
 * there is a client, an origin and a key, and then builds and sends the request without holding
 * the mutex. A check that fails drops the event silently.
 */
#include "telemetry/capture.h"

#include <mutex>

#include "json/json_text.h"
#include "json/time_text.h"

namespace pelune {
namespace {

std::mutex transport_mutex;
std::shared_ptr<const CaptureTransport> installed_transport;

}  // namespace

std::string capture_body(const CaptureEvent& event, std::string_view api_key, WallInstant now) {
  nlohmann::json properties = {
      {"$lib", CAPTURE_LIB}, {"app_version", CAPTURE_APP_VERSION}, {"os", CAPTURE_OS}};
  // Properties that are not an object are ignored, and the fixed three still go out.
  if (event.properties.is_object())
    for (const auto& [key, value] : event.properties.items()) properties[key] = value;
  const nlohmann::json body = {{"api_key", api_key},
                               {"distinct_id", event.distinct_id},
                               {"event", event.event},
                               {"properties", std::move(properties)},
                               {"timestamp", utc_timestamp_text(now)}};
  // Every text came through the JSON reader or is ours, so it is valid UTF-8; a body that
  // still cannot be written is dropped like any other failed capture.
  return compact_json(body).value_or(std::string());
}

void install_capture_transport(CaptureTransport transport) {
  auto shared = std::make_shared<const CaptureTransport>(std::move(transport));
  std::lock_guard lock(transport_mutex);
  installed_transport = std::move(shared);
}

// The returned pointer keeps its transport alive for a send under way, even when another is
// installed meanwhile.
std::shared_ptr<const CaptureTransport> current_capture_transport() {
  std::lock_guard lock(transport_mutex);
  return installed_transport;
}

void send_capture(CaptureEvent event) {
  const auto transport = current_capture_transport();
  if (!transport || !transport->client) return;
  const CaptureSettings& settings = transport->settings;
  if (settings.origin.empty() || settings.api_key.empty()) return;
  HttpRequest request;
  request.method = "POST";
  request.url = settings.origin + CAPTURE_PATH;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = capture_body(event, settings.api_key, transport->clock->wall_now());
  // An empty body means the JSON could not be written.
  if (request.body.empty()) return;
  request.timeout = std::chrono::seconds(10);
  (void)transport->client->send(request);
}

}  // namespace pelune
