/*
 * Maps each command name to its reach, its declared arguments and the body that runs it. A caller
 * finds a row with find_command, decodes the call against the row's declarations and only then
 * runs the body, so a body may read just the keys its own row declares, with the getter of the
 * declared type. Bodies with nothing to report answer null, those that can fail pass their error
 * text through failed, and the others return their value as the answer.
 */
#include "bridge/commands.h"

#include <algorithm>
#include <optional>

#include "analytics/event_log.h"
#include "analytics/pss4.h"
#include "analytics/session_log.h"
#include "bridge/panel_commands.h"
#include "config/config.h"
#include "reminder/reminder.h"
#include "situational/situational_state.h"
#include "telemetry/consent.h"

namespace pelune {
namespace {

using nlohmann::ordered_json;
using enum ArgType;
using enum Reach;

CommandResult null_answer() { return ordered_json(nullptr); }

// Adapts a result without a value: an error text becomes a failure, success becomes JSON null.
CommandResult done(std::expected<void, std::string> result) {
  if (!result) return failed(std::move(result.error()));
  return null_answer();
}

// Built on the first call and never changed or destroyed before the program exits, so pointers and
// spans into it stay valid. The bodies are lambdas without captures because Command::body is a
// plain function pointer; what they need must come through App or the arguments.
const std::vector<Command>& command_table() {
  static const std::vector<Command> table = {
      {"is_onboarded",
       DataFolder,
       {},
       [](const DecodedArgs&, App&) -> CommandResult { return is_onboarded(); }},
      {"mark_onboarded",
       DataFolder,
       {},
       [](const DecodedArgs&, App& app) { return done(finish_onboarding(app)); }},
      {"claim_first_open_today",
       DataFolder,
       {},
       [](const DecodedArgs&, App& app) -> CommandResult {
         // The panel's form of the claim: besides answering whether it is the day's first, it
         // stores the claim as pending in the app's state.
         return claim_first_open_for_panel(app);
       }},
      {"hide_panel",
       RunningApp,
       {},
       [](const DecodedArgs&, App& app) {
         hide_panel(app);
         return null_answer();
       }},
      {"is_panel_above_tray",
       Reach::RunningApp,
       {},
       [](const DecodedArgs&, App& app) -> CommandResult { return panel_opens_above_tray(app); }},
      {"resize_panel",
       RunningApp,
       {{"width", Number}, {"height", Number}},
       [](const DecodedArgs& a, App& app) {
         // Number takes whole and fractional values alike, so 320 and 320.5 both arrive here as
         // doubles.
         resize_panel(app, a.number("width"), a.number("height"));
         return null_answer();
       }},
      {"set_session_active",
       RunningApp,
       {{"active", Boolean}},
       [](const DecodedArgs& a, App& app) {
         set_session_active(app, a.boolean("active"));
         return null_answer();
       }},
      {"record_session",
       DataFolder,
       {{"sessionId", Text},
        {"startedAt", Text},
        {"techniqueName", Text},
        {"techniqueKind", Text},
        {"intendedDurationSec", UnsignedInteger},
        {"actualDurationSec", UnsignedInteger},
        {"completed", Boolean}},
       [](const DecodedArgs& a, App&) {
         // The keys read here must stay equal to those declared above. The durations are declared
         // unsigned, so -1 or 5.0 is refused before the body runs and nothing is recorded.
         return done(record_session(SessionRecord{
             .session_id = a.text("sessionId"),
             .started_at = a.text("startedAt"),
             .technique_name = a.text("techniqueName"),
             .technique_kind = a.text("techniqueKind"),
             .intended_duration_sec = a.unsigned_integer("intendedDurationSec"),
             .actual_duration_sec = a.unsigned_integer("actualDurationSec"),
             .completed = a.boolean("completed"),
         }));
       }},
      {"get_session_stats",
       DataFolder,
       {},
       [](const DecodedArgs&, App&) -> CommandResult { return to_json(get_session_stats()); }},
      {"log_event",
       DataFolder,
       {{"eventType", Text}, {"meta", OptionalJson}},
       [](const DecodedArgs& a, App&) {
         // A missing meta and a null one arrive alike, as nullopt.
         return done(log_event(a.text("eventType"), a.optional_json("meta")));
       }},
      {"submit_pss4",
       DataFolder,
       {{"answers", ByteList}},
       [](const DecodedArgs& a, App& app) -> CommandResult {
         // ByteList limits each element to 0 through 255 but not the length of the list: [4, 256]
         // is refused before this point, while [4] gets here.
         auto score = submit_pss4(a.bytes("answers"), app.clock);
         if (!score) return failed(std::move(score.error()));
         return *score;
       }},
      {"dismiss_pss4",
       DataFolder,
       {},
       [](const DecodedArgs&, App& app) { return done(dismiss_pss4(app.clock)); }},
      {"pss4_history",
       DataFolder,
       {},
       [](const DecodedArgs&, App&) -> CommandResult { return to_json(pss4_history()); }},
      {"should_show_pss4",
       DataFolder,
       {},
       [](const DecodedArgs&, App& app) -> CommandResult { return should_show_pss4(app.clock); }},
      {"set_analytics_consent",
       DataFolder,
       {{"granted", Boolean}},
       [](const DecodedArgs& a, App& app) {
         return done(choose_analytics(app, a.boolean("granted")));
       }},
      {"analytics_consent_status",
       DataFolder,
       {},
       [](const DecodedArgs&, App&) -> CommandResult {
         std::optional<bool> granted = analytics_consent_status();
         // Three answers are possible: true, false, or null when there is no status, which the
         // page can thus tell from a refusal of consent.
         return granted ? ordered_json(*granted) : ordered_json(nullptr);
       }},
      {"get_situational_snapshot",
       RunningApp,
       {},
       [](const DecodedArgs&, App& app) -> CommandResult {
         return to_json(get_situational_snapshot(app.state.situational));
       }},
      {"request_notification_permission",
       RunningApp,
       {},
       [](const DecodedArgs&, App& app) {
         request_notification_permission(app.notifier);
         return null_answer();
       }},
      {"snooze_for_minutes",
       RunningApp,
       {{"minutes", UnsignedInteger}},
       [](const DecodedArgs& a, App& app) {
         // Works on the same snoozed_until that cancel_snooze is given, so the two commands act on
         // one shared value.
         snooze_for_minutes(app.state.snoozed_until, a.unsigned_integer("minutes"), app.clock);
         return null_answer();
       }},
      {"cancel_snooze",
       RunningApp,
       {},
       [](const DecodedArgs&, App& app) {
         cancel_snooze(app.state.snoozed_until);
         return null_answer();
       }},
  };
  return table;
}

}  // namespace

// Scans the table from the top by name, so with two rows of one name the first would win. The
// pointer leads into the static table and is never the caller's to free.
const Command* find_command(std::string_view name) {
  const auto& table = command_table();
  auto it = std::ranges::find(table, name, &Command::name);
  return it == table.end() ? nullptr : &*it;
}

std::span<const Command> all_commands() { return command_table(); }

}  // namespace pelune
