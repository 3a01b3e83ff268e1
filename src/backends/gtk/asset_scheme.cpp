#include "backends/gtk/asset_scheme.h"

#include <list>
#include <string>

#include "backends/gtk/asset_input_stream.h"
#include "platform/app_origin.h"

namespace pelune {

namespace {

// The page's thread takes each piece of a response as it comes, so a track read as fast as it
// decodes takes that thread for a run of frames while the practice's first animations play.
// Handed out at this pace, its work spreads over the frames instead; the page and its scripts
// come at full speed.
constexpr std::size_t PACED_ABOVE = 1 << 20;
constexpr std::uint64_t PACE_BYTES_PER_SECOND = 8'000'000;

void finish(WebKitURISchemeRequest* request, int status, const char* reason,
            const std::string& content_type, GInputStream* stream, std::size_t length) {
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The page sees these two as the response's headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_not_found(WebKitURISchemeRequest* request) {
  static constexpr char BODY[] = "Not Found";
  GInputStream* stream = g_memory_input_stream_new_from_data(BODY, sizeof BODY - 1, nullptr);
  finish(request, 404, "Not Found", "text/plain", stream, sizeof BODY - 1);
  g_object_unref(stream);
}

struct Served {
  const AssetTable& assets;
  SchemeRead read;
};

void finish_text(WebKitURISchemeRequest* request, int status, const char* reason,
                 const char* content_type, std::string text) {
  const std::size_t length = text.size();
  GBytes* bytes = g_bytes_new_take(g_strndup(text.data(), length), length);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  finish(request, status, reason, content_type, stream, length);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& served = *static_cast<const Served*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const bool own = uri && is_app_origin(uri);
  const std::string_view where = path ? path : "/";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (own && where.starts_with(READ_PREFIX) && method && std::string_view(method) == "GET") {
    // No script message, so the native side makes no script engine for the answer.
    auto answer = served.read(where.substr(READ_PREFIX.size()));
    if (answer) {
      finish_text(request, 200, "OK", "application/json", std::move(*answer));
    } else {
      finish_text(request, 500, "Internal Server Error", "text/plain", std::move(answer.error()));
    }
    return;
  }
  const Asset* asset = own ? served.assets.find(where) : nullptr;
  if (!asset) {
    finish_not_found(request);
    return;
  }
  // Decoded piece by piece as the view reads, off the main thread (asset_input_stream.h).
  const std::uint64_t pace = asset->size > PACED_ABOVE ? PACE_BYTES_PER_SECOND : 0;
  GInputStream* stream = asset_input_stream_new(served.assets.open(*asset), pace);
  finish(request, 200, "OK", std::string(asset->content_type), stream, asset->size);
  g_object_unref(stream);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets, SchemeRead read) {
  const std::string scheme(APP_SCHEME);
  // WebKit keeps its context to the end of the process without releasing the handler's data:
  // kept here, it stays reachable for as long as a request may come.
  static std::list<Served> served;
  Served& mine = served.emplace_back(Served{assets, std::move(read)});
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, &mine, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure origin (crypto.randomUUID needs one) whose module scripts and fetches load as
  // same-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace pelune
