/*
 * Checks what on_page_replaced does to the panel's state when its web page is thrown away and a
 * new one takes over. The tests drive the app through bridge commands as a page would, replace the
 * page, then ask again or read the saved config. At stake are the day's first opening, which may
 * be claimed once per date, the flag for a running session, and the onboarding answers. The clock
 * starts at 2026-03-02, so a saved 2026-03-01 means today is still unclaimed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/panel.h"
#include "bridge/handle_invoke.h"
#include "config/config.h"
#include "panel_fixture.h"
#include "records_fixture.h"

namespace pelune {
namespace {

using nlohmann::json;

// What happens to the panel before its page is thrown away.
enum class Step { Show, Begin, Hide };

struct ReplacedCase {
  const char* name;
  std::vector<Step> before;
  bool shown_at_replacement;
  bool next_claim_first;  // the new page's claim, when it is told of a showing
};

// gtest finds this by its name and prints a case by its sentence rather than as raw bytes.
void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }

class PageReplaced : public testing::RecordsTest, protected AppFixture {
 protected:
  PageReplaced() { clock.set_local(LocalTime{2026, 3, 2, 9, 0, 0, 0}); }

  // A refused command fails the test without stopping it and yields null, which equals neither
  // true nor false in later checks.
  json invoke(std::string_view name, std::string_view args = "{}") {
    const CommandResult result = handle_invoke(name, json::parse(args), app);
    EXPECT_TRUE(result) << name << " " << result.error().text;
    return result ? json(*result) : json();
  }
  // A showing as the page sees it: the panel on screen, then the page's claim.
  json show() {
    window().visible = true;
    return invoke("claim_first_open_today");
  }
};

class ReplacedClaims : public PageReplaced, public ::testing::WithParamInterface<ReplacedCase> {};

TEST_P(ReplacedClaims, GreetingOnlyWhereItWasNotSeen) {
  const ReplacedCase& c = GetParam();
  write("pelune_config.json", R"({"onboarded":true,"last_opened_date":"2026-03-01"})");
  for (Step step : c.before) {
    if (step == Step::Show) show();
    if (step == Step::Begin) invoke("set_session_active", R"({"active":true})");
    if (step == Step::Hide) window().visible = false;
  }
  window().visible = c.shown_at_replacement;
  // Anything emitted during the setup steps must not count towards the shown events checked below.
  shell.emitted.clear();

  on_page_replaced(app);

  EXPECT_FALSE(state.session_active.get());
  // The new page on a panel on screen is told of a showing; a hidden one waits for the next.
  EXPECT_EQ(shown_events(), c.shown_at_replacement ? 1 : 0);
  EXPECT_EQ(invoke("claim_first_open_today"), c.next_claim_first);
  EXPECT_EQ(invoke("claim_first_open_today"), false);
}

// A claim is handed back only while its showing is still on screen and no practice has begun. In
// the first row Show writes 2026-03-02, the replacement puts 2026-03-01 back, and the new page's
// claim is true again; with Begin added the date stays and the claim is false.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplacedClaims,
    ::testing::Values(
        ReplacedCase{"first showing, greeting not begun: handed back", {Step::Show}, true, true},
        ReplacedCase{
            "first showing, practice begun: spent", {Step::Show, Step::Begin}, true, false},
        ReplacedCase{"first showing over: spent", {Step::Show, Step::Hide}, false, false},
        ReplacedCase{"a later showing's claim spends the first",
                     {Step::Show, Step::Hide, Step::Show},
                     true,
                     false},
        ReplacedCase{"no claim yet today: the new page makes the first", {}, true, true},
        ReplacedCase{"no claim yet, panel hidden", {}, false, true}));

TEST_F(PageReplaced, HandedBackClaimRestoresTheEarlierDate) {
  // The second start has no date at all, and handing back has to restore that absence too.
  for (const char* before : {R"({"last_opened_date":"2026-03-01"})", R"({})"}) {
    write("pelune_config.json", before);
    const auto previous = load_config().last_opened_date;
    EXPECT_EQ(show(), true);
    on_page_replaced(app);
    EXPECT_EQ(load_config().last_opened_date, previous) << before;
  }
}

// Handing back takes effect only if the saved date is still the one the claim wrote. Here it is
// 2026-03-03 by then, and restoring 2026-03-01 would let that day be claimed as a first opening
// twice.
TEST_F(PageReplaced, HandBackLeavesADateItDidNotWrite) {
  write("pelune_config.json", R"({"last_opened_date":"2026-03-01"})");
  const auto claim = claim_first_open(clock);
  ASSERT_TRUE(claim.has_value());
  EXPECT_EQ(claim->date, "2026-03-02");
  // Someone else's claim of a later day since.
  clock.set_local(LocalTime{2026, 3, 3, 9, 0, 0, 0});
  ASSERT_TRUE(claim_first_open_today(clock));
  hand_back_first_open(*claim);
  EXPECT_EQ(load_config().last_opened_date, "2026-03-03");
}

TEST_F(PageReplaced, PracticeFlagFollowsTheNewPage) {
  invoke("set_session_active", R"({"active":true})");
  on_page_replaced(app);
  EXPECT_FALSE(state.session_active.get());
  invoke("set_session_active", R"({"active":true})");
  EXPECT_TRUE(state.session_active.get());
}

TEST_F(PageReplaced, OnboardingAnsweredIsNotAskedAgain) {
  struct Case {
    const char* name;
    std::vector<const char*> calls;  // the old page's, before it was thrown away
    bool onboarded_after;
  };
  // Choosing consent is enough to count as onboarded once the page is replaced, even though the
  // choice made here is a refusal.
  const Case cases[] = {
      {"nothing chosen yet", {}, false},
      {"consent chosen, page gone before the last step", {"set_analytics_consent"}, true},
      {"consent chosen, then the notice",
       {"set_analytics_consent", "request_notification_permission"},
       true},
      {"all three done",
       {"set_analytics_consent", "request_notification_permission", "mark_onboarded"},
       true},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so both the saved files and the in-memory flag are reset, or an
    // earlier answer would carry over.
    std::filesystem::remove_all(data_dir());
    state.onboarding_choice_made.set(false);
    // Held as std::string so that == compares the text, not two pointers.
    for (const std::string call : c.calls) {
      invoke(call, call == "set_analytics_consent" ? R"({"granted":false})" : "{}");
    }
    on_page_replaced(app);
    EXPECT_EQ(invoke("is_onboarded"), c.onboarded_after) << c.name;
    EXPECT_EQ(load_config().onboarded, c.onboarded_after) << c.name;
    if (c.onboarded_after) {
      EXPECT_EQ(load_config().analytics_consent, false) << c.name;
    }
  }
}

// With onboarding already done, a change of consent must not be recorded as an onboarding choice.
TEST_F(PageReplaced, ConsentChangedAfterOnboardingIsNoOnboardingAnswer) {
  write("pelune_config.json", R"({"onboarded":true,"analytics_consent":false})");
  invoke("set_analytics_consent", R"({"granted":true})");
  EXPECT_FALSE(state.onboarding_choice_made.get());
}

}  // namespace
}  // namespace pelune
