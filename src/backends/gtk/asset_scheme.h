#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/asset_table.h"

namespace pelune {

// The page's reads of a command without arguments: the answer's JSON, or the error's text.
using SchemeRead = std::function<std::expected<std::string, std::string>(std::string_view name)>;

// Where the page reads a command: pelune://localhost/.read/NAME.
inline constexpr std::string_view READ_PREFIX = "/.read/";

// Serves pelune://localhost/ from the asset table, each entry decoded afresh per request as the
// view reads it, with its content type and length; a path that is no key, or any other host, gets
// 404. A GET of READ_PREFIX + NAME is answered by `read` (200 with JSON, 500 with the error's
// text). The table and `read` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets, SchemeRead read);

}  // namespace pelune
