/*
 * Covers the questionnaire from scoring through storage to reading the history back. submit_pss4
 * appends an event to events.jsonl and then writes the day's date to the configuration;
 * should_show_pss4 compares that date with the clock's, and pss4_history rebuilds its entries from
 * the log. The data directory is fresh for each test, and the shared clock is set to a Sunday, the
 * day on which the questionnaire falls due.
 */
#include "analytics/pss4.h"

#include <gtest/gtest.h>

#include "analytics/event_log.h"
#include "config/config.h"
#include "json/json_text.h"
#include "platform/fake/fake_clock.h"
#include "records_fixture.h"

namespace pelune {
namespace {

using nlohmann::json;

class Pss4Test : public testing::RecordsTest {
 protected:
  Pss4Test() { clock_.set_local(LocalTime{2026, 3, 1, 10, 0, 0, 0}); }  // a Sunday
  FakeClock clock_;
};

TEST_F(Pss4Test, ScoresAndStoresTheAnswersAsReceived) {
  // The second and third answers count backwards, and each answer is capped at 4 for scoring: 255,
  // 0, 255, 1 gives 4 + (4 - 0) + (4 - 4) + 1 = 9. The log keeps the raw 255s.
  const std::vector<std::tuple<std::vector<std::uint8_t>, int, std::string>> cases = {
      {{0, 0, 0, 0}, 8, "[0,0,0,0]"}, {{4, 0, 0, 4}, 16, "[4,0,0,4]"},
      {{0, 4, 4, 0}, 0, "[0,4,4,0]"}, {{2, 2, 2, 2}, 8, "[2,2,2,2]"},
      {{9, 9, 9, 9}, 8, "[9,9,9,9]"}, {{255, 0, 255, 1}, 9, "[255,0,255,1]"},
  };
  for (const auto& [answers, score, stored] : cases) {
    // The log is appended to, so without the removal read would return several lines, which
    // json::parse rejects.
    std::filesystem::remove(file("events.jsonl"));
    const auto result = submit_pss4(answers, clock_);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, score);
    const json line = json::parse(read("events.jsonl"));
    EXPECT_EQ(line["type"], "pss4");
    EXPECT_EQ(compact_json(line["meta"]).value(),
              R"({"answers":)" + stored + R"(,"score":)" + std::to_string(score) + "}");
  }
  EXPECT_EQ(load_config().last_pss4_date, "2026-03-01");
}

TEST_F(Pss4Test, WrongAnswerCountChangesNothing) {
  // Zero, three and five answers are refused before either file is created.
  for (const std::vector<std::uint8_t>& answers :
       {std::vector<std::uint8_t>{}, {1, 2, 3}, {1, 2, 3, 4, 0}}) {
    EXPECT_EQ(submit_pss4(answers, clock_).error(), "PSS-4 requires exactly 4 answers");
  }
  EXPECT_FALSE(std::filesystem::exists(file("events.jsonl")));
  EXPECT_FALSE(std::filesystem::exists(file("pelune_config.json")));
}

TEST_F(Pss4Test, DueOnSundaysUntilTakenThatDay) {
  FakeClock saturday;
  saturday.set_local(LocalTime{2026, 2, 28, 10, 0, 0, 6});
  EXPECT_FALSE(should_show_pss4(saturday));
  EXPECT_TRUE(should_show_pss4(clock_));
  write("pelune_config.json", R"({"last_pss4_date":"2026-02-22"})");
  EXPECT_TRUE(should_show_pss4(clock_));
  // Dismissing counts as done for the day just as submitting does, but logs an empty meta.
  ASSERT_TRUE(dismiss_pss4(clock_).has_value());
  EXPECT_FALSE(should_show_pss4(clock_));
  EXPECT_EQ(json::parse(read("events.jsonl"))["meta"], json::object());
  FakeClock next_sunday;
  next_sunday.set_local(LocalTime{2026, 3, 8, 9, 0, 0, 0});
  EXPECT_TRUE(should_show_pss4(next_sunday));
  ASSERT_TRUE(submit_pss4({1, 1, 1, 1}, next_sunday).has_value());
  EXPECT_FALSE(should_show_pss4(next_sunday));
}

TEST_F(Pss4Test, FailedConfigWriteKeepsTheEventAndStaysDue) {
  // A directory in the file's place makes the configuration write fail. The event has been
  // appended by then, so the caller gets an error while the history holds the one submission; with
  // no date stored the questionnaire stays due.
  std::filesystem::create_directories(file("pelune_config.json"));
  EXPECT_EQ(submit_pss4({0, 0, 0, 0}, clock_).error(), "Is a directory (os error 21)");
  EXPECT_EQ(dismiss_pss4(clock_).error(), "Is a directory (os error 21)");
  EXPECT_EQ(pss4_history().size(), 1u);
  EXPECT_TRUE(should_show_pss4(clock_));
}

// Both arguments are raw JSON text, so a case can pass a timestamp without quotes or a number too
// large to fit.
std::string pss4_line(const std::string& ts, const std::string& score) {
  return R"({"meta":{"answers":[0,0,0,0],"score":)" + score + R"(},"ts":)" + ts +
         R"(,"type":"pss4"})";
}

TEST_F(Pss4Test, HistoryReadingRules) {
  testing::ScopedEnv tz("TZ", "Europe/Paris");
  using H = std::vector<Pss4HistoryEntry>;
  // Paris is one hour ahead of UTC in early March, so 23:30 UTC becomes 00:30 on the 2nd. A
  // timestamp that does not parse gives its first ten characters instead. Scores are taken as
  // unsigned 64-bit integers and cut to their low eight bits: 300 gives 300 - 256 = 44. Other
  // kinds of number are skipped with their record.
  const std::vector<std::tuple<std::string, std::string, H>> cases = {
      {"late UTC evening is the next local day", pss4_line(R"("2026-03-01T23:30:00+00:00")", "8"),
       H{{"2026-03-02", 8}}},
      {"space separator and Z", pss4_line(R"("2026-03-01 23:30:00Z")", "3"), H{{"2026-03-02", 3}}},
      {"offset", pss4_line(R"("2026-03-02T00:30:00.5+02:00")", "3"), H{{"2026-03-01", 3}}},
      {"not RFC 3339", pss4_line(R"("2026-03-01 evening")", "1"), H{{"2026-03-01", 1}}},
      {"short", pss4_line(R"("2026")", "1"), H{{"2026", 1}}},
      {"ten characters, not bytes", pss4_line(R"("éééééééééééé")", "1"), H{{"éééééééééé", 1}}},
      {"ts missing", R"({"meta":{"score":1},"type":"pss4"})", H{}},
      {"ts numeric", pss4_line("20260301", "1"), H{}},
      {"score 300", pss4_line(R"("2026-03-01T10:00:00Z")", "300"), H{{"2026-03-01", 44}}},
      {"score -1", pss4_line(R"("2026-03-01T10:00:00Z")", "-1"), H{}},
      {"score -0", pss4_line(R"("2026-03-01T10:00:00Z")", "-0"), H{}},
      {"score 3.5", pss4_line(R"("2026-03-01T10:00:00Z")", "3.5"), H{}},
      {"score 1e1", pss4_line(R"("2026-03-01T10:00:00Z")", "1e1"), H{}},
      {"score string", pss4_line(R"("2026-03-01T10:00:00Z")", R"("7")"), H{}},
      {"score beyond 64 bits", pss4_line(R"("2026-03-01T10:00:00Z")", "18446744073709551616"), H{}},
      {"score largest 64-bit", pss4_line(R"("2026-03-01T10:00:00Z")", "18446744073709551615"),
       H{{"2026-03-01", 255}}},
      {"meta not an object", R"({"meta":[8],"ts":"2026","type":"pss4"})", H{}},
      {"score only nested deeper", R"({"meta":{"x":{"score":8}},"ts":"2026","type":"pss4"})", H{}},
      {"other type", R"({"meta":{"score":8},"ts":"2026","type":"PSS4"})", H{}},
      {"last member wins", R"({"meta":{"score":8},"ts":"2026","type":"pss4","type":"x"})", H{}},
      {"tabs and no-break spaces around", "\t\u00a0" + pss4_line(R"("2026")", "2") + "\u00a0\t",
       H{{"2026", 2}}},
      {"malformed", pss4_line(R"("2026")", "2") + ",", H{}},
      {"spaces only, then a record", "    \n" + pss4_line(R"("2026")", "2"), H{{"2026", 2}}},
      {"invalid UTF-8 ends the reading",
       pss4_line(R"("2026")", "1") + "\n\xc3\x28\n" + pss4_line(R"("2026")", "2"), H{{"2026", 1}}},
      {"file order, same day twice",
       pss4_line(R"("2026-03-05T10:00:00Z")", "9") + "\n" +
           R"({"meta":{},"ts":"2026-03-01T10:00:00Z","type":"pss4_dismissed"})" + "\n" +
           pss4_line(R"("2026-03-05T11:00:00Z")", "4"),
       H{{"2026-03-05", 9}, {"2026-03-05", 4}}},
  };
  for (const auto& [name, bytes, history] : cases) {
    write("events.jsonl", bytes);
    EXPECT_EQ(pss4_history(), history) << name;
  }
}

TEST_F(Pss4Test, HistoryDatesFollowTheTimeZoneOfTheCall) {
  FakeClock utc_clock;
  // 23:30 UTC falls on one day or the next depending on the zone. The log stores the instant, so
  // the same record reads as the 2nd in Paris and the 1st in UTC.
  utc_clock.set_wall(WallInstant{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                                 std::chrono::hours(23) + std::chrono::minutes(30)});
  ASSERT_TRUE(submit_pss4({4, 0, 0, 4}, utc_clock).has_value());
  {
    testing::ScopedEnv tz("TZ", "Europe/Paris");
    EXPECT_EQ(pss4_history(), (std::vector<Pss4HistoryEntry>{{"2026-03-02", 16}}));
  }
  {
    testing::ScopedEnv tz("TZ", "UTC");
    EXPECT_EQ(pss4_history(), (std::vector<Pss4HistoryEntry>{{"2026-03-01", 16}}));
  }
  // Position 1 is right after the opening bracket, so date must be the first member of the first
  // entry.
  EXPECT_EQ(compact_json(to_json(pss4_history())).value().find(R"({"date":)"), 1u);
}

TEST_F(Pss4Test, TodayString) {
  EXPECT_EQ(today_string(clock_), "2026-03-01");
  FakeClock padded;
  padded.set_local(LocalTime{987, 1, 2, 0, 0, 0, 0});
  EXPECT_EQ(today_string(padded), "0987-01-02");
}

}  // namespace
}  // namespace pelune
