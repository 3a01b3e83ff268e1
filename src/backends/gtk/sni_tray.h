#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "backends/gtk/tray_backend.h"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace pelune {

// The tray icon as a StatusNotifierItem on the session bus, its menu as com.canonical.dbusmenu,
// for hosts with an org.kde.StatusNotifierWatcher. Registered again whenever a watcher appears,
// and under a fresh name when a new host does not read the item.
class SniTray final : public TrayBackend {
 public:
  static constexpr char WATCHER_NAME[] = "org.kde.StatusNotifierWatcher";
  // How long a host that registered has to read the item before it is announced again.
  static constexpr guint HOST_READ_MS = 3000;

  // png: the icon's encoded image, decoded when the icon is created.
  SniTray(std::span<const std::uint8_t> png, GDBusConnection* bus);
  ~SniTray() override;
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  // True when the bus has a watcher that is not GNOME Shell's. GNOME Shell's extension opens the
  // menu on a single click of either button and activates only on a double click, while its
  // XEmbed tray passes the clicks and the icon's place as they are.
  static bool suits(GDBusConnection* bus);

  std::expected<void, std::string> create_tray_icon(const TrayIconSpec& spec,
                                                    TrayEventHandler on_tray_event,
                                                    MenuEventHandler on_menu_event) override;
  // Shown: registered with the watcher.
  void when_shown(std::function<void()> fn) override;

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                        gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* property, GError** error, gpointer self);
  static void on_watcher(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_host_registered(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant*, gpointer self);
  static void on_name(GObject* source, GAsyncResult* result, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
  void announce();
  void take_fresh_name();
  void check_host_later();
  static void on_item(DbusmenuMenuitem* item, guint timestamp, gpointer self);
  void click(MouseButton button, std::int32_t x, std::int32_t y);

  std::span<const std::uint8_t> png_;
  GDBusConnection* bus_;
  std::string id_;
  std::string tooltip_;
  TrayEventHandler on_tray_event_;
  MenuEventHandler on_menu_event_;
  std::function<void()> on_shown_;
  GVariant* pixmaps_ = nullptr;
  guint object_id_ = 0;
  guint watch_id_ = 0;
  guint host_signal_ = 0;
  guint host_check_ = 0;
  bool host_waiting_ = false;  // a host registered; checked once the item is registered
  bool read_ = false;          // a host read the item since
  // The item's well-known name on the bus, empty until asked for; owned once the bus said so.
  std::string name_;
  unsigned name_serial_ = 0;
  bool name_owned_ = false;
  std::vector<std::string> retired_;  // names in use until the fresh one is registered
  GCancellable* cancellable_ = nullptr;
  bool registered_ = false;
  DbusmenuServer* menu_server_ = nullptr;
  DbusmenuMenuitem* menu_root_ = nullptr;
};

}  // namespace pelune
