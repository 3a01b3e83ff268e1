#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelune {

// One file of the web UI: its key (absolute path inside the page's origin, e.g. "/index.html"),
// its content type and its bytes as the table stores them (Brotli for the embedded table).
struct Asset {
  std::string_view key;
  std::string_view content_type;
  std::span<const std::uint8_t> stored;
  std::size_t size = 0;  // length of the served (decoded) bytes
};

// Turns an asset's stored bytes into the bytes served to the web view.
using AssetDecoder = std::expected<std::vector<std::uint8_t>, std::string> (*)(const Asset&);

// The read-only table the shell serves the page from. It does not own the bytes it points to:
// they live as long as the program (embedded) or as long as the test fixture.
class AssetTable {
 public:
  // decode == nullptr: the bytes are stored as served.
  explicit AssetTable(std::vector<Asset> entries, AssetDecoder decode = nullptr);

  // The entry for a request path: "" and "/" give "/index.html"; any other path must be a key
  // exactly. nullptr when it is none (the shell answers 404).
  const Asset* find(std::string_view path) const;

  // The served bytes of an entry of this table, decoded whole; an error text when the stored
  // bytes do not decode to the recorded size.
  std::expected<std::vector<std::uint8_t>, std::string> read(const Asset& asset) const;

  std::span<const Asset> entries() const { return entries_; }

 private:
  std::vector<Asset> entries_;  // sorted by key
  AssetDecoder decode_;
};

inline constexpr std::string_view INDEX_KEY = "/index.html";

// Content type for a key, by its file extension: HTML, JavaScript (the page loads the bundle as
// a module, which needs a script type), CSS, fonts, audio and images; anything else is
// "application/octet-stream".
std::string_view content_type_for(std::string_view key);

}  // namespace pelune
