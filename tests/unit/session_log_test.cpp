/*
 * Covers the session log from both ends: counting the lines of sessions.jsonl and appending
 * records to it. The counting tests write raw bytes, so they can hold damaged lines that
 * record_session would not produce. The writing tests compare the exact file text and then count
 * it again. The last test ties the log to analytics, where an event may follow only a record that
 * reached the file.
 */
#include "analytics/session_log.h"

#include <gtest/gtest.h>

#include "json/json_text.h"
#include "platform/fake/fake_clock.h"
#include "recording_http.h"
#include "records_fixture.h"
#include "telemetry/consent.h"

namespace pelune {
namespace {

class SessionLogTest : public testing::RecordsTest {};

// Exactly the line that record_session writes for the s1 record below, without its line feed, so
// the counting and writing tests share one format.
const std::string DONE = R"({"actual_duration_sec":61,"completed":true,"intended_duration_sec":60,)"
                         R"("session_id":"s1","started_at":"2026-03-01T08:00:00.000Z",)"
                         R"("technique_kind":"breathing","technique_name":"Belly Breath"})";

TEST_F(SessionLogTest, CountingRules) {
  // Each row holds a name, the file bytes and the expected {completed, total}. Blank lines count
  // for nothing, while an unreadable JSON line still adds to the total. Only a top-level boolean
  // true counts as completed. Invalid UTF-8 differs from bad JSON: counting ends there, so the
  // good line after it is lost and the result is {1, 1}.
  const std::vector<std::tuple<std::string, std::string, SessionStats>> cases = {
      {"no lines", "", {0, 0}},
      {"complete, not completed, blank, spaces, text",
       DONE + "\n" + R"({"completed":false})" + "\n\n   \nnot json\n",
       {1, 3}},
      {"completed as a string",
       R"({"completed":"true"})"
       "\n",
       {0, 1}},
      {"completed as 1",
       R"({"completed":1})"
       "\n",
       {0, 1}},
      {"completed missing",
       R"({"session_id":"x"})"
       "\n",
       {0, 1}},
      {"completed nested only",
       R"({"x":{"completed":true}})"
       "\n",
       {0, 1}},
      {"an array",
       R"([{"completed":true}])"
       "\n",
       {0, 1}},
      {"repeated member, last wins",
       R"({"completed":true,"completed":false})"
       "\n"
       R"({"completed":false,"completed":true})"
       "\n",
       {1, 2}},
      {"form feed after", DONE + "\f\n", {0, 1}},
      {"no-break space before", "\u00a0" + DONE + "\n", {0, 1}},
      {"spaces and tab after", DONE + "  \t\n", {1, 1}},
      {"byte-order mark before", "\xEF\xBB\xBF" + DONE + "\n", {0, 1}},
      {"truncated record",
       R"({"completed":true)"
       "\n",
       {0, 1}},
      {"CR LF endings", DONE + "\r\n" + DONE + "\r\n", {2, 2}},
      {"last line without line feed", DONE + "\n" + DONE, {2, 2}},
      {"invalid UTF-8 in the middle", DONE + "\n\xff\n" + DONE + "\n", {1, 1}},
  };
  for (const auto& [name, bytes, stats] : cases) {
    write("sessions.jsonl", bytes);
    EXPECT_EQ(get_session_stats(), stats) << name;
  }
}

TEST_F(SessionLogTest, NoFileOrNoDirectoryGivesZeros) {
  EXPECT_EQ(get_session_stats(), (SessionStats{0, 0}));
  EXPECT_EQ(compact_json(to_json(SessionStats{3, 5})).value(), R"({"completed":3,"total":5})");
  // A regular file takes the place of the data directory, so no directory can be created below it.
  // Reading then gives zeros, but recording has to report an error.
  write("blocker", "");
  testing::ScopedEnv xdg("XDG_DATA_HOME", file("blocker").string());
  EXPECT_EQ(get_session_stats(), (SessionStats{0, 0}));
  EXPECT_EQ(record_session(SessionRecord{}).error(), "Could not resolve sessions path");
}

TEST_F(SessionLogTest, RecordIsWrittenUnchangedInKeyOrder) {
  // The fields are given by position, with the intended 60 seconds before the actual 61. The
  // output sorts its keys, so the two appear the other way round.
  ASSERT_TRUE(
      record_session({"s1", "2026-03-01T08:00:00.000Z", "Belly Breath", "breathing", 60, 61, true})
          .has_value());
  ASSERT_TRUE(record_session({"", "", "", "", 0, 0, false}).has_value());
  // Quotes and line feeds must be escaped to keep the record on one line, while ü and the slash
  // stay as they are. The largest 64-bit value must keep all its digits.
  ASSERT_TRUE(record_session({"\"q\"\n", "ü/", "x", "y", UINT64_MAX, 1, false}).has_value());
  EXPECT_EQ(
      read("sessions.jsonl"),
      DONE + "\n" +
          R"({"actual_duration_sec":0,"completed":false,"intended_duration_sec":0,)"
          R"("session_id":"","started_at":"","technique_kind":"","technique_name":""})"
          "\n"
          R"({"actual_duration_sec":1,"completed":false,"intended_duration_sec":18446744073709551615,)"
          R"("session_id":"\"q\"\n","started_at":"ü/","technique_kind":"y","technique_name":"x"})"
          "\n");
  EXPECT_EQ(get_session_stats(), (SessionStats{1, 3}));
}

TEST_F(SessionLogTest, ForwardsSessionRecordedOnlyAfterAWrite) {
  // Consent comes first, so that the single request counted below shows the effect of the failed
  // write and not of missing consent.
  ASSERT_TRUE(set_analytics_consent(true).has_value());
  FakeClock clock;
  testing::InlineCaptures captures(clock);
  ASSERT_TRUE(record_session({"s1", "t", "Belly Breath", "breathing", 60, 61, true}).has_value());
  std::filesystem::remove(file("sessions.jsonl"));
  // A directory under the log's name makes the next write fail even when the tests run as root,
  // which removing write permission would not.
  std::filesystem::create_directory(file("sessions.jsonl"));
  EXPECT_EQ(record_session({"s2", "t", "Box", "breathing", 60, 61, true}).error(),
            "Is a directory (os error 21)");
  const auto requests = captures.requests();
  // Two records were attempted but only the first was written, so one request is expected.
  ASSERT_EQ(requests.size(), 1u);
  const auto body = nlohmann::json::parse(requests[0].body);
  EXPECT_EQ(body["event"], "session_recorded");
  // Compares the whole properties object, so a session id, start time or duration added to the
  // event would fail here.
  EXPECT_EQ(body["properties"],
            nlohmann::json::parse(R"({"$lib":"pelune","app_version":"0.3.0","os":"linux",)"
                                  R"("technique_name":"Belly Breath","technique_kind":"breathing",)"
                                  R"("completed":true})"));
}

}  // namespace
}  // namespace pelune
