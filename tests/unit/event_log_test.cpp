/*
 * Appends events to events.jsonl and checks the lines, byte for byte where the fixture's fixed
 * clock is passed in and by parsed fields elsewhere. One test makes the append fail and confirms
 * that no capture is sent for it. The last lets two threads write at once and accounts for every
 * record.
 */
#include "analytics/event_log.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>

#include "json/jsonl_reader.h"
#include "platform/fake/fake_clock.h"
#include "recording_http.h"
#include "records_fixture.h"
#include "telemetry/consent.h"

namespace pelune {
namespace {

using nlohmann::json;

class EventLogTest : public testing::RecordsTest {
 protected:
  EventLogTest() {
    // This instant is written as 2026-03-01T08:15:30.250+00:00, the text the expected lines
    // contain.
    clock_.set_wall(WallInstant{std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                                std::chrono::hours(8) + std::chrono::minutes(15) +
                                std::chrono::seconds(30) + std::chrono::milliseconds(250)});
  }
  FakeClock clock_;
};

TEST_F(EventLogTest, WritesTheCatalogueAsCompactSortedLines) {
  const std::string ts = R"("ts":"2026-03-01T08:15:30.250+00:00")";
  // Keys are sorted at every depth, so {"d":1,"c":2} is stored with c first, while array elements
  // keep their order. The control character stays escaped and é is written as it is.
  const std::vector<std::tuple<std::string, json, std::string>> cases = {
      {EVENT_APP_LAUNCHED, json::object(), R"({"meta":{},)" + ts + R"(,"type":"app_launched"})"},
      {EVENT_SNOOZE_STARTED, snooze_started_meta(60),
       R"({"meta":{"duration_minutes":60},)" + ts + R"(,"type":"snooze_started"})"},
      {EVENT_REMINDER_FIRED, reminder_fired_meta(90, "calm", 12),
       R"({"meta":{"interval_min":90,"label":"calm","score":12,"snoozed":false},)" + ts +
           R"(,"type":"reminder_fired"})"},
      {"any \"name\"/é", json::parse(R"({"b":[1,{"d":1,"c":2}],"a":"\u0001"})"),
       R"({"meta":{"a":"\u0001","b":[1,{"c":2,"d":1}]},)" + ts + R"(,"type":"any \"name\"/é"})"},
  };
  std::string expected;
  for (const auto& [type, meta, line] : cases) {
    ASSERT_TRUE(append_event(type, meta, clock_).has_value());
    // The expected text grows with each event, so an append that replaced earlier lines would fail
    // the comparison.
    expected += line + "\n";
  }
  EXPECT_EQ(read("events.jsonl"), expected);
}

TEST_F(EventLogTest, LogEventStoresMetaAsGiven) {
  // An absent meta and a JSON null are both stored as {}. Other values are kept even when they are
  // not objects.
  const std::vector<std::pair<std::optional<json>, std::string>> cases = {
      {std::nullopt, "{}"},
      {json(nullptr), "{}"},
      {json("text"), R"("text")"},
      {json::parse(R"({"b":1,"a":2})"), R"({"a":2,"b":1})"},
      {json::parse("[3,1]"), "[3,1]"},
      {json(7), "7"},
      {json(false), "false"},
  };
  for (const auto& [meta, stored] : cases) {
    // Each case starts without a file, because json::parse accepts a single value and would throw
    // on a second line.
    std::filesystem::remove(file("events.jsonl"));
    ASSERT_TRUE(log_event("session_completed", meta).has_value());
    const json line = json::parse(read("events.jsonl"));
    EXPECT_EQ(line["meta"].dump(), stored);
    EXPECT_EQ(line["type"], "session_completed");
  }
}

TEST_F(EventLogTest, FailuresAreReportedAndNothingIsForwarded) {
  // Consent is given first, so the absence of requests below comes from the failed append and not
  // from missing consent.
  ASSERT_TRUE(set_analytics_consent(true).has_value());
  testing::InlineCaptures captures(clock_);
  std::filesystem::create_directories(file("events.jsonl"));
  EXPECT_EQ(append_event(EVENT_APP_LAUNCHED, json::object(), clock_).error(),
            "Is a directory (os error 21)");
  {
    testing::ScopedEnv xdg("XDG_DATA_HOME", (file("events.jsonl") / "x").string());
    std::ofstream(file("events.jsonl") / "x") << "blocks the data directory";
    EXPECT_EQ(log_event(EVENT_APP_LAUNCHED, std::nullopt).error(), "Could not resolve events path");
  }
  EXPECT_TRUE(captures.requests().empty());
  std::filesystem::remove_all(file("events.jsonl"));
  // The counterpart: once the obstacle is gone, the same event is stored and exactly one request
  // goes out.
  ASSERT_TRUE(append_event(EVENT_APP_LAUNCHED, json::object(), clock_).has_value());
  EXPECT_EQ(captures.requests().size(), 1u);
}

TEST_F(EventLogTest, ConcurrentAppendsNeverInterleave) {
  constexpr int PER_THREAD = 10000;
  const std::string padding(300, 'p');  // long records make a split write likely to show
  auto writer = [&](int id) {
    for (int i = 0; i < PER_THREAD; ++i)
      ASSERT_TRUE(
          append_event("writer_" + std::to_string(id), {{"i", i}, {"pad", padding}}).has_value());
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  std::map<std::string, std::vector<bool>> seen;
  int lines = 0, bad = 0;
  std::istringstream in(read("events.jsonl"));
  for (std::string line; std::getline(in, line);) {
    ++lines;
    // With exceptions turned off, a torn line gives a discarded value that is counted as bad, and
    // the loop goes on.
    const json record = json::parse(line, nullptr, false);
    // A complete record has exactly three members: meta, ts and type.
    if (record.is_discarded() || !record.is_object() || record.size() != 3) {
      ++bad;
      continue;
    }
    auto& marks = seen[record["type"].get<std::string>()];
    marks.resize(PER_THREAD);
    // Each index is marked, not counted. All 10000 marks per writer together with 20000 lines in
    // total rule out both lost and repeated records.
    marks[record["meta"]["i"].get<int>()] = true;
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(lines, 2 * PER_THREAD);
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [type, marks] : seen)
    EXPECT_EQ(std::count(marks.begin(), marks.end(), true), PER_THREAD) << type;
}

}  // namespace
}  // namespace pelune
