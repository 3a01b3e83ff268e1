/*
 * Follows an analytics event from the stored consent to the HTTP request. Consent and identifier
 * live in the saved config, the gate picks the events and properties that may leave, capture_body
 * writes the JSON, and an installed transport posts it. The gate takes neither consent nor
 * identifier as an argument, so tests save them first. Appending to the local log feeds the same
 * path, and the log entry has to succeed even when sending does not.
 */
#include <gtest/gtest.h>

#include <regex>
#include <system_error>

#include "analytics/event_log.h"
#include "config/config.h"
#include "platform/fake/fake_clock.h"
#include "recording_http.h"
#include "records_fixture.h"
#include "telemetry/consent.h"
#include "telemetry/gate.h"
#include "telemetry/uuid.h"

namespace pelune {
namespace {

using nlohmann::json;

class TelemetryTest : public testing::RecordsTest {
 protected:
  // Starts from a default PeluneConfig, so each call replaces both values and a nullopt clears
  // what an earlier call stored. A failed ASSERT here leaves this helper but not the calling test.
  void consent(std::optional<bool> granted, std::optional<std::string> id) {
    PeluneConfig c;
    c.analytics_consent = granted;
    c.analytics_id = std::move(id);
    ASSERT_TRUE(save_config(c).has_value());
  }
  FakeClock clock_;
};

// Consent has three states: nullopt before any choice, then false or true. The identifier is made
// at the first opt-in and survives an opt-out, so opting in again reuses it.
TEST_F(TelemetryTest, ConsentAndIdentifierLifecycle) {
  EXPECT_EQ(analytics_consent_status(), std::nullopt);
  ASSERT_TRUE(set_analytics_consent(false).has_value());
  EXPECT_EQ(analytics_consent_status(), false);
  EXPECT_EQ(load_config().analytics_id, std::nullopt);  // opting out makes no identifier

  ASSERT_TRUE(set_analytics_consent(true).has_value());
  const auto id = load_config().analytics_id;
  ASSERT_TRUE(id.has_value());
  // The fixed 4 is the UUID version, and 8, 9, a or b at the head of the fourth group carries the
  // variant bits.
  EXPECT_TRUE(std::regex_match(
      *id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << *id;
  ASSERT_TRUE(set_analytics_consent(false).has_value());
  ASSERT_TRUE(set_analytics_consent(true).has_value());
  EXPECT_EQ(load_config().analytics_id, id);
  EXPECT_EQ(analytics_consent_status(), true);
  EXPECT_NE(random_uuid_v4(), random_uuid_v4());
}

TEST_F(TelemetryTest, ConsentWriteFailureIsTheAnswer) {
  write("blocker", "");
  // A plain file stands where the data directory should be, so no config directory can be made
  // beneath it. The override must last through both checks, because the second shows that the
  // failed opt-in left no consent behind.
  testing::ScopedEnv xdg("XDG_DATA_HOME", file("blocker").string());
  EXPECT_EQ(set_analytics_consent(true).error(), "Could not resolve config directory");
  EXPECT_EQ(analytics_consent_status(), std::nullopt);
}

struct GateCase {
  std::string name;
  std::optional<bool> consent;
  std::optional<std::string> id;
  std::string event;
  json details;
  std::optional<json> properties;  // absent: nothing is sent
};

TEST_F(TelemetryTest, GateSendsOnlyWhitelistedEventsAndProperties) {
  const json reminder = reminder_fired_meta(90, "calm", 12);
  // Sending takes consent, an identifier and an exactly matching event name. Unlisted keys are
  // dropped one by one: x goes while source stays, and session_id never leaves. Values are not
  // checked for type, and details that are no object still send the event, with empty properties.
  const std::vector<GateCase> cases = {
      {"consent absent", std::nullopt, "id", "app_launched", json::object(), std::nullopt},
      {"consent false", false, "id", "app_launched", json::object(), std::nullopt},
      {"no identifier", true, std::nullopt, "app_launched", json::object(), std::nullopt},
      {"app_launched", true, "id", "app_launched", json::object(), json::object()},
      {"snooze", true, "id", "snooze_started", snooze_started_meta(60),
       json{{"duration_minutes", 60}}},
      {"snooze with source", true, "id", "snooze_started",
       json{{"duration_minutes", 5}, {"source", "tray"}, {"x", 1}},
       json{{"duration_minutes", 5}, {"source", "tray"}}},
      {"reminder", true, "id", "reminder_fired", reminder,
       json{{"interval_min", 90}, {"snoozed", false}}},
      {"session", true, "id", "session_recorded",
       json{{"technique_name", "Belly Breath"},
            {"technique_kind", "breathing"},
            {"completed", true},
            {"session_id", "s"}},
       json{{"technique_name", "Belly Breath"},
            {"technique_kind", "breathing"},
            {"completed", true}}},
      {"values keep their JSON types", true, "id", "reminder_fired",
       json{{"interval_min", json::array({1, "2"})}, {"snoozed", "no"}},
       json{{"interval_min", json::array({1, "2"})}, {"snoozed", "no"}}},
      {"details not an object", true, "id", "reminder_fired", json::array({1}), json::object()},
      {"pss4", true, "id", "pss4", json{{"score", 8}}, std::nullopt},
      {"pss4_dismissed", true, "id", "pss4_dismissed", json::object(), std::nullopt},
      {"session_completed", true, "id", "session_completed", json::object(), std::nullopt},
      {"case matters", true, "id", "App_launched", json::object(), std::nullopt},
  };
  for (const auto& c : cases) {
    consent(c.consent, c.id);
    const auto capture = capture_event_for(c.event, c.details);
    // Both optionals must agree before the loop goes on, so *c.properties below is filled whenever
    // there is a capture.
    ASSERT_EQ(capture.has_value(), c.properties.has_value()) << c.name;
    if (!capture) continue;
    EXPECT_EQ(capture->event, c.event) << c.name;
    EXPECT_EQ(capture->distinct_id, "id") << c.name;
    EXPECT_EQ(capture->properties, *c.properties) << c.name;
  }
}

TEST(CaptureBody, ExactBytes) {
  // The 250100 microseconds must print as .250100, with all six digits; a time on the whole second
  // prints no fraction, as the forwarding test below shows.
  const WallInstant t{std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} +
                      std::chrono::hours(10) + std::chrono::microseconds(250100)};
  const CaptureEvent reminder{"reminder_fired", "4a9f…id",
                              json{{"interval_min", 90}, {"snoozed", false}}};
  // nlohmann::json keeps object keys sorted, which is why the event's own properties and the added
  // ones come out interleaved and the bytes can be compared exactly.
  EXPECT_EQ(capture_body(reminder, "phc_key", t),
            R"({"api_key":"phc_key","distinct_id":"4a9f…id","event":"reminder_fired",)"
            R"("properties":{"$lib":"pelune","app_version":"0.3.0","interval_min":90,"os":"linux",)"
            R"("snoozed":false},"timestamp":"2026-03-02T10:00:00.250100+00:00"})");
  // A property of the event wins over an added one of the same name.
  const CaptureEvent overriding{"app_launched", "id", json{{"os", "other"}}};
  EXPECT_NE(capture_body(overriding, "k", t).find(R"("os":"other")"), std::string::npos);
}

TEST_F(TelemetryTest, ForwardedEventBecomesOnePost) {
  consent(true, "install-1");
  // The captures object has to exist before the events are appended. Both appends succeed, but the
  // gate stops the second event, so one request remains.
  testing::InlineCaptures captures(clock_);
  ASSERT_TRUE(append_event(EVENT_SNOOZE_STARTED, snooze_started_meta(60), clock_).has_value());
  ASSERT_TRUE(append_event(EVENT_PSS4_DISMISSED, json::object(), clock_).has_value());
  const auto requests = captures.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, "http://127.0.0.1:9/i/v0/e/");
  EXPECT_EQ(
      requests[0].headers,
      (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
  EXPECT_EQ(requests[0].timeout, std::chrono::seconds(10));
  EXPECT_EQ(requests[0].body,
            R"({"api_key":"phc_test_key","distinct_id":"install-1","event":"snooze_started",)"
            R"("properties":{"$lib":"pelune","app_version":"0.3.0","duration_minutes":60,)"
            R"("os":"linux"},"timestamp":"2026-03-02T10:00:00+00:00"})");
}

TEST_F(TelemetryTest, EmptySettingsSendNothing) {
  // Consent and identifier are both in place, so the gate would let this event through and the
  // settings alone decide.
  consent(true, "install-1");
  for (const CaptureSettings& settings :
       {CaptureSettings{"", "key"}, CaptureSettings{"http://127.0.0.1:9", ""}}) {
    testing::InlineCaptures captures(clock_, settings);
    forward_to_telemetry(EVENT_APP_LAUNCHED, json::object());
    EXPECT_TRUE(captures.requests().empty());
  }
}

TEST_F(TelemetryTest, SenderThatCannotStartDropsTheCapture) {
  consent(true, "install-1");
  auto client = std::make_shared<testing::RecordingHttpClient>();
  // The last member is what starts the send; here it throws the way std::thread does when no
  // thread can be had. The exception must not reach append_event's caller, and the event must
  // still be in the local log.
  install_capture_transport(CaptureTransport{
      client, {"http://127.0.0.1:9", "k"}, &clock_, [](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }});
  EXPECT_TRUE(append_event(EVENT_APP_LAUNCHED, json::object(), clock_).has_value());
  EXPECT_TRUE(client->requests().empty());
  EXPECT_NE(read("events.jsonl").find("app_launched"), std::string::npos);
  // The transport is shared by the whole process and points at clock_, a fixture member, so it is
  // replaced before the fixture is destroyed.
  install_capture_transport(CaptureTransport{});
}

}  // namespace
}  // namespace pelune
