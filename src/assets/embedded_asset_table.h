#pragma once

// Link target: pelune_assets (the web UI's built files, Brotli-compressed at build time and
// embedded in the executable).

#include <cstddef>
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

// The decoder's allocator. Its ring buffer is as large as the file (16 MiB for the WAV track);
// from malloc it would stay in the arena of each worker thread that served a track, long after
// the read. Blocks of DECODER_MAPPING_MIN bytes or more get a mapping of their own, which goes
// back to the system when they are freed.
inline constexpr std::size_t DECODER_MAPPING_MIN = 256 * 1024;
void* decoder_alloc(void* opaque, std::size_t size);
void decoder_free(void* opaque, void* address);

}  // namespace pelune
