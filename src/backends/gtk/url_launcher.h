#pragma once

#include <expected>
#include <string>

namespace pelune {

// Opens uri with the desktop's default handler for its scheme.
std::expected<void, std::string> launch_default_for_uri(const std::string& uri);

}  // namespace pelune
