#include "assets/embedded_asset_table.h"

#include <sys/mman.h>
#include <unistd.h>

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

// The stored bytes are the executable's own read-only pages. Once an entry has been read to its
// end (on the reading thread), or its reader is let go before that (a cancelled load), they are
// handed back, so a served track does not stay in memory as long as the program runs; a later
// read brings them in again from the file.
class PagedOutReader final : public AssetReader {
 public:
  explicit PagedOutReader(const Asset& asset)
      : stored_(asset.stored), inner_(open_brotli_reader(asset)) {}
  ~PagedOutReader() override {
    if (!paged_out_) page_out(stored_);
  }
  PagedOutReader(const PagedOutReader&) = delete;
  PagedOutReader& operator=(const PagedOutReader&) = delete;

  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    auto n = inner_->read(out);
    if (n && *n == 0 && !out.empty() && !paged_out_) {
      paged_out_ = true;
      page_out(stored_);
    }
    return n;
  }

 private:
  static void page_out(std::span<const std::uint8_t> bytes) {
    // Whole pages only: the neighbours' bytes share the pages at the two ends.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(bytes.data()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size()) / page * page;
    // The pages are read-only copies of the file, so dropping them loses nothing: a later read
    // faults them in from the file again. PAGEOUT would leave pages the kernel counts as dirty
    // (seen on a VM's kernel: the whole 20 MB of a served track) where they are.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }

  std::span<const std::uint8_t> stored_;
  std::unique_ptr<AssetReader> inner_;
  bool paged_out_ = false;
};

std::unique_ptr<AssetReader> open_paged_out_reader(const Asset& asset) {
  return std::make_unique<PagedOutReader>(asset);
}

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
    return AssetTable(std::move(entries), open_paged_out_reader);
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
