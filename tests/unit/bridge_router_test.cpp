/*
 * Drives the router between the web page and the native side, with recording fakes for the
 * commands, the permission check and the opener. Each message goes through route, which settles it
 * with an answer or a refusal, and the fixture's lists then tell whether anything ran. The later
 * tests follow events: admit_event says whether one may go to the page now or is held, a
 * successful event.listen releases those held for it, and page_started begins again without
 * subscriptions.
 */
#include "bridge/bridge_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelune {
namespace {

using nlohmann::json;

// Records what reached the commands and the opener; "echo" answers its args, "fail" an error,
// any other name is refused.
struct RouterFixture : ::testing::Test {
  std::vector<std::string> invoked;
  std::vector<std::string> opened;
  // The permission fake reads this list on each call, so a test can take grants away or give them
  // back while the router is in use. window.theme is granted without being served.
  std::vector<std::string> granted{"event.listen",   "event.unlisten",  "app.version", "app.name",
                                   "app.identifier", "opener.open_url", "window.theme"};
  BridgeRouter router{BridgeRouter::Targets{
      .invoke = [this](std::string_view name, const json& args) -> CommandResult {
        invoked.emplace_back(name);
        if (name == "echo") return nlohmann::ordered_json(args);
        if (name == "record") return nlohmann::ordered_json{{"z", 1}, {"a", 2}};
        if (name == "fail") return failed("Could not resolve");
        return refused("command `" + std::string(name) + "` not found");
      },
      .allows =
          [this](std::string_view r) {
            return std::find(granted.begin(), granted.end(), r) != granted.end();
          },
      .url_openable = [](std::string_view url) { return url.starts_with("https://"); },
      .open_url = [this](const std::string& url) -> std::expected<void, std::string> {
        opened.push_back(url);
        return {};
      },
      .app_name = "Pelune",
      .app_version = "2.7.1",
      .app_identifier = "com.pelune.breathing",
  }};

  // Sends from the app's own origin and keeps just the answer; the event tests go through listen
  // instead, because they need the released events as well.
  BridgeAnswer call(const char* kind, const char* name, json args = json::object()) {
    return router.route(json{{"kind", kind}, {"name", name}, {"args", std::move(args)}}, true)
        .answer;
  }
};

TEST_F(RouterFixture, InvokeAnswersTheCommandsValueOrErrorAndRefusesUnknownNames) {
  EXPECT_EQ(call("invoke", "echo", json{{"a", 1}})->dump(), R"({"a":1})");
  EXPECT_EQ(call("invoke", "fail"),
            BridgeAnswer(std::unexpected(std::string("Could not resolve"))));
  const BridgeAnswer unknown = call("invoke", "Echo");
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("Echo"), std::string::npos);  // the refusal names the command
  // Echo is in the list, so the router passed the name on unchanged and the command side refused
  // it.
  EXPECT_EQ(invoked, (std::vector<std::string>{"echo", "fail", "Echo"}));
}

TEST_F(RouterFixture, RecordsKeepTheirDeclaredKeyOrder) {
  const BridgeAnswer answer = call("invoke", "record");
  ASSERT_TRUE(answer);
  // Compared as text because the order is the point: a plain json object sorts its keys and would
  // put a before z.
  EXPECT_EQ(answer->dump(), R"({"z":1,"a":2})");
}

TEST_F(RouterFixture, MissingOrNullArgsReachTheCommandAsAnEmptyObject) {
  EXPECT_EQ(router.route(json{{"kind", "invoke"}, {"name", "echo"}}, true).answer->dump(), "{}");
  EXPECT_EQ(router.route(json{{"kind", "invoke"}, {"name", "echo"}, {"args", nullptr}}, true)
                .answer->dump(),
            "{}");
}

TEST_F(RouterFixture, EveryCallFromAnotherOriginIsRefusedBeforeAnythingRuns) {
  for (const char* kind : {"invoke", "shell"}) {
    // Both messages would succeed from the app's own page, with a known command and a granted
    // request for an https address, so the origin flag alone explains the refusal.
    const json message{{"kind", kind},
                       {"name", kind == std::string("invoke") ? "echo" : "opener.open_url"},
                       {"args", {{"url", "https://example.org"}}}};
    EXPECT_FALSE(router.route(message, false).answer) << kind;
  }
  EXPECT_TRUE(invoked.empty());
  EXPECT_TRUE(opened.empty());
}

TEST_F(RouterFixture, MalformedMessagesAreRejectedNotLeftPending) {
  // In turn: null, a bare string, a missing name, a kind that is not text and an unknown kind.
  // Each must get an error as its answer, or the page would be left waiting for a reply.
  for (const json& message :
       {json(nullptr), json("invoke"), json{{"kind", "invoke"}},
        json{{"kind", 1}, {"name", "echo"}}, json{{"kind", "x"}, {"name", "echo"}}}) {
    EXPECT_FALSE(router.route(message, true).answer) << message.dump();
  }
  EXPECT_TRUE(invoked.empty());
}

TEST_F(RouterFixture, ShellRequestsAnswerIdentityAndListenerIds) {
  EXPECT_EQ(call("shell", "app.version"), BridgeAnswer(nlohmann::ordered_json("2.7.1")));
  EXPECT_EQ(call("shell", "app.name"), BridgeAnswer(nlohmann::ordered_json("Pelune")));
  EXPECT_EQ(call("shell", "app.identifier"),
            BridgeAnswer(nlohmann::ordered_json("com.pelune.breathing")));
  const BridgeAnswer first = call("shell", "event.listen", {{"event", "panel_did_show"}});
  const BridgeAnswer second = call("shell", "event.listen", {{"event", "panel_did_show"}});
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->is_number_unsigned());
  EXPECT_NE(*first, *second);
  // Success here carries the value null, which is not the same as an error. The two calls after it
  // fail because the event is not text and because the id is missing.
  EXPECT_EQ(call("shell", "event.unlisten", {{"event", "panel_did_show"}, {"id", *first}}),
            BridgeAnswer(nlohmann::ordered_json(nullptr)));
  EXPECT_FALSE(call("shell", "event.listen", {{"event", 3}}));
  EXPECT_FALSE(call("shell", "event.unlisten", {{"event", "panel_did_show"}}));
}

TEST_F(RouterFixture, RequestsOutsideThePermissionSetAreRefused) {
  for (const char* name : {"notification.show", "global_shortcut.register", "window.set_position",
                           "window.set_size", "app.version "}) {
    const BridgeAnswer answer = call("shell", name);
    ASSERT_FALSE(answer) << name;
    EXPECT_NE(answer.error().find(name), std::string::npos);
  }
  // Granted but not something this shell serves: still settled, with a refusal.
  EXPECT_FALSE(call("shell", "window.theme"));
}

TEST_F(RouterFixture, OpenerOpensOnlyWhatTheSchemeRuleAllows) {
  EXPECT_EQ(call("shell", "opener.open_url", {{"url", "https://pelune.app"}}),
            BridgeAnswer(nlohmann::ordered_json(nullptr)));
  EXPECT_FALSE(call("shell", "opener.open_url", {{"url", "file:///etc/passwd"}}));
  EXPECT_FALSE(call("shell", "opener.open_url", json::object()));
  // The list holds the first address alone: neither the refused file address nor the request
  // without one reached the opener.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://pelune.app"}));
}

// The page's side of the event flow as the web view drives it: events admitted or held, and what
// each subscription's reply releases.
struct Subscriptions : RouterFixture {
  PageReply listen(const char* event, bool own_origin = true) {
    return router.route(
        json{{"kind", "shell"}, {"name", "event.listen"}, {"args", {{"event", event}}}},
        own_origin);
  }
  static PageEvent shown(int n) { return PageEvent{"panel_did_show", n}; }
};

TEST_F(Subscriptions, EventsWaitForTheirSubscriptionAndComeAfterItsAnswer) {
  // False means the event is held for a later subscription, true that it may be sent now.
  EXPECT_FALSE(router.admit_event("panel_did_show", 1));
  EXPECT_FALSE(router.admit_event("other", 2));
  EXPECT_FALSE(router.admit_event("panel_did_show", 3));
  const PageReply reply = listen("panel_did_show");
  ASSERT_TRUE(reply.answer);
  // Only its own, oldest first; the other one goes on waiting.
  EXPECT_EQ(reply.release, (std::vector<PageEvent>{shown(1), shown(3)}));
  EXPECT_TRUE(router.admit_event("panel_did_show", 4));
  // The first subscription already took the waiting events, and event 4 was admitted rather than
  // held, so a second one releases nothing.
  EXPECT_TRUE(listen("panel_did_show").release.empty());
  EXPECT_EQ(listen("other").release, (std::vector<PageEvent>{{"other", 2}}));
}

TEST_F(Subscriptions, OnlyTheNewestFewWait) {
  // Five more than fit, so the five oldest are pushed out and the expected list starts at 6. If
  // MAX_HELD were 8, 13 would be sent and 6 to 13 kept.
  const int sent = static_cast<int>(PageEvents::MAX_HELD) + 5;
  for (int n = 1; n <= sent; ++n) EXPECT_FALSE(router.admit_event("panel_did_show", n));
  std::vector<PageEvent> newest;
  for (int n = 6; n <= sent; ++n) newest.push_back(shown(n));
  EXPECT_EQ(listen("panel_did_show").release, newest);
}

TEST_F(Subscriptions, ANewPageStartsWithoutSubscriptions) {
  ASSERT_TRUE(listen("panel_did_show").answer);
  EXPECT_TRUE(router.admit_event("panel_did_show", 1));
  router.page_started();
  // Held for the new page's own subscription, not sent to a page that has none.
  EXPECT_FALSE(router.admit_event("panel_did_show", 2));
  // Event 1 was admitted for the earlier page and not held, so the new page receives just event 2.
  EXPECT_EQ(listen("panel_did_show").release, (std::vector<PageEvent>{shown(2)}));
}

TEST_F(Subscriptions, ARefusedSubscriptionReleasesNothing) {
  EXPECT_FALSE(router.admit_event("panel_did_show", 1));
  const PageReply other_origin = listen("panel_did_show", false);
  EXPECT_FALSE(other_origin.answer);
  EXPECT_TRUE(other_origin.release.empty());
  granted.clear();
  const PageReply not_granted = listen("panel_did_show");
  EXPECT_FALSE(not_granted.answer);
  EXPECT_TRUE(not_granted.release.empty());
  // Still held, and still no subscription.
  EXPECT_FALSE(router.admit_event("panel_did_show", 2));
  granted.push_back("event.listen");
  // Neither refusal used up the held events or counted as a subscription, so both come out now,
  // oldest first.
  EXPECT_EQ(listen("panel_did_show").release, (std::vector<PageEvent>{shown(1), shown(2)}));
}

}  // namespace
}  // namespace pelune
