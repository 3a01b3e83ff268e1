#pragma once

// Link target: pelune_assets (the web UI's built files, Brotli-compressed at build time and
// embedded in the executable).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace pelune {

// The 31 files of the web UI. read() decompresses an entry whole; each request decodes afresh,
// so nothing decoded is kept in memory.
const AssetTable& embedded_asset_table();

// The tray icon: a 32 × 32 RGBA PNG (a filled blue-grey disc inside a thin circular outline).
std::span<const std::uint8_t> embedded_tray_icon_png();

// The application icon at 32 × 32 (RGBA PNG), the default icon of windows that set none.
std::span<const std::uint8_t> embedded_window_icon_png();

// The embedded table's decoder: Brotli-decompresses an entry's stored bytes whole.
std::expected<std::vector<std::uint8_t>, std::string> brotli_decode(const Asset& asset);

}  // namespace pelune
