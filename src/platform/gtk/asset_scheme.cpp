/*
 * Answers the web view's requests for the app's own scheme out of an asset table. Registration
 * gives WebKit the serve callback and a bare pointer to the table; each request then ends in
 * finish, with the decoded file or a 404. The table is neither copied nor freed here, so it must
 * outlive the context's use of the scheme.
 */
#include "platform/gtk/asset_scheme.h"

#include <string>
#include <vector>

#include "app/app_context.h"

namespace pelune {

namespace {

// Borrows bytes: the stream takes its own reference, so the caller still releases its own. The
// stream and response references made here are dropped once the request has been finished with
// them.
void finish(WebKitURISchemeRequest* request, int status, const char* reason,
            const char* content_type, GBytes* bytes) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void finish_not_found(WebKitURISchemeRequest* request) {
  static constexpr char BODY[] = "Not Found";
  // Leaves out the terminating null: the array has 10 bytes, the body 9.
  GBytes* bytes = g_bytes_new_static(BODY, sizeof BODY - 1);
  finish(request, 404, "Not Found", "text/plain", bytes);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing path counts as "/". A null or foreign URI, an unknown path and a failed read all
  // leave decoded without a value and share one 404; the error text is not passed on.
  const Asset* asset = uri && is_app_origin(uri) ? assets.find(path ? path : "/") : nullptr;
  auto decoded = asset ? assets.read(*asset)
                       : std::expected<std::vector<std::uint8_t>, std::string>(
                             std::unexpected(std::string()));
  if (!decoded) {
    finish_not_found(request);
    return;
  }
  // The decoded bytes move into a GBytes that the response stream owns.
  auto* owned = new std::vector<std::uint8_t>(std::move(*decoded));
  // The vector lives on the heap because the stream can be read after serve returns; the last
  // release of the GBytes deletes it.
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
  const std::string content_type(asset->content_type);
  finish(request, 200, "OK", content_type.c_str(), bytes);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets) {
  const std::string scheme(APP_SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         const_cast<AssetTable*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure origin (crypto.randomUUID needs one) whose module scripts and fetches load as
  // same-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace pelune
