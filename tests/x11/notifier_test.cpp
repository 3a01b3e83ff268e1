#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "backends/notify/libnotify_notifier.h"

namespace pelune {
namespace {

std::vector<nlohmann::json> recorded() {
  std::vector<nlohmann::json> out;
  std::ifstream in(std::getenv("NOTIFY_LOG"));
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

bool server_reads_markup() {
  const char* caps = std::getenv("NOTIFY_CAPS");
  return caps && std::string_view(caps).find("body-markup") != std::string_view::npos;
}

TEST(LibnotifyNotifier, ShowsAsPeluneWithTheBodyReadAsPlainText) {
  ASSERT_NE(std::getenv("NOTIFY_LOG"), nullptr);
  LibnotifyNotifier notifier;
  notifier.show("Pelune", "You're all set. We'll nudge you when you need a break.");
  notifier.show("Pelune", "1 < 2 & <b>bold</b>");

  const auto shown = recorded();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["app_name"], "Pelune");
  EXPECT_EQ(shown[0]["summary"], "Pelune");
  if (server_reads_markup()) {
    EXPECT_EQ(shown[0]["body"], "You&apos;re all set. We&apos;ll nudge you when you need a break.");
    EXPECT_EQ(shown[1]["body"], "1 &lt; 2 &amp; &lt;b&gt;bold&lt;/b&gt;");
  } else {
    EXPECT_EQ(shown[0]["body"], "You're all set. We'll nudge you when you need a break.");
    EXPECT_EQ(shown[1]["body"], "1 < 2 & <b>bold</b>");
  }
}

// Run on a session bus without a notification server: the notice goes nowhere, quietly.
TEST(LibnotifyNotifier, DropsTheNoticeQuietlyWithoutAServer) {
  if (std::getenv("NOTIFY_LOG")) GTEST_SKIP() << "a notification server is running";
  LibnotifyNotifier notifier;
  testing::internal::CaptureStderr();
  notifier.show("Pelune", "Time for a short break.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LibnotifyNotifier, EscapesOnlyMarkup) {
  EXPECT_EQ(escape_notification_body("Sixty seconds?"), "Sixty seconds?");
  EXPECT_EQ(escape_notification_body("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  EXPECT_EQ(escape_notification_body("Pelune · Breathe…"), "Pelune · Breathe…");
}

}  // namespace
}  // namespace pelune
