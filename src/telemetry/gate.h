#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "telemetry/capture.h"

namespace pelune {

struct AllowedEvent {
  std::string_view event;
  std::array<std::string_view, 3> properties;  // empty entries are unused
};

// The only events that may leave the machine, each with the only details it may carry.
inline constexpr std::array<AllowedEvent, 4> TELEMETRY_ALLOWED_PROPERTIES = {{
    {"app_launched", {}},
    {"snooze_started", {"duration_minutes", "source"}},
    {"reminder_fired", {"interval_min", "snoozed"}},
    {"session_recorded", {"technique_name", "technique_kind", "completed"}},
}};

// The capture an event gives: absent unless its name is allowed and the configuration holds
// consent and an analytics_id (read afresh on every call).
std::optional<CaptureEvent> capture_event_for(std::string_view event,
                                              const nlohmann::json& details);

// The analytics gate: starts a sender for an event that qualifies and returns at once. A sender
// that cannot be started drops the capture.
void forward_to_telemetry(std::string_view event, const nlohmann::json& details);

}  // namespace pelune
