/*
 * Keeps the program's record in one JSON file. Each change loads the whole record, alters one
 * field and writes everything back; nothing is cached here between calls. Reading falls back to
 * the default record, while save_config reports a failure as text.
 */
#include "config/config.h"

#include "json/time_text.h"
#include "storage/data_dir.h"
#include "storage/file_io.h"

namespace pelune {
namespace {

// Writes an absent value as null, so its key still appears in the file.
template <typename T>
nlohmann::ordered_json optional_value(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const PeluneConfig& config) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["last_pss4_date"] = optional_value(config.last_pss4_date);
  j["onboarded"] = config.onboarded;
  j["last_opened_date"] = optional_value(config.last_opened_date);
  j["companion_server_id"] = optional_value(config.companion_server_id);
  j["analytics_consent"] = optional_value(config.analytics_consent);
  j["analytics_id"] = optional_value(config.analytics_id);
  return j;
}

std::expected<std::string, std::string> config_file_text(const PeluneConfig& config) {
  try {
    // The strict handler makes dump throw on a string that is not valid UTF-8. The catch turns
    // that into an error text, and save_config returns before it touches the file.
    return to_json(config).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

PeluneConfig load_config() {
  const auto dir = app_data_dir();
  if (!dir) return {};
  const auto text = read_whole_file(*dir / CONFIG_FILE_NAME);
  if (!text) return {};
  return parse_config_text(*text).value_or(PeluneConfig{});
}

std::expected<void, std::string> save_config(const PeluneConfig& config) {
  const auto dir = app_data_dir();
  if (!dir) return std::unexpected(std::string("Could not resolve config directory"));
  const auto text = config_file_text(config);
  if (!text) return std::unexpected(text.error());
  return write_file_atomically(*dir / CONFIG_FILE_NAME, *text);
}

bool is_onboarded() { return load_config().onboarded; }

std::expected<void, std::string> mark_onboarded() {
  PeluneConfig config = load_config();
  config.onboarded = true;
  return save_config(config);
}

bool claim_first_open_today(const Clock& clock) { return claim_first_open(clock).has_value(); }

std::optional<FirstOpenClaim> claim_first_open(const Clock& clock) {
  const LocalTime now = clock.local_now();
  const std::string today = date_text(now.year, now.month, now.day);
  PeluneConfig config = load_config();
  // Only equality counts: an absent date, or a stored date later than today's, still lets the
  // claim through.
  if (config.last_opened_date == today) return std::nullopt;
  // Takes the earlier date before the next line overwrites it; hand_back_first_open needs it.
  FirstOpenClaim claim{today, config.last_opened_date};
  config.last_opened_date = today;
  (void)save_config(config);
  return claim;
}

void hand_back_first_open(const FirstOpenClaim& claim) {
  PeluneConfig config = load_config();
  // If a claim for another day has been saved since, restoring the earlier date would erase it.
  if (config.last_opened_date != claim.date) return;
  config.last_opened_date = claim.previous_date;
  (void)save_config(config);
}

}  // namespace pelune
