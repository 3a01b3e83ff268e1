#pragma once

// Link target: pelune_assets (the web UI's built files, Brotli-compressed at build time and
// embedded in the executable).

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/asset_table.h"

namespace pelune {

// The 31 files of the web UI. Each reader decompresses its entry afresh as it is read, so nothing
// decoded is kept in memory.
const AssetTable& embedded_asset_table();

// The tray icon: a 32 × 32 RGBA PNG (a filled blue-grey disc inside a thin circular outline).
std::span<const std::uint8_t> embedded_tray_icon_png();

// The application icon at 32 × 32 (RGBA PNG), the default icon of windows that set none.
std::span<const std::uint8_t> embedded_window_icon_png();

// The embedded table's reader: Brotli-decompresses an entry's stored bytes as they are read.
std::unique_ptr<AssetReader> open_brotli_reader(const Asset& asset);

}  // namespace pelune
