#include "backends/notify/libnotify_notifier.h"

#include <libnotify/notify.h>

namespace pelune {
namespace {

std::once_flag g_notify_init;

constexpr const char* SERVER_NAME = "org.freedesktop.Notifications";

bool bus_says(GDBusConnection* bus, const char* method, GVariant* args, const char* type,
              GVariant** answer) {
  GError* error = nullptr;
  *answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(type),
                                        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  g_clear_error(&error);
  return *answer != nullptr;
}

// Whether a notification server runs or can be started. Without one the notice is dropped
// here: libnotify would warn about it on standard error.
bool server_present() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  g_clear_error(&error);
  if (!bus) return false;
  bool present = false;
  GVariant* answer = nullptr;
  if (bus_says(bus, "NameHasOwner", g_variant_new("(s)", SERVER_NAME), "(b)", &answer)) {
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    present = owned != FALSE;
    g_variant_unref(answer);
  }
  if (!present && bus_says(bus, "ListActivatableNames", nullptr, "(as)", &answer)) {
    GVariantIter* names = nullptr;
    g_variant_get(answer, "(as)", &names);
    for (const gchar* name = nullptr; !present && g_variant_iter_next(names, "&s", &name);) {
      present = g_strcmp0(name, SERVER_NAME) == 0;
    }
    g_variant_iter_free(names);
    g_variant_unref(answer);
  }
  g_object_unref(bus);
  return present;
}

// Asked for every notice: notices are rare and the server may have been replaced meanwhile.
bool server_reads_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* c = caps; c; c = c->next) {
    if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
  }
  g_list_free_full(caps, g_free);
  return markup;
}

}  // namespace

std::string escape_notification_body(std::string_view body) {
  gchar* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

LibnotifyNotifier::LibnotifyNotifier() {
  std::call_once(g_notify_init, [] { notify_init(NOTIFY_APP_NAME); });
}

void LibnotifyNotifier::show(const std::string& title, const std::string& body) {
  std::lock_guard lock(mutex_);
  if (!server_present()) return;
  const std::string text = server_reads_markup() ? escape_notification_body(body) : body;
  NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), nullptr);
  if (!n) return;
  // A failure to show is dropped: no bus, no server, or the server refused.
  GError* error = nullptr;
  notify_notification_show(n, &error);
  if (error) g_error_free(error);
  g_object_unref(n);
}

}  // namespace pelune
