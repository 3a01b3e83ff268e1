/*
 * Checks the update path from the feed's HTTP answer to the notice the user sees. The feed updater
 * turns an answer into no update, an offer or an error, and run_update_check turns that result
 * into notices and stderr lines. The first half runs against a fake HTTP client and the second
 * against a fake updater; one test joins the two. Whether the user asked for the check decides if
 * a dull or failed result is told.
 */
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <chrono>

#include "panel_fixture.h"
#include "updater/update_check.h"

namespace pelune {
namespace {

const std::string ENDPOINT = "https://updates.example.test/pelune/latest.json";
// Spelled out here rather than taken from the updater, so a change of the wording shows up as a
// failure.
const std::string NO_NOTES = "Open Pelune to install. (Auto-update from a toast is coming soon.)";

// Gives the same answer to each request and keeps the requests, so a test can also show that none
// was sent.
class FakeHttpClient final : public HttpClient {
 public:
  std::expected<HttpResponse, std::string> answer = HttpResponse{204, ""};
  std::vector<HttpRequest> requests;
  std::expected<HttpResponse, std::string> send(const HttpRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

// version_json goes in unquoted, so callers bring their own quotes and can pass a bare 5 or add
// further members: "1.0.0","notes":[1] puts notes right after the version. With an empty rest the
// comma is left out too, which keeps the text valid JSON.
std::string release(
    std::string_view version_json,
    std::string_view rest =
        R"("platforms":{"linux-x86_64":{"url":"https://x/p.tgz","signature":"c2ln"}})") {
  return "{\"version\":" + std::string(version_json) + (rest.empty() ? "" : ",") +
         std::string(rest) + "}";
}

enum class Outcome { NoUpdate, Offer, Error };

// offer is compared for Outcome::Offer and error_contains for Outcome::Error; the other outcomes
// ignore them.
struct FeedCase {
  const char* name;
  std::expected<HttpResponse, std::string> answer;
  Outcome outcome;
  std::optional<UpdateOffer> offer = std::nullopt;
  const char* error_contains = "";
};

TEST(FeedUpdater, Answers) {
  // The running version is 0.4.0. By semver order 0.4.0-rc.2 comes before it and 0.4.1-beta.1
  // after it, and 0.10.0 is newer because its parts compare as numbers. A leading v is dropped
  // from the offer, while notes keep their spaces. Statuses 200 and 299 are read but 199 and 302
  // are errors. The download entry is required even for an old version, so a malformed release is
  // an error before its age matters.
  const FeedCase cases[] = {
      {"204 no content", HttpResponse{204, ""}, Outcome::NoUpdate},
      {"same version", HttpResponse{200, release("\"0.4.0\"")}, Outcome::NoUpdate},
      {"older version", HttpResponse{200, release("\"v0.3.9\"")}, Outcome::NoUpdate},
      {"pre-release of the running version", HttpResponse{200, release("\"0.4.0-rc.2\"")},
       Outcome::NoUpdate},
      {"newer, leading v, notes", HttpResponse{200, release("\"v0.5.0\",\"notes\":\" Faster \"")},
       Outcome::Offer, UpdateOffer{"0.5.0", " Faster "}},
      {"newer pre-release", HttpResponse{200, release("\"0.4.1-beta.1\"")}, Outcome::Offer,
       UpdateOffer{"0.4.1-beta.1", std::nullopt}},
      {"null notes", HttpResponse{200, release("\"0.10.0\",\"notes\":null")}, Outcome::Offer,
       UpdateOffer{"0.10.0", std::nullopt}},
      {"single download entry",
       HttpResponse{299, release("\"1.0.0\"", R"("url":"u","signature":"s")")}, Outcome::Offer,
       UpdateOffer{"1.0.0", std::nullopt}},
      {"no download entry", HttpResponse{200, release("\"1.0.0\"", "")}, Outcome::Error},
      {"url without signature", HttpResponse{200, release("\"1.0.0\"", R"("url":"u")")},
       Outcome::Error},
      {"old version without download entry", HttpResponse{200, release("\"0.1.0\"", "")},
       Outcome::Error},
      {"platforms not an object", HttpResponse{200, release("\"1.0.0\"", R"("platforms":[])")},
       Outcome::Error},
      {"version no semver", HttpResponse{200, release("\"latest\"")}, Outcome::Error},
      {"version not text", HttpResponse{200, release("5")}, Outcome::Error},
      {"no version", HttpResponse{200, R"({"platforms":{}})"}, Outcome::Error},
      {"notes not text", HttpResponse{200, release("\"1.0.0\",\"notes\":[1]")}, Outcome::Error},
      {"not JSON", HttpResponse{200, "<html>"}, Outcome::Error},
      {"JSON but no object", HttpResponse{200, "[1]"}, Outcome::Error},
      {"server error", HttpResponse{500, release("\"9.0.0\"")}, Outcome::Error, std::nullopt,
       "500"},
      {"redirect status", HttpResponse{302, ""}, Outcome::Error, std::nullopt, "302"},
      {"informational", HttpResponse{199, release("\"9.0.0\"")}, Outcome::Error},
      {"not reachable", std::unexpected(std::string("Could not resolve host")), Outcome::Error,
       std::nullopt, "Could not resolve host"},
  };
  for (const auto& c : cases) {
    FakeHttpClient http;
    http.answer = c.answer;
    auto updater = make_feed_updater(http, ENDPOINT, "0.4.0");
    ASSERT_TRUE(updater.has_value()) << updater.error();
    const UpdateCheckResult got = (*updater)->check();
    switch (c.outcome) {
      case Outcome::NoUpdate:
        ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
        // The outer expected says the check worked; the inner optional says whether there is
        // something to offer.
        EXPECT_EQ(*got, std::nullopt) << c.name;
        break;
      case Outcome::Offer:
        ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
        EXPECT_EQ(*got, c.offer) << c.name;
        break;
      case Outcome::Error:
        ASSERT_FALSE(got.has_value()) << c.name;
        // The fragment may stand anywhere in the text, so the status or the transport's message
        // must come through while the wording around it stays free.
        EXPECT_NE(got.error().find(c.error_contains), std::string::npos) << got.error();
        EXPECT_FALSE(got.error().empty()) << c.name;
        break;
    }
  }
}

TEST(FeedUpdater, AsksTheEndpointForJson) {
  FakeHttpClient http;
  auto updater = make_feed_updater(http, ENDPOINT, "0.4.0");
  ASSERT_TRUE(updater.has_value());
  (void)(*updater)->check();
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].method, "GET");
  EXPECT_EQ(http.requests[0].url, ENDPOINT);
  EXPECT_EQ(http.requests[0].headers,
            (std::vector<std::pair<std::string, std::string>>{{"Accept", "application/json"}}));
}

// Settings are judged when the updater is made, before any request: plain http, an address without
// a host and a version with two parts instead of three are each refused.
TEST(FeedUpdater, CreationFailsOnBadSettings) {
  FakeHttpClient http;
  EXPECT_FALSE(make_feed_updater(http, "http://updates.example.test/latest.json", "0.4.0"));
  EXPECT_FALSE(make_feed_updater(http, "https://", "0.4.0"));
  EXPECT_FALSE(make_feed_updater(http, ENDPOINT, "0.4"));
  EXPECT_TRUE(http.requests.empty());
}

class FakeUpdater final : public Updater {
 public:
  explicit FakeUpdater(UpdateCheckResult answer) : answer_(std::move(answer)) {}
  UpdateCheckResult check() override { return answer_; }

 private:
  UpdateCheckResult answer_;
};

// create_error takes precedence over answer. The answer is copied when create() runs, so both must
// be set before the check starts.
class FakeUpdaterFactory final : public UpdaterFactory {
 public:
  std::optional<std::string> create_error;
  UpdateCheckResult answer = std::nullopt;
  std::expected<std::unique_ptr<Updater>, std::string> create() override {
    if (create_error) return std::unexpected(*create_error);
    return std::make_unique<FakeUpdater>(answer);
  }
};

using Notices = std::vector<std::pair<std::string, std::string>>;

// user_initiated is true for a check chosen from the tray and false for the one after start.
struct CheckCase {
  const char* name;
  std::optional<std::string> create_error;
  UpdateCheckResult answer;
  bool user_initiated;
  Notices notices;
  std::string stderr_text;
};

TEST(RunUpdateCheck, Outcomes) {
  const UpdateOffer offer{"0.5.0", "Calmer scenes."};
  const Notices announced{{"Pelune 0.5.0 is available", "Calmer scenes."}};
  const Notices failed{
      {"Could not check for updates.", "Check your internet connection and try again."}};
  // An offer is announced either way. No update and a failed check are told just to a user who
  // asked, though the failure goes to stderr in both cases. An updater that cannot be made is
  // reported on stderr alone, even from the tray; that case carries an offer to show that the
  // answer is not reached.
  const CheckCase cases[] = {
      {"offer after start", std::nullopt, offer, false, announced, ""},
      {"offer from tray", std::nullopt, offer, true, announced, ""},
      {"no update after start", std::nullopt, std::nullopt, false, {}, ""},
      {"no update from tray",
       std::nullopt,
       std::nullopt,
       true,
       {{"Pelune is up to date.", ""}},
       ""},
      {"error after start",
       std::nullopt,
       std::unexpected(std::string("offline")),
       false,
       {},
       "update check failed: offline\n"},
      {"error from tray", std::nullopt, std::unexpected(std::string("offline")), true, failed,
       "update check failed: offline\n"},
      {"init failure from tray",
       "bad endpoint",
       offer,
       true,
       {},
       "updater init failed: bad endpoint\n"},
  };
  for (const auto& c : cases) {
    AppFixture f;
    FakeUpdaterFactory factory;
    factory.create_error = c.create_error;
    factory.answer = c.answer;
    f.app.updater_factory = &factory;
    testing::internal::CaptureStderr();
    run_update_check(f.app, c.user_initiated);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text) << c.name;
    EXPECT_EQ(f.notifier.snapshot(), c.notices) << c.name;
  }
}

// No factory is set here, and that must end as a reported failure rather than a crash. The text
// after the prefix is left open.
TEST(RunUpdateCheck, WithoutUpdaterIsAnInitFailure) {
  AppFixture f;
  testing::internal::CaptureStderr();
  run_update_check(f.app, true);
  EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("updater init failed: "));
  EXPECT_TRUE(f.notifier.snapshot().empty());
}

// Joins the real feed updater to the check: v0.6.1 reaches the title without its v, and a release
// without notes gets the default body.
TEST(RunUpdateCheck, ThroughTheFeed) {
  AppFixture f;
  FakeHttpClient http;
  http.answer = HttpResponse{200, release("\"v0.6.1\"")};
  FeedUpdaterFactory factory(http, ENDPOINT, "0.4.0");
  f.app.updater_factory = &factory;
  run_update_check(f.app, false);
  EXPECT_EQ(f.notifier.snapshot(), (Notices{{"Pelune 0.6.1 is available", NO_NOTES}}));
}

TEST(NotifyUpdateAvailable, BlankNotesGiveTheDefaultBody) {
  // Blank is judged by Unicode's White_Space property, not by ASCII spaces, so notes made of
  // no-break or ideographic spaces count as blank. Notes with anything else in them are passed on
  // untrimmed.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, NO_NOTES},
      {"", NO_NOTES},
      {" \t\r\n\v\f", NO_NOTES},
      {"\u00a0\u3000\u2028\u2029\u0085\u1680\u2000\u200a\u202f\u205f", NO_NOTES},
      {"  Fixes the timer.\n", "  Fixes the timer.\n"},
      {"\u200b", "\u200b"},  // zero-width space has no White_Space property
      {"\u00a0x\u3000", "\u00a0x\u3000"},
  };
  for (const auto& [notes, body] : cases) {
    AppFixture f;
    notify_update_available(f.app, UpdateOffer{"1.2.3", notes});
    EXPECT_EQ(f.notifier.snapshot(), (Notices{{"Pelune 1.2.3 is available", body}}))
        << notes.value_or("<none>");
  }
}

TEST(DelayedUpdateCheck, WaitsFiveSecondsThenStartsAQuietCheck) {
  AppFixture f;
  FakeUpdaterFactory factory;  // answers no update
  f.app.updater_factory = &factory;
  std::vector<std::chrono::milliseconds> slept;
  // The sleep is passed in, so the test records the delay instead of waiting for it.
  delayed_update_check(f.app, [&](std::chrono::milliseconds d) { slept.push_back(d); });
  EXPECT_EQ(slept, std::vector<std::chrono::milliseconds>{std::chrono::seconds(5)});
  // The check is only queued when the call returns; it runs with the fixture's tasks.
  ASSERT_EQ(f.shell.tasks.size(), 1u);
  f.shell.run_tasks();
  EXPECT_TRUE(f.notifier.snapshot().empty());  // not user-initiated: "up to date" is not told
}

}  // namespace
}  // namespace pelune
