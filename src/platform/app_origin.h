#pragma once

#include <string_view>

namespace pelune {

// The page's own origin: the shell serves the asset table under this custom scheme and host.
inline constexpr std::string_view APP_SCHEME = "pelune";
inline constexpr std::string_view APP_ORIGIN = "pelune://localhost";

// True for a page of the app's own origin: "pelune://localhost" followed by nothing, "/", "?" or
// "#". Any other page (remote, file:, another host or port) gets every call refused.
bool is_app_origin(std::string_view page_uri);

}  // namespace pelune
