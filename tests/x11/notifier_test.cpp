// Run by run_with_notification_server.sh on a private session bus; NOTIFY_SERVER says which
// server it has (see the script), NOTIFY_START=hangs that the bus's start of one never ends.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "backends/notify/bus_notifier.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_shell.h"
#include "reminder/reminder.h"
#include "updater/update_check.h"

namespace pelune {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// What the server showed, one record per Notify it answered.
std::vector<nlohmann::json> shown() {
  std::vector<nlohmann::json> out;
  for (const auto& line : lines(env("NOTIFY_LOG"))) out.push_back(nlohmann::json::parse(line));
  return out;
}

// The calls the server (or the service the bus starts) saw, in order.
std::vector<std::string> calls() { return lines(env("NOTIFY_LOG") + ".calls"); }

bool saw_call(std::string_view call) {
  const auto seen = calls();
  return std::find(seen.begin(), seen.end(), call) != seen.end();
}

// Waits for what a test needs to see; the bound only keeps a broken run from hanging.
bool eventually(const std::function<bool()>& done, std::chrono::seconds within = 60s) {
  const auto end = SteadyClock::now() + within;
  while (!done()) {
    if (SteadyClock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool server_answers_at_once() {
  const std::string server = env("NOTIFY_SERVER");
  return !server.empty() && server != "none" && server.find('@') == std::string::npos;
}

bool server_reads_markup() { return env("NOTIFY_SERVER").find("body-markup") != std::string::npos; }

TEST(BusNotifier, ShowsAsPeluneWithTheBodyReadAsPlainText) {
  if (!server_answers_at_once()) GTEST_SKIP() << "needs a server that answers";
  struct Case {
    std::string summary, body, body_as_markup;
  };
  const Case cases[] = {
      {"Pelune", "You're all set. We'll nudge you when you need a break.",
       "You&apos;re all set. We&apos;ll nudge you when you need a break."},
      {"Pelune 0.5.0 is available", "1 < 2 & <b>bold</b>",
       "1 &lt; 2 &amp; &lt;b&gt;bold&lt;/b&gt;"},
      {"Pelune is up to date.", "", ""},
  };
  BusNotifier notifier;
  for (const auto& c : cases) notifier.show(c.summary, c.body);
  ASSERT_TRUE(eventually([&] { return shown().size() >= std::size(cases); }))
      << "shown: " << shown().size();

  const auto records = shown();
  ASSERT_EQ(records.size(), std::size(cases));
  for (const auto& c : cases) {
    const auto record = std::find_if(records.begin(), records.end(),
                                     [&](const auto& r) { return r["summary"] == c.summary; });
    ASSERT_NE(record, records.end()) << c.summary;
    EXPECT_EQ((*record)["body"], server_reads_markup() ? c.body_as_markup : c.body) << c.summary;
    EXPECT_EQ((*record)["app_name"], "Pelune");
    EXPECT_EQ((*record)["app_icon"], "");
    EXPECT_EQ((*record)["replaces_id"], 0);
    EXPECT_EQ((*record)["actions"], nlohmann::json::array());
    EXPECT_EQ((*record)["hints"], nlohmann::json::array({"sender-pid"}));
    EXPECT_EQ((*record)["expire_timeout"], -1);
  }
}

// Without a server, or with one whose start never ends, the notice goes nowhere, quietly.
TEST(BusNotifier, DropsTheNoticeQuietlyWithoutAServer) {
  if (env("NOTIFY_SERVER") != "none") GTEST_SKIP() << "a notification server is running";
  testing::internal::CaptureStderr();
  {
    BusNotifier notifier;
    notifier.show("Pelune", "Time for a short break.");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A server that is slow to answer or never comes up: every caller of the program that shows a
// notice gets its thread back at once, and the notice is dropped rather than shown late.
TEST(BusNotifier, NoCallerWaitsForAServerThatDoesNotAnswer) {
  const bool start_hangs = env("NOTIFY_START") == "hangs";
  const bool slow = env("NOTIFY_SERVER").find('@') != std::string::npos;
  if (!start_hangs && !slow) GTEST_SKIP() << "needs a server that does not answer";

  // Monday 10:00, within the reminder hours; a reminder is due 40 minutes after a break.
  FakeClock clock;
  clock.set_local(LocalTime{2026, 3, 2, 10, 0, 0, 1});
  AppState state{LastSessionTime{clock.mono_now()},
                 SituationalStateHandle{new_situational_state(clock)}};
  state.situational.update([](SituationalState& s) { s.interval_min = 40; });
  BusNotifier notifier;
  FakeShell shell;
  App app{shell, notifier, clock, state};

  struct Caller {
    const char* name;
    std::function<void()> post;
  };
  const Caller callers[] = {
      {"request_notification_permission", [&] { request_notification_permission(notifier); }},
      {"a reminder's notice", [&] { show_reminder_notice(app, "Sixty seconds?"); }},
      // Three overdue stretches, each notice shown on the loop's own thread.
      {"the reminder loop",
       [&] {
         bool latch = false;
         const NoticeStarter inline_notice = [](App a, std::string message) {
           show_reminder_notice(a, std::move(message));
           return true;
         };
         for (int stretch = 0; stretch < 3; ++stretch) {
           state.last_session_time.set(clock.mono_now() - 45min);
           EXPECT_EQ(reminder_cycle(app, state.last_session_time, state.situational,
                                    state.snoozed_until, latch, inline_notice),
                     ReminderCycleResult::Shown);
           state.last_session_time.set(clock.mono_now());
           EXPECT_EQ(reminder_cycle(app, state.last_session_time, state.situational,
                                    state.snoozed_until, latch, inline_notice),
                     ReminderCycleResult::NotDue);
         }
       }},
      {"the update check",
       [&] {
         notify_update_available(app, UpdateOffer{"0.5.0", "Notes"});
       }},
  };
  for (const auto& caller : callers) {
    const auto start = SteadyClock::now();
    caller.post();
    // The server takes 25 s or more to answer, if ever.
    EXPECT_LT(SteadyClock::now() - start, 1s) << caller.name;
  }

  // The notices did reach the bus: the server was asked, or the bus tried to start one.
  ASSERT_TRUE(eventually([&] { return saw_call(start_hangs ? "started" : "GetCapabilities"); }))
      << testing::PrintToString(calls());
  if (start_hangs) return;

  // The slow server answers at last, long after the notifier gave up: nothing is shown then.
  ASSERT_TRUE(eventually(
      [] {
        const auto seen = calls();
        return std::count(seen.begin(), seen.end(), "answered GetCapabilities") ==
               std::count(seen.begin(), seen.end(), "GetCapabilities");
      },
      90s))
      << testing::PrintToString(calls());
  // A call of this process's own through the same connection comes back after anything the
  // notifier could still have sent.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  GVariant* info = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "GetServerInformation", nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
  ASSERT_NE(info, nullptr);
  g_variant_unref(info);
  g_object_unref(bus);
  EXPECT_FALSE(saw_call("Notify")) << testing::PrintToString(calls());
  EXPECT_TRUE(shown().empty());
}

TEST(BusNotifier, EscapesOnlyMarkup) {
  EXPECT_EQ(escape_notification_body("Sixty seconds?"), "Sixty seconds?");
  EXPECT_EQ(escape_notification_body("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  EXPECT_EQ(escape_notification_body("Pelune · Breathe…"), "Pelune · Breathe…");
}

}  // namespace
}  // namespace pelune
