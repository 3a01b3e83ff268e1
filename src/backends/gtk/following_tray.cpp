/*
 * Shows one tray icon through whichever of two backends the session can host, and moves from
 * XEmbed to StatusNotifierItem at most once. Creation stores the spec and handlers, since the same
 * helper builds the first icon and, from the bus name watch, its replacement. The watch runs only
 * while no StatusNotifierItem has been made.
 */
#include "backends/gtk/following_tray.h"

#include <cstdio>

#include "backends/gtk/gtk_tray.h"
#include "backends/gtk/sni_tray.h"

namespace pelune {

// The span only views the image, which a later switch reads again, so its bytes must outlive this
// object. The bus gets its own reference, so the caller may drop theirs.
FollowingTray::FollowingTray(std::span<const std::uint8_t> png, GDBusConnection* bus, bool xembed)
    : png_(png), bus_(bus ? G_DBUS_CONNECTION(g_object_ref(bus)) : nullptr), xembed_(xembed) {}

// The watch holds a bare `this`, so it ends before the members go.
FollowingTray::~FollowingTray() {
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  current_.reset();
  if (bus_) g_object_unref(bus_);
}

std::expected<std::unique_ptr<TrayBackend>, std::string> FollowingTray::make(bool status_notifier) {
  std::unique_ptr<TrayBackend> tray;
  if (status_notifier) {
    tray = std::make_unique<SniTray>(png_, bus_);
  } else {
    tray = std::make_unique<GtkTray>(png_);
  }
  if (auto created = tray->create_tray_icon(spec_, on_tray_event_, on_menu_event_); !created) {
    return std::unexpected(created.error());
  }
  if (on_shown_) tray->when_shown(on_shown_);
  return tray;
}

std::expected<void, std::string> FollowingTray::create_tray_icon(const TrayIconSpec& spec,
                                                                 TrayEventHandler on_tray_event,
                                                                 MenuEventHandler on_menu_event) {
  if (current_) return std::unexpected(std::string("the tray icon exists already"));
  spec_ = spec;
  on_tray_event_ = std::move(on_tray_event);
  on_menu_event_ = std::move(on_menu_event);
  const bool status_notifier = SniTray::suits(bus_);
  // An error only if no icon could ever come: with a bus but neither host nor XEmbed, this
  // succeeds with `current_` null and waits.
  if (!status_notifier && !xembed_ && !bus_) {
    return std::unexpected(std::string("no session bus for a StatusNotifierItem, and no XEmbed"));
  }
  if (status_notifier || xembed_) {
    auto tray = make(status_notifier);
    if (!tray) return std::unexpected(tray.error());
    current_ = std::move(*tray);
  }
  if (bus_ && !status_notifier) {
    watch_id_ =
        g_bus_watch_name_on_connection(bus_, SniTray::WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher, nullptr, this, nullptr);
  }
  return {};
}

void FollowingTray::when_shown(std::function<void()> fn) {
  on_shown_ = std::move(fn);
  // Before any icon exists the callback is just kept; `make` passes it on.
  if (current_) current_->when_shown(on_shown_);
}

void FollowingTray::on_watcher(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  auto* tray = static_cast<FollowingTray*>(self);
  // GNOME Shell's watcher is not one to move to (SniTray::suits says why).
  if (!SniTray::suits(tray->bus_)) return;
  // Built beside the old icon, so a failure leaves that icon and the watch in place for a later
  // watcher.
  auto next = tray->make(true);
  if (!next) {
    std::fprintf(stderr, "tray icon: no StatusNotifierItem: %s\n", next.error().c_str());
    return;
  }
  // The XEmbed icon goes with its tray object; from here the item follows the watchers itself.
  g_bus_unwatch_name(tray->watch_id_);
  // Zero keeps the destructor from unwatching twice.
  tray->watch_id_ = 0;
  tray->current_ = std::move(*next);
}

}  // namespace pelune
