#include "backends/notify/libnotify_notifier.h"

#include <libnotify/notify.h>

namespace pelune {
namespace {

std::once_flag g_notify_init;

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
