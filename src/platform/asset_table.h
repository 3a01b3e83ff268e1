#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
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

// An entry's served bytes, a piece at a time: a large file is never decoded whole, and each piece
// costs little wherever it is read.
class AssetReader {
 public:
  virtual ~AssetReader() = default;
  // Fills `out` from the front with the next bytes and says how many; 0 only at the end. An error
  // text when the stored bytes do not decode.
  virtual std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) = 0;
};

// Opens a reader that turns an asset's stored bytes into the bytes served to the web view.
using AssetReaderOpener = std::unique_ptr<AssetReader> (*)(const Asset&);

// The read-only table the shell serves the page from. It does not own the bytes it points to:
// they live as long as the program (embedded) or as long as the test fixture.
class AssetTable {
 public:
  // open == nullptr: the bytes are stored as served.
  explicit AssetTable(std::vector<Asset> entries, AssetReaderOpener open = nullptr);

  // The entry for a request path: "" and "/" give "/index.html"; any other path must be a key
  // exactly. nullptr when it is none (the shell answers 404).
  const Asset* find(std::string_view path) const;

  // A reader of an entry of this table. It reports an error when the stored bytes do not decode
  // to exactly the recorded size (too many as soon as they pass it, too few at the end).
  std::unique_ptr<AssetReader> open(const Asset& asset) const;

  // The served bytes of an entry, read whole.
  std::expected<std::vector<std::uint8_t>, std::string> read(const Asset& asset) const;

  std::span<const Asset> entries() const { return entries_; }

 private:
  std::vector<Asset> entries_;  // sorted by key
  AssetReaderOpener open_;
};

inline constexpr std::string_view INDEX_KEY = "/index.html";

// Content type for a key, by its file extension: HTML, JavaScript (the page loads the bundle as
// a module, which needs a script type), CSS, fonts, audio and images; anything else is
// "application/octet-stream".
std::string_view content_type_for(std::string_view key);

}  // namespace pelune
