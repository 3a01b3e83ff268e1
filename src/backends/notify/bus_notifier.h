#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/notifier.h"

namespace pelune {

inline constexpr const char* NOTIFY_APP_NAME = "Pelune";

// How long one notice may wait for the notification server, its start on demand included, before
// it is dropped. A server that answers is far quicker; one that hangs must not hold notices up.
inline constexpr std::chrono::milliseconds NOTICE_TIME_LIMIT{5000};

struct BusNotifierWorker;

// Notifications through the session's notification server (org.freedesktop.Notifications).
// show() only hands the notice to a thread of the notifier's own, whose calls to the server never
// block it either, and returns at once: a server that is slow, hangs on start or is absent holds
// up neither the caller nor later notices. A notice the server does not take in time is dropped,
// as is every notice without a session bus or a server. Safe to call from any thread.
class BusNotifier final : public Notifier {
 public:
  explicit BusNotifier(std::chrono::milliseconds time_limit = NOTICE_TIME_LIMIT);
  // Ends the notices still waiting and joins the thread.
  ~BusNotifier() override;
  BusNotifier(const BusNotifier&) = delete;
  BusNotifier& operator=(const BusNotifier&) = delete;

  void show(const std::string& title, const std::string& body) override;

 private:
  std::unique_ptr<BusNotifierWorker> worker_;
};

// Bodies are plain text; for servers that read them as markup, "<" and "&" must be escaped.
std::string escape_notification_body(std::string_view body);

}  // namespace pelune
