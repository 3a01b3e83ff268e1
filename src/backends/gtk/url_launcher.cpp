#include "backends/gtk/url_launcher.h"

#include <gio/gio.h>

#include <cstring>

#include "backends/gtk/web_process_env.h"

namespace pelune {

std::expected<void, std::string> launch_default_for_uri(const std::string& uri) {
  GAppLaunchContext* context = g_app_launch_context_new();
  // The web processes' allocator setting is not the browser's to inherit.
  const char* tunables = g_getenv("GLIBC_TUNABLES");
  if (tunables && std::strcmp(tunables, WEB_PROCESS_TUNABLES) == 0) {
    g_app_launch_context_unsetenv(context, "GLIBC_TUNABLES");
  }
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  g_object_unref(context);
  if (launched) return {};
  std::string text = error ? error->message : "cannot open " + uri;
  g_clear_error(&error);
  return std::unexpected(text);
}

}  // namespace pelune
