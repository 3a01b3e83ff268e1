#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/activity_probe.h"

namespace pelune {

// Text from bytes that may not be UTF-8: each ill-formed sequence becomes U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The application name of an executable path: its last component, "/" and "\" both separating
// components; a path without a file name gives the whole decoded text.
std::string app_name_from_image_path(std::string_view path);

// The name the samplers count switches by. An executable path gives its file name; an app_id is
// already the application's own name (by convention its desktop file's), so it stays whole, even
// with a slash in it. An empty app_id names nothing: the window did not say.
std::optional<std::string> app_name_of(const ForegroundApp& app);

}  // namespace pelune
