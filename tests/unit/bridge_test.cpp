/*
 * Checks the command bridge from the outside: a command name and JSON arguments go in through
 * handle_invoke, or as raw text through run_script_command, and an answer or an error comes out.
 * Parameterised rows cover name lookup and argument decoding, and one test walks the command table
 * itself. The remaining tests run commands against the fixture's fake clock, window and notifier
 * and its own data directory, then read shared state or the JSON Lines files to see what the body
 * did. The error kind matters throughout: Refused means the call was turned down before its body
 * ran, Failed means the body itself reported an error.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "analytics/pss4.h"
#include "bridge/args.h"
#include "bridge/commands.h"
#include "bridge/handle_invoke.h"
#include "bridge/script_command.h"
#include "panel_fixture.h"
#include "records_fixture.h"
#include "situational/scorer.h"
#include "situational/situational_state.h"

namespace pelune {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Kind = CallError::Kind;
using nlohmann::ordered_json;

// The answer, or the error's text, as JSON: so a test reads either alike.
ordered_json value_of(const CommandResult& result) {
  // An error text becomes a JSON string, so a failed call never compares equal to the null,
  // boolean or number a test expects.
  return result ? *result : ordered_json(result.error().text);
}
namespace fs = std::filesystem;

// A fake desktop and a data directory of the test's own.
class Bridge : public testing::RecordsTest, protected AppFixture {
 protected:
  // The text must be valid JSON, because json::parse throws otherwise. Malformed text can only be
  // tried through run_script_command, which takes the text itself.
  CommandResult invoke(std::string_view name, std::string_view args_text = "{}") {
    return handle_invoke(name, json::parse(args_text), app);
  }
  // The answer of a call that must succeed.
  ordered_json answer(std::string_view name, std::string_view args_text = "{}") {
    CommandResult result = invoke(name, args_text);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. The
    // streamed part is evaluated only on failure, so error() is not touched when the call
    // succeeded.
    EXPECT_TRUE(result) << name << ": " << result.error().text;
    return value_of(result);
  }

  // Base classes are constructed before members, so the inherited clock is ready here. Tests that
  // advance the clock compare against this instant.
  MonoInstant start = clock.mono_now();
};

// How a call ends: answered, or one of the errors.
enum class Ends { Ok, Refused, Failed };

// Any error kind other than Refused counts as Failed.
Ends ending(const CommandResult& result) {
  if (result) return Ends::Ok;
  return result.error().kind == Kind::Refused ? Ends::Refused : Ends::Failed;
}

// One row of the parameterised tests: what is called, with which argument text, and how it must
// end.
struct Call {
  const char* name;
  const char* args;
  Ends ends;
  // Ok: the answer as JSON text; Refused: a part of the refusal text.
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Call.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Call& c, std::ostream* os) { *os << c.name << " " << c.args; }

// Each row runs as a test of its own with a newly built fixture, so a row that changes state
// cannot influence the next one.
class BridgeCalls : public Bridge, public ::testing::WithParamInterface<Call> {};

// Checks one row: first how the call ended, then the text that belongs to that ending.
TEST_P(BridgeCalls, Answer) {
  const Call& c = GetParam();
  CommandResult result = invoke(c.name, c.args);
  // Has to be ASSERT: the switch below dereferences the result or reads its error according to the
  // expected ending, which is valid only if the actual one agrees.
  ASSERT_EQ(ending(result), c.ends) << value_of(result).dump();
  switch (c.ends) {
    case Ends::Ok:
      // Compares the dumped text, so the order of keys and the spelling of numbers count too.
      EXPECT_EQ(result->dump(), c.expected);
      break;
    case Ends::Refused:
      EXPECT_NE(result.error().text.find(c.expected), std::string::npos) << result.error().text;
      // A refusal must also quote the name exactly as it was called. For the row with the empty
      // name this looks for two adjacent backquotes.
      EXPECT_NE(result.error().text.find(std::string("`") + c.name + "`"), std::string::npos)
          << result.error().text;
      break;
    case Ends::Failed:
      EXPECT_EQ(result.error().text, c.expected);
      break;
  }
}

// The near misses differ from a real name by letter case, one space or one missing letter, so a
// lookup that trims, folds case or accepts a prefix would fail here.
INSTANTIATE_TEST_SUITE_P(
    Names, BridgeCalls,
    ::testing::Values(
        // Whole, case-sensitive names only; the arguments of a non-command are not looked at:
        // the refusal is the unknown name's, never the arguments'.
        Call{"Hide_panel", "{}", Ends::Refused, "not found"},
        Call{"hide_panel ", "{}", Ends::Refused, "not found"},
        Call{" hide_panel", "{}", Ends::Refused, "not found"},
        Call{"HIDE_PANEL", "{}", Ends::Refused, "not found"},
        Call{"hide_pane", "{}", Ends::Refused, "not found"},
        Call{"", "{}", Ends::Refused, "not found"},
        Call{"nope", "[1,2]", Ends::Refused, "command `nope` not found"},
        Call{"Set_session_active", "null", Ends::Refused,
             "command `Set_session_active` not found"}));

// Decoding judges the JSON type, not whether a value makes sense: a height of -1e3 passes as a
// number. Integers must be written as integers, so 30.0 and 1e3 are refused although they are
// whole. 18446744073709551616 is one more than 64 unsigned bits hold, and the parser turns it into
// a floating-point value. A byte list takes 0 to 255, so 256 and -1 fail. Keys are case-sensitive:
// `Active` beside `active` is an ignored extra, but alone it leaves `active` missing.
INSTANTIATE_TEST_SUITE_P(
    Decoding, BridgeCalls,
    ::testing::Values(
        // Commands without arguments take any object, and nothing else.
        Call{"hide_panel", R"({"width":1,"x":[null]})", Ends::Ok, "null"},
        Call{"cancel_snooze", "{}", Ends::Ok, "null"},
        Call{"hide_panel", "[]", Ends::Refused, "JSON object"},
        Call{"cancel_snooze", "null", Ends::Refused, "JSON object"},
        Call{"set_session_active", R"({"active":true,"Active":1,"extra":{}})", Ends::Ok, "null"},
        Call{"set_session_active", R"({"active":1})", Ends::Refused, "`active`"},
        Call{"set_session_active", R"({"active":"true"})", Ends::Refused, "`active`"},
        Call{"set_session_active", R"({"active":null})", Ends::Refused, "`active`"},
        Call{"set_session_active", R"({"Active":true})", Ends::Refused, "`active`"},
        Call{"resize_panel", R"({"width":400,"height":640})", Ends::Ok, "null"},
        Call{"resize_panel", R"({"width":400.5,"height":-1e3})", Ends::Ok, "null"},
        Call{"resize_panel", R"({"width":"400","height":640})", Ends::Refused, "`width`"},
        Call{"resize_panel", R"({"width":400})", Ends::Refused, "`height`"},
        Call{"snooze_for_minutes", R"({"minutes":-5})", Ends::Refused, "`minutes`"},
        Call{"snooze_for_minutes", R"({"minutes":30.0})", Ends::Refused, "`minutes`"},
        Call{"snooze_for_minutes", R"({"minutes":1e3})", Ends::Refused, "`minutes`"},
        Call{"snooze_for_minutes", R"({"minutes":18446744073709551616})", Ends::Refused,
             "`minutes`"},
        Call{"snooze_for_minutes", "{}", Ends::Refused, "`minutes`"},
        Call{"submit_pss4", R"({"answers":[1,2,256,0]})", Ends::Refused, "`answers`"},
        Call{"submit_pss4", R"({"answers":[1,-1,2,0]})", Ends::Refused, "`answers`"},
        Call{"submit_pss4", R"({"answers":[1,1.5,2,0]})", Ends::Refused, "`answers`"},
        Call{"submit_pss4", R"({"answers":"1234"})", Ends::Refused, "`answers`"},
        Call{"log_event", R"({"meta":{}})", Ends::Refused, "`eventType`"},
        Call{"log_event", R"({"eventType":5})", Ends::Refused, "`eventType`"},
        Call{"set_analytics_consent", R"({"granted":0})", Ends::Refused, "`granted`"}));

// A value that each argument type accepts, and one that it refuses.
json right_value_for(ArgType type) {
  // OptionalJson leaves the switch and gets null, which fits an optional value. A new ArgType
  // needs a case here and in wrong_value_for, or it would silently be tested with null.
  switch (type) {
    case ArgType::Text:
      return "5";
    case ArgType::Boolean:
      return true;
    case ArgType::Number:
      return 5.5;
    case ArgType::UnsignedInteger:
      return 5u;
    case ArgType::ByteList:
      return json::array({1u, 255u});
    case ArgType::OptionalJson:
      break;
  }
  return nullptr;
}

// The values sit close to accepted ones, so loose conversion would show: the number 5 for a text,
// 1 for true, "5" for a number, -1 for an unsigned integer, and 256, one past the largest byte.
// OptionalJson has no wrong value; its null is never used, because the caller skips that type.
json wrong_value_for(ArgType type) {
  switch (type) {
    case ArgType::Text:
      return 5;
    case ArgType::Boolean:
      return 1;
    case ArgType::Number:
      return "5";
    case ArgType::UnsignedInteger:
      return -1;
    case ArgType::ByteList:
      return json::array({1, 256});
    case ArgType::OptionalJson:
      break;
  }
  return nullptr;
}

// Driven by the table, so a command added there is covered without a change here.
TEST_F(Bridge, EveryCommandOfTheTableIsCalledByItsNameAndRefusesWhatDoesNotFit) {
  // An empty table would let the loop pass without checking anything.
  ASSERT_FALSE(all_commands().empty());
  for (const Command& command : all_commands()) {
    const std::string name(command.name);
    // Compares addresses, not just names: if two entries shared a name, the lookup could return
    // only one of them and the other would fail here.
    EXPECT_EQ(find_command(name), &command) << name;
    // Not an object: every command refuses before its body runs, so none has an effect here.
    EXPECT_EQ(invoke(name, "[]"), CommandResult(refused("invalid args for command `" + name +
                                                        "`: expected a JSON object, got []")));
    // Each declared key, with the others right, refuses a value of another type, naming it.
    for (const ArgSpec& spec : command.args) {
      // This type has no value that it refuses, so there is nothing to try.
      if (spec.type == ArgType::OptionalJson) continue;
      json args = json::object();
      // All keys get a fitting value first and one is then overwritten. With a single fault in the
      // object, the refusal has to name exactly that key.
      for (const ArgSpec& other : command.args) args[other.key] = right_value_for(other.type);
      args[spec.key] = wrong_value_for(spec.type);
      const CommandResult result = handle_invoke(name, args, app);
      // ASSERT, because the lines below read error(), which a successful result does not have.
      ASSERT_FALSE(result) << name << " " << args.dump();
      EXPECT_EQ(result.error().kind, Kind::Refused) << name;
      EXPECT_NE(result.error().text.find("`" + std::string(spec.key) + "`"), std::string::npos)
          << result.error().text;
    }
  }
  // No data directory after the whole loop shows that none of the refused calls got as far as
  // writing a record.
  EXPECT_FALSE(fs::exists(data_dir()));
}

TEST_F(Bridge, RefusedSessionActiveKeepsItsValue) {
  // Starts from true so that a refused call which still stored false, or a default, would be
  // noticed.
  state.session_active.set(true);
  EXPECT_EQ(ending(invoke("set_session_active", R"({"active":1})")), Ends::Refused);
  EXPECT_EQ(ending(invoke("set_session_active", R"({"active":"false"})")), Ends::Refused);
  EXPECT_TRUE(state.session_active.get());
  EXPECT_EQ(ending(invoke("set_session_active", R"({"active":false})")), Ends::Ok);
  EXPECT_FALSE(state.session_active.get());
}

// Follows two commands through to the fake window. The clock is moved by 42 s first, so the
// session time that hide_panel stores can be told apart from the instant the fixture began with.
TEST_F(Bridge, PanelCommandsReachTheWindow) {
  shell.main->visible = true;
  clock.advance(42s);
  EXPECT_EQ(ending(invoke("resize_panel", R"({"width":400,"height":500.5})")), Ends::Ok);
  // The fractional height arrives unrounded.
  EXPECT_EQ(shell.main->size, std::make_pair(400.0, 500.5));
  EXPECT_EQ(ending(invoke("hide_panel")), Ends::Ok);
  EXPECT_EQ(shell.main->visible, false);
  EXPECT_EQ(state.last_session_time.get(), start + 42s);
}

// The three bodies each have one fault: a fractional duration, a negative duration, and a missing
// `completed`. Arguments are decoded in full before the body runs, so not even a partial record
// may appear.
TEST_F(Bridge, RefusedRecordSessionWritesNothing) {
  const char* refused[] = {
      R"({"sessionId":"s","startedAt":"t","techniqueName":"n","techniqueKind":"k",
          "intendedDurationSec":60,"actualDurationSec":12.5,"completed":true})",
      R"({"sessionId":"s","startedAt":"t","techniqueName":"n","techniqueKind":"k",
          "intendedDurationSec":60,"actualDurationSec":-1,"completed":true})",
      R"({"sessionId":"s","startedAt":"t","techniqueName":"n","techniqueKind":"k",
          "intendedDurationSec":60,"actualDurationSec":60})",
  };
  for (const char* args : refused) {
    EXPECT_EQ(ending(invoke("record_session", args)), Ends::Refused) << args;
  }
  EXPECT_FALSE(fs::exists(data_dir() / "sessions.jsonl"));
}

// The end of the snooze is an instant on the monotonic clock: now plus the minutes asked for. Zero
// minutes therefore ends it at the current instant rather than emptying it.
TEST_F(Bridge, SnoozeSetsTheEndAndLogsIt) {
  EXPECT_EQ(answer("snooze_for_minutes", R"({"minutes":30})"), nullptr);
  EXPECT_EQ(state.snoozed_until.get(), clock.mono_now() + 30min);
  // A shorter snooze replaces a longer one.
  EXPECT_EQ(answer("snooze_for_minutes", R"({"minutes":0})"), nullptr);
  EXPECT_EQ(state.snoozed_until.get(), clock.mono_now());
  // Far beyond the clock's range: clamped, still answered.
  EXPECT_EQ(answer("snooze_for_minutes", R"({"minutes":18446744073709551615})"), nullptr);
  // 2^64 - 1 minutes cannot be added to the clock without overflow, so the end stops at the
  // largest instant.
  EXPECT_EQ(state.snoozed_until.get(), MonoInstant::max());

  std::ifstream in(data_dir() / "events.jsonl");
  std::vector<std::string> metas;
  // One line per answered call, in call order. The log keeps the number that was asked for, even
  // where the stored end was clamped.
  for (std::string line; std::getline(in, line);) metas.push_back(json::parse(line)["meta"].dump());
  EXPECT_EQ(metas,
            (std::vector<std::string>{R"({"duration_minutes":30})", R"({"duration_minutes":0})",
                                      R"({"duration_minutes":18446744073709551615})"}));
}

TEST_F(Bridge, NotificationPermissionShowsTheConfirmation) {
  EXPECT_EQ(answer("request_notification_permission"), nullptr);
  using Shown = std::pair<std::string, std::string>;
  // Compares the whole list, so a second or a missing notification fails as well as a wrong text.
  EXPECT_EQ(
      notifier.snapshot(),
      (std::vector<Shown>{{"Pelune", "You're all set. We'll nudge you when you need a break."}}));
}

// An empty optional means that no snooze is set. Cancelling twice shows that cancelling without a
// snooze is answered the same way and changes nothing.
TEST_F(Bridge, CancelSnoozeEmptiesTheSnooze) {
  state.snoozed_until.set(clock.mono_now() + 1h);
  EXPECT_EQ(answer("cancel_snooze"), nullptr);
  EXPECT_EQ(state.snoozed_until.get(), std::nullopt);
  EXPECT_EQ(answer("cancel_snooze"), nullptr);
  EXPECT_EQ(state.snoozed_until.get(), std::nullopt);
}

TEST_F(Bridge, SnapshotKeepsDeclaredKeyOrder) {
  SituationalState fresh = new_situational_state(clock);
  // A new state carries starting values, not scored ones. Without this call the interval would not
  // be the 105 expected below.
  recompute_situational_score(fresh, clock);
  state.situational.set(fresh);
  // Compared as text because comparing parsed values might hide a change in key order. The missing
  // application must appear as null, not be left out, and the extra argument is ignored.
  EXPECT_EQ(answer("get_situational_snapshot", R"({"ignored":1})").dump(),
            R"({"score":100,"interval_min":105,"label":"calm",)"
            R"("contextual_message":"A clean start. Settle into the breath.","in_meeting":false,)"
            R"("current_app":null,"continuous_screen_min":0,"cumulative_meeting_min_today":0,)"
            R"("after_hours":false})");
}

// Before anything is saved the answer is false. The first-open claim is used up by the first call
// of a day: the second call gets false, and 24 hours later it can be claimed again.
TEST_F(Bridge, OnboardingAndFirstOpenGoThroughTheConfigFile) {
  EXPECT_EQ(answer("is_onboarded"), false);
  EXPECT_EQ(answer("mark_onboarded"), nullptr);
  EXPECT_EQ(answer("is_onboarded"), true);
  EXPECT_TRUE(fs::exists(data_dir() / "pelune_config.json"));

  EXPECT_EQ(answer("claim_first_open_today"), true);
  EXPECT_EQ(answer("claim_first_open_today"), false);
  clock.advance(24h);
  EXPECT_EQ(answer("claim_first_open_today"), true);
}

// Only a missing or null meta is replaced by {}. The number 0 shows that other values are kept
// even when they look empty.
TEST_F(Bridge, LogEventMetaMissingOrNullIsAnEmptyObjectOtherwiseUnchanged) {
  const char* calls[] = {
      R"({"eventType":"a"})",
      R"({"eventType":"b","meta":null})",
      R"({"eventType":"c","meta":0})",
      R"({"eventType":"d","meta":"x"})",
      R"({"eventType":"e","meta":{"z":1,"a":[true]}})",
  };
  for (const char* args : calls) EXPECT_EQ(answer("log_event", args), nullptr) << args;

  std::ifstream in(data_dir() / "events.jsonl");
  std::vector<std::pair<std::string, std::string>> logged;  // type, meta text
  for (std::string line; std::getline(in, line);) {
    json record = json::parse(line);
    // The line was parsed into json, which sorts its keys. That is why the last row expects "a"
    // before "z", and why the key order in the file itself is not judged here.
    logged.emplace_back(record.at("type"), record.at("meta").dump());
  }
  using Row = std::pair<std::string, std::string>;
  EXPECT_EQ(
      logged,
      (std::vector<Row>{
          {"a", "{}"}, {"b", "{}"}, {"c", "0"}, {"d", R"("x")"}, {"e", R"({"a":[true],"z":1})"}}));
}

// The duration is the largest 64-bit unsigned value, which a trip through a double or a signed
// integer would alter. The key `unused` must not reach the stored record.
constexpr const char* SESSION_ARGS =
    R"({"sessionId":"s-1","startedAt":"2026-03-02T10:00:00+00:00","techniqueName":"Box",)"
    R"("techniqueKind":"breathing","intendedDurationSec":60,"actualDurationSec":18446744073709551615,)"
    R"("completed":true,"unused":"x"})";

TEST_F(Bridge, RecordedSessionsAreCounted) {
  EXPECT_EQ(answer("get_session_stats").dump(), R"({"completed":0,"total":0})");
  ASSERT_EQ(answer("record_session", SESSION_ARGS), nullptr);
  json second = json::parse(SESSION_ARGS);
  // Differs from the first record only in this flag, so both add to the total but only the first
  // adds to the completed count.
  second["completed"] = false;
  ASSERT_EQ(answer("record_session", second.dump()), nullptr);

  std::ifstream in(data_dir() / "sessions.jsonl");
  std::string line;
  std::getline(in, line);
  // Pins the stored format: snake_case keys in alphabetical order, one object to a line. The
  // camelCase names belong to the arguments only.
  EXPECT_EQ(line, R"({"actual_duration_sec":18446744073709551615,"completed":true,)"
                  R"("intended_duration_sec":60,"session_id":"s-1",)"
                  R"("started_at":"2026-03-02T10:00:00+00:00","technique_kind":"breathing",)"
                  R"("technique_name":"Box"})");
  EXPECT_EQ(answer("get_session_stats").dump(), R"({"completed":1,"total":2})");
}

TEST_F(Bridge, Pss4SubmitHistoryAndDismiss) {
  // Three bytes are a valid byte list, so decoding accepts them and the body rejects the count.
  // That makes the outcome Failed, not Refused, and the history stays empty.
  EXPECT_EQ(invoke("submit_pss4", R"({"answers":[1,2,3]})"),
            CommandResult(failed("PSS-4 requires exactly 4 answers")));
  EXPECT_EQ(answer("pss4_history").dump(), "[]");

  // Each answer is limited to 4: 4 + (4-4) + (4-4) + 4.
  EXPECT_EQ(answer("submit_pss4", R"({"answers":[9,9,9,9]})"), 8);
  // The second and third answers count in reverse: 0 + (4-4) + (4-4) + 0 gives 0.
  EXPECT_EQ(answer("submit_pss4", R"({"answers":[0,4,4,0]})"), 0);
  // Taken before the clock is set to another date below, so it matches the day of both
  // submissions.
  const std::string today = today_string(clock);
  // A second submission on the same day is added, not merged, and the older one comes first.
  EXPECT_EQ(answer("pss4_history").dump(),
            R"([{"date":")" + today + R"(","score":8},{"date":")" + today + R"(","score":0}])");

  // 1 March 2026 is a Sunday, which matches weekday 0. On this date the questionnaire is offered
  // until it is dismissed.
  clock.set_local(LocalTime{.year = 2026, .month = 3, .day = 1, .hour = 12, .weekday = 0});
  EXPECT_EQ(answer("should_show_pss4"), true);
  EXPECT_EQ(answer("dismiss_pss4", R"({"x":1})"), nullptr);
  EXPECT_EQ(answer("should_show_pss4"), false);
}

// The status has three values, and null must stay distinct from false: one means the user was
// never asked or never chose, the other that consent was declined.
TEST_F(Bridge, ConsentIsNullUntilChosen) {
  EXPECT_EQ(answer("analytics_consent_status"), nullptr);
  EXPECT_EQ(answer("set_analytics_consent", R"({"granted":true})"), nullptr);
  EXPECT_EQ(answer("analytics_consent_status"), true);
  EXPECT_EQ(answer("set_analytics_consent", R"({"granted":false})"), nullptr);
  EXPECT_EQ(answer("analytics_consent_status"), false);
}

TEST_F(Bridge, BodyErrorIsAnErrorOutcome) {
  // The data directory cannot be created below a regular file.
  const fs::path file = root() / "file";
  // The temporary stream is destroyed at the end of the statement, so the file is closed and on
  // disk before the calls.
  std::ofstream(file).put('x');
  testing::ScopedEnv below_a_file("XDG_DATA_HOME", (file / "data").string());
  EXPECT_EQ(invoke("mark_onboarded"), CommandResult(failed("Could not resolve config directory")));
  EXPECT_EQ(invoke("log_event", R"({"eventType":"x"})"),
            CommandResult(failed("Could not resolve events path")));
  // Reading is more lenient than writing: with no usable directory the answer is false, not an
  // error.
  EXPECT_EQ(answer("is_onboarded"), false);
}

// log_event's arguments with `meta` nested so that the whole text has `depth` levels.
std::string nested_event(std::size_t depth) {
  // The enclosing object is level one and the arrays add depth - 1: nested_event(64) is an object
  // around 63 arrays. The depth must be at least 2, since 1 leaves `meta` without a value and 0
  // wraps the subtraction.
  return R"({"eventType":"deep","meta":)" + std::string(depth - 1, '[') +
         std::string(depth - 1, ']') + "}";
}

// log_event's arguments with a text `meta` that makes the whole text `bytes` long.
std::string sized_event(std::size_t bytes) {
  // The head takes 27 bytes and the tail 2, so sized_event(100) holds 71 letters. A size below 29
  // would wrap the unsigned subtraction.
  const std::string head = R"({"eventType":"big","meta":")";
  const std::string tail = R"("})";
  return head + std::string(bytes - head.size() - tail.size(), 'a') + tail;
}

// Works on text because these limits apply before parsing. Size is judged before depth: 100,000
// nested arrays take about 200 KB and are refused for their size. The limits themselves are still
// allowed, and one more is refused.
TEST_F(Bridge, ScriptArgumentsOverALimitAreRefusedBeforeTheyAreRead) {
  struct Case {
    std::string label;
    std::string args;
    Ends ends;
    std::string text;  // a part of the refusal
  };
  const std::vector<Case> cases = {
      {"10 MB of text", sized_event(10'000'000), Ends::Refused,
       "the arguments are larger than the limit of 64 KiB"},
      {"one byte too many", sized_event(MAX_ARGS_BYTES + 1), Ends::Refused, "64 KiB"},
      {"100,000 nested arrays", nested_event(100'000), Ends::Refused, "64 KiB"},
      {"one level too deep", nested_event(MAX_ARGS_DEPTH + 1), Ends::Refused,
       "the arguments are nested deeper than the limit of 64 levels"},
      // Even as text that is no JSON: the limit is judged first.
      {"unclosed brackets", std::string(MAX_ARGS_DEPTH + 1, '['), Ends::Refused, "64 levels"},
      {"exactly the size", sized_event(MAX_ARGS_BYTES), Ends::Ok, ""},
      {"exactly the depth", nested_event(MAX_ARGS_DEPTH), Ends::Ok, ""},
  };
  // Counts the accepted calls so far. The log grows across the rows, so its expected length
  // depends on their order.
  std::size_t written = 0;
  for (const Case& c : cases) {
    const CommandResult result = run_script_command("log_event", c.args, app);
    const std::string text = result ? std::string() : result.error().text;
    EXPECT_EQ(ending(result), c.ends) << c.label << ": " << text;
    // For an accepted row both texts are empty, and finding an empty string succeeds at position
    // 0.
    EXPECT_NE(text.find(c.text), std::string::npos) << c.label << ": " << text;
    if (c.ends == Ends::Ok) ++written;
    // Only the calls within both limits reach the event log, whole.
    std::ifstream in(data_dir() / "events.jsonl");
    std::vector<json> logged;
    for (std::string line; std::getline(in, line);) logged.push_back(json::parse(line));
    // Must hold before back() is used below, which needs a log that is not empty.
    ASSERT_EQ(logged.size(), written) << c.label;
    if (c.ends == Ends::Ok) {
      EXPECT_EQ(logged.back().at("meta"), json::parse(c.args).at("meta")) << c.label;
    }
  }
}

TEST_F(Bridge, PageArgumentsDeeperThanTheLimitAreRefusedWithoutRecursion) {
  // The page's arguments arrive parsed; a value deep enough to overflow the stack when it is
  // copied or written is refused before the body sees it.
  const json deep = json::parse(nested_event(100'000));
  EXPECT_EQ(handle_invoke("log_event", deep, app),
            CommandResult(refused("invalid args for command `log_event`: the arguments are nested "
                                  "deeper than the limit of 64 levels")));
  // One level over the limit, on the page route this time. Together with the accepted call below
  // it fixes the boundary at the same depth as for script text.
  EXPECT_EQ(ending(invoke("log_event", nested_event(MAX_ARGS_DEPTH + 1))), Ends::Refused);
  // Has to come before the accepted call, which writes this file.
  EXPECT_FALSE(fs::exists(data_dir() / "events.jsonl"));
  EXPECT_EQ(ending(invoke("log_event", nested_event(MAX_ARGS_DEPTH))), Ends::Ok);
  // A name that is no command is refused as one, whatever its arguments.
  EXPECT_EQ(handle_invoke("Log_event", deep, app),
            CommandResult(refused(unknown_command_text("Log_event"))));
}

// The name is quoted as given, with its capital letter, so a wrongly typed name can be recognised
// in the message.
TEST(UnknownCommand, TextNamesTheCommand) {
  EXPECT_EQ(unknown_command_text("Hide_panel"), "command `Hide_panel` not found");
}

}  // namespace
}  // namespace pelune
