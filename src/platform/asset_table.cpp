/*
 * Serves files by path from a sorted table, decoding their stored bytes piece by piece. A lookup
 * yields a pointer into the table, and opening that entry stacks two readers: an inner one that
 * produces the bytes, either the supplied decoder or a plain copy, and an outer one that counts
 * them against the recorded size. Reading whole goes through the same stack, so both ways enforce
 * the size. Readers refer to the entry and its stored bytes, so these must outlive them.
 */
#include "platform/asset_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pelune {

namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view content_type;
};

constexpr std::array<ExtensionType, 11> CONTENT_TYPES{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".json", "application/json"},
}};

bool key_less(const Asset& a, const Asset& b) { return a.key < b.key; }

// The stored bytes as they are.
class PlainReader final : public AssetReader {
 public:
  explicit PlainReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  // Consumes from the front of the remaining span; once that is empty, each call returns 0, which
  // marks the end.
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    const std::size_t n = std::min(out.size(), rest_.size());
    std::copy_n(rest_.begin(), n, out.begin());
    rest_ = rest_.subspan(n);
    return n;
  }

 private:
  std::span<const std::uint8_t> rest_;
};

// Holds a decoder to the size recorded in the table.
class SizeCheckedReader final : public AssetReader {
 public:
  SizeCheckedReader(const Asset& asset, std::unique_ptr<AssetReader> inner)
      : asset_(asset), inner_(std::move(inner)) {}

  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    // Returns before the end check below, because a 0 for an empty buffer says nothing about the
    // stream being finished.
    if (out.empty()) return 0;
    // One byte more than the rest may hold shows a stream that runs past the size.
    const std::size_t want = std::min(out.size(), asset_.size - served_ + 1);
    auto n = inner_->read(out.first(want));
    if (!n) return n;
    served_ += *n;
    const std::string expected = " bytes, expected " + std::to_string(asset_.size);
    if (served_ > asset_.size)
      return std::unexpected("asset " + std::string(asset_.key) + " decodes past " +
                             std::to_string(asset_.size) + expected);
    // Only a 0 from the inner reader means the end; a short read is normal and just adds to the
    // count.
    if (*n == 0 && served_ < asset_.size)
      return std::unexpected("asset " + std::string(asset_.key) + " decoded to " +
                             std::to_string(served_) + expected);
    return n;
  }

 private:
  // A reference, not a copy: the entry must stay alive while the reader is used.
  const Asset& asset_;
  std::unique_ptr<AssetReader> inner_;
  std::size_t served_ = 0;
};

}  // namespace

std::string_view content_type_for(std::string_view key) {
  auto slash = key.rfind('/');
  auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  // Searched in the last path segment only, so a dot in a folder name does not count.
  // "/js/app.min.js" gives ".js"; the match is case-sensitive, so ".PNG" falls through to the
  // default.
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    auto extension = name.substr(dot);
    for (const auto& entry : CONTENT_TYPES)
      if (entry.extension == extension) return entry.content_type;
  }
  return "application/octet-stream";
}

AssetTable::AssetTable(std::vector<Asset> entries, AssetReaderOpener open)
    : entries_(std::move(entries)), open_(open) {
  // The binary search in find depends on this order.
  std::sort(entries_.begin(), entries_.end(), key_less);
}

const Asset* AssetTable::find(std::string_view path) const {
  if (path.empty() || path == "/") path = INDEX_KEY;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const Asset& a, std::string_view key) { return a.key < key; });
  // lower_bound gives the first key not less than the path, which may be a different, larger one.
  if (it == entries_.end() || it->key != path) return nullptr;
  return &*it;
}

std::unique_ptr<AssetReader> AssetTable::open(const Asset& asset) const {
  std::unique_ptr<AssetReader> inner =
      open_ ? open_(asset) : std::make_unique<PlainReader>(asset.stored);
  return std::make_unique<SizeCheckedReader>(asset, std::move(inner));
}

std::expected<std::vector<std::uint8_t>, std::string> AssetTable::read(const Asset& asset) const {
  // For size 3, a read fills 3 bytes, the buffer grows to 4, and the next read returns 0 to end
  // the loop. The buffer passed is never empty, even for size 0, so a 0 does mean the end.
  std::vector<std::uint8_t> bytes(asset.size);
  auto reader = open(asset);
  std::size_t filled = 0;
  for (;;) {
    // The last read has room for one byte more, so a stream longer than the size is caught.
    if (filled == bytes.size()) bytes.resize(bytes.size() + 1);
    auto n = reader->read(std::span(bytes).subspan(filled));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    filled += *n;
  }
  // Drops the spare byte added for the final read.
  bytes.resize(filled);
  return bytes;
}

}  // namespace pelune
