#pragma once

#include <string>
#include <string_view>

namespace pelune {

// Text from bytes that may not be UTF-8: each ill-formed sequence becomes U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The application name of an executable path: its last component, "/" and "\" both separating
// components; a path without a file name gives the whole decoded text.
std::string app_name_from_image_path(std::string_view path);

}  // namespace pelune
