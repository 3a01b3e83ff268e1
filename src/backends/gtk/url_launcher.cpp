/*
 * Opens a URI through GIO and turns a failure into GIO's error text, or a fallback that names the
 * URI.
 */
#include "backends/gtk/url_launcher.h"

#include <gio/gio.h>

namespace pelune {

std::expected<void, std::string> launch_default_for_uri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string text = error ? error->message : "cannot open " + uri;
  g_clear_error(&error);
  return std::unexpected(text);
}

}  // namespace pelune
