/*
 * Scores a four-answer questionnaire, logs the outcome and remembers the day it was dealt with.
 * Submitting and dismissing both append an event and then store today's date in the config, the
 * same date should_show_pss4 compares to decide whether to ask again.
 */
#include "analytics/pss4.h"

#include <algorithm>

#include "analytics/event_log.h"
#include "config/config.h"

namespace pelune {

// Reads indexes 0 to 3 unchecked, so the caller must pass at least four answers. With 3, 1, 0, 9
// the last is capped to 4 and the sum is 3 + 3 + 4 + 4 = 14.
std::uint8_t pss4_score(const std::vector<std::uint8_t>& answers) {
  auto capped = [&](std::size_t i) { return std::min<int>(answers[i], 4); };
  return static_cast<std::uint8_t>(capped(0) + (4 - capped(1)) + (4 - capped(2)) + capped(3));
}

std::expected<std::uint8_t, std::string> submit_pss4(const std::vector<std::uint8_t>& answers,
                                                     const Clock& clock) {
  if (answers.size() != 4) return std::unexpected(std::string(PSS4_ANSWER_COUNT_ERROR));
  const std::uint8_t score = pss4_score(answers);
  if (auto logged = append_event(EVENT_PSS4, {{"answers", answers}, {"score", score}}, clock);
      !logged)
    return std::unexpected(logged.error());
  // Reached only once the event is logged, so a failed append leaves the stored date as it was.
  if (auto stamped = set_last_pss4_date_today(clock); !stamped)
    return std::unexpected(stamped.error());
  return score;
}

std::expected<void, std::string> dismiss_pss4(const Clock& clock) {
  if (auto logged = append_event(EVENT_PSS4_DISMISSED, nlohmann::json::object(), clock); !logged)
    return logged;
  return set_last_pss4_date_today(clock);
}

nlohmann::ordered_json to_json(const Pss4HistoryEntry& entry) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["date"] = entry.date;
  j["score"] = entry.score;
  return j;
}

nlohmann::ordered_json to_json(const std::vector<Pss4HistoryEntry>& history) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& entry : history) list.push_back(to_json(entry));
  return list;
}

bool should_show_pss4(const Clock& clock) {
  // Other days return here without loading the config.
  if (clock.local_now().weekday != 0) return false;
  return load_config().last_pss4_date != today_string(clock);
}

std::expected<void, std::string> set_last_pss4_date_today(const Clock& clock) {
  PeluneConfig config = load_config();
  config.last_pss4_date = today_string(clock);
  return save_config(config);
}

std::string today_string(const Clock& clock) {
  const LocalTime now = clock.local_now();
  return date_text(now.year, now.month, now.day);
}

}  // namespace pelune
