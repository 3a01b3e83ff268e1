#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shortcut.h"

// GIO's type, declared so that callers need no toolkit header.
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace pelune {

// The global shortcut service of Wayland desktops: the desktop portal's GlobalShortcuts
// interface on the session bus. Registering opens one portal session and binds the combination
// as the preferred trigger of a shortcut of that session; the desktop may let the user pick
// another key. It lives as long as the process. Activated and Deactivated signals arrive on the
// main context of the thread that made the service, as Pressed and Released of the combination. A
// desktop without the portal, or a portal that refuses, is reported through the late failure
// handler.
class PortalGlobalShortcuts final : public GlobalShortcuts {
 public:
  PortalGlobalShortcuts();
  ~PortalGlobalShortcuts() override;
  PortalGlobalShortcuts(const PortalGlobalShortcuts&) = delete;
  PortalGlobalShortcuts& operator=(const PortalGlobalShortcuts&) = delete;

  void set_handler(ShortcutHandler handler) override { handler_ = std::move(handler); }
  void set_late_failure_handler(std::function<void(const std::string&)> handler) override {
    report_ = std::move(handler);
  }
  // Fails at once only without a session bus; the portal's answer comes later.
  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;

  // The portal's name of a combination, e.g. "CTRL+ALT+SHIFT+n".
  static std::string trigger_text(const Shortcut& shortcut);

 private:
  void fail(const std::string& reason);
  void create_session(const Shortcut& shortcut);
  void bind(const Shortcut& shortcut);
  void on_signal(const char* signal, const char* session, const char* shortcut_id);
  // Sends a portal request (a method whose answer comes as the Response signal of a request
  // object) and runs `done` with the response code and the results (a{sv}), or with code 2 and
  // no results when the call itself fails.
  struct Pending;
  using Done = std::function<void(unsigned, GVariant*, const std::string&)>;
  void request(const char* method, const std::string& token, GVariant* parameters, Done done);
  std::string next_token();

  GDBusConnection* bus_ = nullptr;
  ShortcutHandler handler_;
  std::function<void(const std::string&)> report_;
  std::vector<Shortcut> bound_;
  // Every call made, answered or not; the service lives as long as the process.
  std::vector<std::unique_ptr<Pending>> pending_;
  unsigned activated_ = 0;
  unsigned deactivated_ = 0;
  std::string session_;
  unsigned next_token_ = 0;
};

}  // namespace pelune
