#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "backends/gtk/tray_backend.h"

namespace pelune {

// The tray icon for a session whose StatusNotifierItem host may start after the program (a bar
// that comes up late at login): the XEmbed icon until a watcher that suits appears, from then on
// the StatusNotifierItem, which registers again with every later watcher. On GTK's Wayland back
// end there is no XEmbed: no icon until a watcher comes.
class FollowingTray final : public TrayBackend {
 public:
  // png: the icon's encoded image. bus: the session bus, or null where there is none. xembed:
  // whether the display can embed an XEmbed icon (X11).
  FollowingTray(std::span<const std::uint8_t> png, GDBusConnection* bus, bool xembed);
  ~FollowingTray() override;
  FollowingTray(const FollowingTray&) = delete;
  FollowingTray& operator=(const FollowingTray&) = delete;

  std::expected<void, std::string> create_tray_icon(const TrayIconSpec& spec,
                                                    TrayEventHandler on_tray_event,
                                                    MenuEventHandler on_menu_event) override;
  void when_shown(std::function<void()> fn) override;

 private:
  static void on_watcher(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  std::expected<std::unique_ptr<TrayBackend>, std::string> make(bool status_notifier);

  std::span<const std::uint8_t> png_;
  GDBusConnection* bus_;
  bool xembed_;
  TrayIconSpec spec_;
  TrayEventHandler on_tray_event_;
  MenuEventHandler on_menu_event_;
  std::function<void()> on_shown_;
  std::unique_ptr<TrayBackend> current_;
  guint watch_id_ = 0;
};

}  // namespace pelune
