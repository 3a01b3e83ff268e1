#pragma once

#include <webkit2/webkit2.h>

#include "platform/asset_table.h"

namespace pelune {

// Serves pelune://localhost/ from the asset table, each entry decoded afresh per request as the
// view reads it, with its content type and length; a path that is no key, or any other host, gets
// 404. The table must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace pelune
