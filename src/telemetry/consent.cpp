/*
 * Reads and changes the analytics choice through the stored configuration: a change loads it
 * whole, edits it and saves it back.
 */
#include "telemetry/consent.h"

#include "config/config.h"
#include "telemetry/uuid.h"

namespace pelune {

std::expected<void, std::string> set_analytics_consent(bool granted) {
  PeluneConfig config = load_config();
  config.analytics_consent = granted;
  if (granted && !config.analytics_id) config.analytics_id = random_uuid_v4();
  return save_config(config);
}

std::optional<bool> analytics_consent_status() { return load_config().analytics_consent; }

}  // namespace pelune
