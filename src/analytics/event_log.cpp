/*
 * Writes analytics events as single JSON lines at the end of one file in the app's data directory,
 * then passes each stored event on to telemetry. The builders of details and of the record text
 * touch no file; append_event adds the clock's time and the write, and log_event leads into it
 * after filling in missing details. A failure before the forwarding returns its text and skips the
 * rest.
 */
#include "analytics/event_log.h"

#include "json/json_text.h"
#include "json/time_text.h"
#include "storage/data_dir.h"
#include "storage/file_io.h"
#include "telemetry/gate.h"

namespace pelune {

nlohmann::json snooze_started_meta(std::uint64_t minutes) {
  return {{"duration_minutes", minutes}};
}

nlohmann::json reminder_fired_meta(std::uint64_t interval_min, std::string_view label,
                                   std::uint64_t score) {
  return {{"interval_min", interval_min}, {"label", label}, {"score", score}, {"snoozed", false}};
}

std::expected<std::string, std::string> event_record_text(std::string_view event_type,
                                                          const nlohmann::json& meta,
                                                          WallInstant ts) {
  return compact_json(
      nlohmann::json{{"meta", meta}, {"ts", utc_timestamp_text(ts)}, {"type", event_type}});
}

std::expected<void, std::string> append_event(std::string_view event_type,
                                              const nlohmann::json& meta, const Clock& clock) {
  const auto dir = app_data_dir();
  if (!dir) return std::unexpected(std::string("Could not resolve events path"));
  const auto text = event_record_text(event_type, meta, clock.wall_now());
  if (!text) return std::unexpected(text.error());
  if (auto written = append_line(*dir / EVENTS_FILE_NAME, *text); !written) return written;
  forward_to_telemetry(event_type, meta);
  return {};
}

std::expected<void, std::string> log_event(std::string_view event_type,
                                           std::optional<nlohmann::json> meta) {
  // Testing the optional first keeps is_null() off an empty one, and the assignment guarantees a
  // value for the dereference below.
  if (!meta || meta->is_null()) meta = nlohmann::json::object();
  return append_event(event_type, *meta);
}

}  // namespace pelune
