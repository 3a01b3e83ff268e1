#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelune {

// The scheme and host of the page's own origin.
inline constexpr std::string_view ASSET_SCHEME = "pelune";
inline constexpr std::string_view ASSET_HOST = "localhost";
inline constexpr std::string_view PAGE_URL = "pelune://localhost/";

// One file as the web view receives it: the decompressed bytes and their content type.
struct ServedAsset {
  std::string content_type;
  std::string bytes;
};

// A path (beginning with "/") in, the file or nothing out.
using AssetLookup = std::function<std::optional<ServedAsset>(std::string_view path)>;

// True when uri lies in the page's own origin (pelune://localhost, no port, no credentials).
bool is_page_origin(std::string_view uri);

// Serves every pelune://localhost/ request from lookup; a path that is no key, or any other host,
// gets 404. The context keeps the handler until it is finalised.
void register_asset_scheme(WebKitWebContext* context, AssetLookup lookup);

}  // namespace pelune
