#include "platform/gtk/asset_scheme.h"

#include <memory>

namespace pelune {

namespace {

std::string path_of(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  return path && *path ? path : "/";
}

void finish_not_found(WebKitURISchemeRequest* request) {
  static constexpr char BODY[] = "Not Found";
  GInputStream* stream = g_memory_input_stream_new_from_data(BODY, sizeof BODY - 1, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, sizeof BODY - 1);
  webkit_uri_scheme_response_set_status(response, 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& lookup = *static_cast<AssetLookup*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_page_origin(uri)) {
    finish_not_found(request);
    return;
  }
  std::optional<ServedAsset> asset = lookup(path_of(request));
  if (!asset) {
    finish_not_found(request);
    return;
  }
  // The bytes move into a GBytes that the stream owns.
  auto* owned = new std::string(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); },
                                             owned);
  const gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

bool is_page_origin(std::string_view uri) {
  constexpr std::string_view prefix = "pelune://localhost";
  if (!uri.starts_with(prefix)) return false;
  const std::string_view rest = uri.substr(prefix.size());
  // "pelune://localhost.evil/" or "pelune://localhost:1/" are other origins.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

void register_asset_scheme(WebKitWebContext* context, AssetLookup lookup) {
  auto* owned = new AssetLookup(std::move(lookup));
  webkit_web_context_register_uri_scheme(
      context, std::string(ASSET_SCHEME).c_str(), serve, owned,
      [](gpointer p) { delete static_cast<AssetLookup*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure origin (crypto.randomUUID needs one) whose module scripts and fetches load as
  // same-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, "pelune");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "pelune");
}

}  // namespace pelune
