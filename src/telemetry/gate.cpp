/*
 * Turns an application event into a capture and hands it to a sender thread. Forwarding first
 * filters the event through the allow-list and the stored consent, and only then looks for a
 * transport, so a rejected event never reaches the sending code.
 */
#include "telemetry/gate.h"

#include <system_error>
#include <thread>

#include "config/config.h"

namespace pelune {

std::optional<CaptureEvent> capture_event_for(std::string_view event,
                                              const nlohmann::json& details) {
  const AllowedEvent* allowed = nullptr;
  for (const auto& row : TELEMETRY_ALLOWED_PROPERTIES)
    if (row.event == event) allowed = &row;
  if (!allowed) return std::nullopt;
  const PeluneConfig config = load_config();
  // Comparing the optional with true makes a choice never made count as a refusal.
  if (config.analytics_consent != true || !config.analytics_id) return std::nullopt;
  CaptureEvent capture{std::string(event), *config.analytics_id, nlohmann::json::object()};
  if (details.is_object()) {
    // Walks the allow-list, not the details: for snooze_started a detail named "note" is dropped,
    // and a missing "source" is left out.
    for (const auto key : allowed->properties) {
      if (key.empty()) continue;
      const auto found = details.find(key);
      if (found != details.end()) capture.properties[std::string(key)] = *found;
    }
  }
  return capture;
}

void forward_to_telemetry(std::string_view event, const nlohmann::json& details) {
  auto capture = capture_event_for(event, details);
  if (!capture) return;
  const auto transport = current_capture_transport();
  if (!transport || !transport->client) return;  // nowhere to send it
  auto task = [c = std::move(*capture)]() mutable { send_capture(std::move(c)); };
  try {
    if (transport->start_sender) {
      transport->start_sender(std::move(task));
    } else {
      std::thread(std::move(task)).detach();
    }
  } catch (const std::system_error&) {
    // The local record is already written; losing this one capture is the lesser harm.
  }
}

}  // namespace pelune
