/*
 * Finds web UI files by key and yields their served bytes. The constructor sorts the entries once,
 * find binary-searches that order, and read copies an entry's stored bytes or decodes them and
 * checks the length. content_type_for works on the key alone.
 */
#include "assets/asset_table.h"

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

}  // namespace

std::string_view content_type_for(std::string_view key) {
  // Only the last path segment counts: "/v1.2/app" has no extension, and "/a/app.min.js" gives
  // ".js". The match is case-sensitive, so ".PNG" gets the fallback type.
  auto slash = key.rfind('/');
  auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    auto extension = name.substr(dot);
    for (const auto& entry : CONTENT_TYPES)
      if (entry.extension == extension) return entry.content_type;
  }
  return "application/octet-stream";
}

AssetTable::AssetTable(std::vector<Asset> entries, AssetDecoder decode)
    : entries_(std::move(entries)), decode_(decode) {
  std::sort(entries_.begin(), entries_.end(), key_less);
}

const Asset* AssetTable::find(std::string_view path) const {
  if (path.empty() || path == "/") path = INDEX_KEY;
  auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                             [](const Asset& a, std::string_view key) { return a.key < key; });
  // lower_bound gives the first key not less than path, which may be a later one: a missing
  // "/a.js" can land on "/b.js".
  if (it == entries_.end() || it->key != path) return nullptr;
  return &*it;
}

std::expected<std::vector<std::uint8_t>, std::string> AssetTable::read(const Asset& asset) const {
  if (decode_ == nullptr)
    return std::vector<std::uint8_t>(asset.stored.begin(), asset.stored.end());
  auto bytes = decode_(asset);
  // A decoder's own error passes through unchanged; only a successful result is measured.
  if (bytes && bytes->size() != asset.size)
    return std::unexpected("asset " + std::string(asset.key) + " decoded to " +
                           std::to_string(bytes->size()) + " bytes, expected " +
                           std::to_string(asset.size));
  return bytes;
}

}  // namespace pelune
