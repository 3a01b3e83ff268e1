#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/notifier.h"

namespace pelune {

inline constexpr const char* NOTIFY_APP_NAME = "Pelune";

// Notifications through the session's notification server. Without a session bus or a server
// every show is dropped. Safe to call from any thread.
class LibnotifyNotifier final : public Notifier {
 public:
  LibnotifyNotifier();
  void show(const std::string& title, const std::string& body) override;

 private:
  std::mutex mutex_;
};

// Bodies are plain text; for servers that read them as markup, "<" and "&" must be escaped.
std::string escape_notification_body(std::string_view body);

}  // namespace pelune
