#include "assets/embedded_asset_table.h"

#include <cstring>

namespace pelune {

namespace {

// One row of the index that embed_assets.sh writes into embedded_assets.S.
struct EmbeddedEntry {
  const char* key;
  const std::uint8_t* data;
  std::uint64_t stored_size;
  std::uint64_t size;
};

}  // namespace

extern "C" {
extern const EmbeddedEntry pelune_asset_index[];
extern const std::uint64_t pelune_asset_count;
extern const std::uint8_t pelune_tray_icon_png[];
extern const std::uint64_t pelune_tray_icon_png_size;
extern const std::uint8_t pelune_window_icon_png[];
extern const std::uint64_t pelune_window_icon_png_size;
}

const AssetTable& embedded_asset_table() {
  static const AssetTable table = [] {
    std::vector<Asset> entries;
    entries.reserve(pelune_asset_count);
    for (std::uint64_t i = 0; i < pelune_asset_count; ++i) {
      const EmbeddedEntry& e = pelune_asset_index[i];
      std::string_view key(e.key, std::strlen(e.key));
      entries.push_back(Asset{key, content_type_for(key), {e.data, e.stored_size}, e.size});
    }
    return AssetTable(std::move(entries), open_brotli_reader);
  }();
  return table;
}

std::span<const std::uint8_t> embedded_tray_icon_png() {
  return {pelune_tray_icon_png, pelune_tray_icon_png_size};
}

std::span<const std::uint8_t> embedded_window_icon_png() {
  return {pelune_window_icon_png, pelune_window_icon_png_size};
}

}  // namespace pelune
