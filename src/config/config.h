#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/state.h"
#include "platform/clock.h"

namespace pelune {

inline constexpr const char* CONFIG_FILE_NAME = "pelune_config.json";

// The record in pelune_config.json; the field order is the file's key order.
struct PeluneConfig {
  std::optional<std::string> last_pss4_date;
  bool onboarded = false;
  std::optional<std::string> last_opened_date;
  std::optional<std::string> companion_server_id;
  std::optional<bool> analytics_consent;
  std::optional<std::string> analytics_id;

  bool operator==(const PeluneConfig&) const = default;
};

// Every field in declared order, absent ones as null.
nlohmann::ordered_json to_json(const PeluneConfig& config);

// The file's text: the record pretty-printed with two spaces, no line feed after the brace.
std::expected<std::string, std::string> config_file_text(const PeluneConfig& config);

// Reads a record from file text; absent when the text is not acceptable.
std::optional<PeluneConfig> parse_config_text(std::string_view text);

// The record from the file; the default record on any failure.
PeluneConfig load_config();

// Writes the whole record; an error text on failure, with the previous file left intact.
std::expected<void, std::string> save_config(const PeluneConfig& config);

bool is_onboarded();
std::expected<void, std::string> mark_onboarded();

// True for the first claim of the local calendar day (also when saving the claim fails).
bool claim_first_open_today(const Clock& clock = system_clock());
// The same claim; what it changed when it was the first of the day, so it can be handed back.
std::optional<FirstOpenClaim> claim_first_open(const Clock& clock = system_clock());
// Undoes a claim: the file gets its earlier last opened date back, unless it no longer holds the
// day claimed. A failed save is ignored, as for the claim.
void hand_back_first_open(const FirstOpenClaim& claim);

}  // namespace pelune
