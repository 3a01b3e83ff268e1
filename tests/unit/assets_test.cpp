/*
 * Checks the table that maps page paths to stored assets, from lookup through to decoding. The
 * first tests use a small hand-made table and fake readers that give too many bytes, too few or an
 * error, to see how reading holds the result to the recorded size. When the embedded assets are
 * built in, further tests go over the real table, compare the Brotli reader with a one-shot
 * decode, feed it damaged streams, and check that large decoder blocks leave the address space
 * once freed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "platform/asset_table.h"

#ifdef PELUNE_HAVE_EMBEDDED_ASSETS
#include <brotli/decode.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "assets/embedded_asset_table.h"
#endif

namespace pelune {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

constexpr std::string_view PAGE = "<!doctype html><div id=\"root\"></div>";
constexpr std::string_view SCRIPT = "console.log(1)";

// The asset views the text without copying it, so the text must outlive it. The recorded size is
// the text's own length, which a fake reader that adds or drops bytes will then miss by a known
// amount.
Asset asset(std::string_view key, std::string_view data) {
  return Asset{key, content_type_for(key), bytes_of(data), data.size()};
}

AssetTable small_table(AssetReaderOpener open = nullptr) {
  // Out of order on purpose: lookup must not depend on the order entries are given in.
  return AssetTable({asset("/audio/forest.wav", "RIFF"), asset("/assets/index-Ab12.js", SCRIPT),
                     asset("/index.html", PAGE), asset("/assets/index-Cd34.css", "body{}")},
                    open);
}

TEST(AssetContentType, ByExtension) {
  struct Case {
    std::string_view key, type;
  };
  // The type comes from the ending after the last dot of the file name, compared with its case; no
  // ending or an unknown one, here .JS, gives application/octet-stream.
  for (auto [key, type] : std::initializer_list<Case>{
           {"/index.html", "text/html"},
           {"/assets/index-Ab12.js", "text/javascript"},
           {"/assets/index-Cd34.css", "text/css"},
           {"/assets/poppins-latin-300-normal-x1.woff2", "font/woff2"},
           {"/assets/poppins-latin-300-normal-x1.woff", "font/woff"},
           {"/audio/serene.mp3", "audio/mpeg"},
           {"/audio/forest.wav", "audio/wav"},
           {"/icons/pelune-logo.png", "image/png"},
           {"/assets/LICENSE", "application/octet-stream"},
           {"/assets.js/readme", "application/octet-stream"},  // a dot in a folder name
           {"/assets/file.JS", "application/octet-stream"},
       })
    EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(AssetTableFind, RootAndIndexGiveThePageOtherPathsMustBeKeys) {
  const AssetTable table = small_table();
  struct Case {
    std::string_view path;
    const char* key;  // nullptr: not found
  };
  // The empty path and the single slash stand for the page; everything else is compared exactly,
  // with no case folding, no added or dropped slash and no prefix match, so a .js.map path does
  // not find its .js entry.
  for (auto [path, key] : std::initializer_list<Case>{
           {"/", "/index.html"},
           {"", "/index.html"},
           {"/index.html", "/index.html"},
           {"/assets/index-Ab12.js", "/assets/index-Ab12.js"},
           {"/audio/forest.wav", "/audio/forest.wav"},
           {"/missing.js", nullptr},
           {"index.html", nullptr},
           {"/INDEX.HTML", nullptr},
           {"/index.html/", nullptr},
           {"//index.html", nullptr},
           {"/assets/", nullptr},
           {"/assets/index-Ab12.js.map", nullptr},
       }) {
    const Asset* found = table.find(path);
    if (key == nullptr) {
      EXPECT_EQ(found, nullptr) << path;
    } else {
      ASSERT_NE(found, nullptr) << path;
      EXPECT_EQ(found->key, key) << path;
    }
  }
  EXPECT_EQ(table.find("/")->content_type, "text/html");
  EXPECT_EQ(table.find("/"), table.find("/index.html"));
}

TEST(AssetTableRead, StoredBytesServedAsIsWithoutDecoder) {
  const AssetTable table = small_table();
  auto page = table.read(*table.find("/"));
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(text_of(*page), PAGE);
}

// A decoder that turns the stored bytes to upper case, gives `extra` bytes past them, or fails
// after the first piece; it hands out at most 3 bytes a read, as a real decoder may.
template <int extra, bool fail = false>
class FakeReader final : public AssetReader {
 public:
  explicit FakeReader(const Asset& a) : rest_(a.stored) {}
  std::expected<std::size_t, std::string> read(std::span<std::uint8_t> out) override {
    // The first call finds pieces_ at 0 and goes on, so the error comes on the second, after up to
    // 3 good bytes have been handed out.
    if (fail && pieces_++ > 0) return std::unexpected(std::string("corrupt stream"));
    std::size_t n = 0;
    for (; n < out.size() && n < 3 && !rest_.empty(); ++n, rest_ = rest_.subspan(1))
      out[n] = static_cast<std::uint8_t>(std::toupper(rest_.front()));
    // Extra bytes start once the stored ones are used up and may share their last piece: the
    // 14-byte script comes as four pieces of 3, then, with one extra byte, as its last 2 and a
    // '!'.
    for (; n < out.size() && n < 3 && rest_.empty() && extra_left_ > 0; ++n, --extra_left_)
      out[n] = '!';
    // A negative extra drops the tail as soon as no more than that many bytes are left. With -2
    // and 14 bytes, 2 remain after the fourth read and are thrown away, so the next read returns 0
    // and the stream ends at 12.
    if (extra < 0 && rest_.size() <= static_cast<std::size_t>(-extra)) rest_ = {};
    return n;
  }

 private:
  std::span<const std::uint8_t> rest_;
  int extra_left_ = extra > 0 ? extra : 0;
  int pieces_ = 0;
};

template <class R>
std::unique_ptr<AssetReader> open_fake(const Asset& a) {
  return std::make_unique<R>(a);
}

TEST(AssetTableRead, DecodedBytesAreServedAndHeldToTheRecordedSize) {
  struct Case {
    const char* name;
    AssetReaderOpener open;
    const char* served;  // nullptr: an error naming the key
    const char* error;
  };
  for (auto [name, open, served, error] : std::initializer_list<Case>{
           {"decoded in pieces", open_fake<FakeReader<0>>, "CONSOLE.LOG(1)", nullptr},
           {"one byte too many", open_fake<FakeReader<1>>, nullptr,
            "asset /assets/index-Ab12.js decodes past 14 bytes, expected 14"},
           {"ends short", open_fake<FakeReader<-2>>, nullptr,
            "asset /assets/index-Ab12.js decoded to 12 bytes, expected 14"},
           {"decoder error", open_fake<FakeReader<0, true>>, nullptr, "corrupt stream"},
       }) {
    const AssetTable table = small_table(open);
    auto bytes = table.read(*table.find("/assets/index-Ab12.js"));
    if (served) {
      ASSERT_TRUE(bytes.has_value()) << name << ": " << bytes.error();
      EXPECT_EQ(text_of(*bytes), served) << name;
    } else {
      ASSERT_FALSE(bytes.has_value()) << name;
      EXPECT_EQ(bytes.error(), error) << name;
    }
  }
}

TEST(AssetTableOpen, AReaderStopsAtTheRecordedSizeWhateverTheBufferSize) {
  // Four extra bytes make 18 against a recorded 14, and the 64-byte buffer has room for them all,
  // so the limit has to come from the reader that open returns.
  const AssetTable table = small_table(open_fake<FakeReader<4>>);
  auto reader = table.open(*table.find("/assets/index-Ab12.js"));
  std::vector<std::uint8_t> big(64);
  std::string got;
  // Declared outside the loop because the result that ends it is examined afterwards: 0 would mean
  // a normal end, an error that the excess was noticed.
  std::expected<std::size_t, std::string> n;
  while ((n = reader->read(big)) && *n > 0) got.append(big.begin(), big.begin() + *n);
  // Never a byte past the size, however large the buffer: the excess is an error.
  EXPECT_TRUE(std::string_view("CONSOLE.LOG(1)").starts_with(got)) << got;
  ASSERT_FALSE(n.has_value());
}

#ifdef PELUNE_HAVE_EMBEDDED_ASSETS

TEST(EmbeddedAssetTable, HoldsTheThirtyOneFilesOfTheWebUi) {
  const AssetTable& table = embedded_asset_table();
  ASSERT_EQ(table.entries().size(), 31u);

  // Three character sets, four weights and two formats make 24 fonts. With one script, one style
  // sheet and the five files listed further down, that accounts for all 31 entries.
  const std::regex font(
      "/assets/poppins-(latin|latin-ext|devanagari)-(300|400|500|600)-normal-[A-Za-z0-9_-]+\\."
      "(woff2|woff)");
  int scripts = 0, sheets = 0, fonts = 0;
  for (const Asset& a : table.entries()) {
    std::string key(a.key);
    if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]+\\.js"))) ++scripts;
    if (std::regex_match(key, std::regex("/assets/index-[A-Za-z0-9_-]+\\.css"))) ++sheets;
    if (std::regex_match(key, font)) ++fonts;
  }
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(fonts, 24);

  struct Case {
    std::string_view key, type;
  };
  for (auto [key, type] : std::initializer_list<Case>{{"/index.html", "text/html"},
                                                      {"/audio/serene.mp3", "audio/mpeg"},
                                                      {"/audio/ocean.mp3", "audio/mpeg"},
                                                      {"/audio/forest.wav", "audio/wav"},
                                                      {"/icons/pelune-logo.png", "image/png"}}) {
    const Asset* a = table.find(key);
    ASSERT_NE(a, nullptr) << key;
    EXPECT_EQ(a->content_type, type) << key;
  }
}

TEST(EmbeddedAssetTable, EveryEntryDecompressesToItsFile) {
  const AssetTable& table = embedded_asset_table();
  for (const Asset& a : table.entries()) {
    // Data that hardly shrinks may come out slightly larger than its file, so up to 63 bytes of
    // growth pass.
    EXPECT_LT(a.stored.size(), a.size + 64) << a.key;  // stored compressed
    auto bytes = table.read(a);
    ASSERT_TRUE(bytes.has_value()) << a.key << ": " << bytes.error();
    ASSERT_EQ(bytes->size(), a.size) << a.key;
    std::string head(bytes->begin(), bytes->begin() + std::min<std::size_t>(bytes->size(), 16));
    struct Magic {
      std::string_view extension, start;
    };
    for (auto [extension, start] : std::initializer_list<Magic>{{".wav", "RIFF"},
                                                                {".mp3", "\xFF\xFB"},
                                                                {".png", "\x89PNG"},
                                                                {".woff2", "wOF2"},
                                                                {".woff", "wOFF"}}) {
      // A .woff2 key does not end in .woff, so the last two rows cannot both apply. Files with
      // other endings are held to their size alone.
      if (a.key.ends_with(extension)) {
        EXPECT_TRUE(head.starts_with(start)) << a.key;
      }
    }
  }
}

TEST(EmbeddedAssetTable, PageAtRootLoadsTheBundleAndStyleSheetByTheirKeys) {
  const AssetTable& table = embedded_asset_table();
  auto page = table.read(*table.find("/"));
  ASSERT_TRUE(page.has_value());
  const std::string html = text_of(*page);
  EXPECT_TRUE(html.starts_with("<!doctype html>")) << html.substr(0, 40);
  for (const Asset& a : table.entries())
    if (a.key.starts_with("/assets/index-")) {
      // The surrounding quotation marks make the whole attribute value match, so a longer path
      // that merely contains the key does not count.
      EXPECT_NE(html.find("\"" + std::string(a.key) + "\""), std::string::npos) << a.key;
    }
}

// The reader's pieces, for each buffer size, join to exactly the bytes of a one-shot decode.
TEST(BrotliReader, AnyPieceSizeGivesTheSameBytesAsAWholeDecode) {
  const AssetTable& table = embedded_asset_table();
  for (std::string_view key : {"/index.html", "/audio/ocean.mp3", "/audio/forest.wav"}) {
    const Asset* a = table.find(key);
    ASSERT_NE(a, nullptr) << key;
    std::vector<std::uint8_t> whole(a->size);
    std::size_t whole_size = whole.size();
    ASSERT_EQ(
        BrotliDecoderDecompress(a->stored.size(), a->stored.data(), &whole_size, whole.data()),
        BROTLI_DECODER_RESULT_SUCCESS);
    // Each size opens the asset anew, as a reader is used up by one pass. Single bytes are tried
    // on files up to 100,000 bytes and pieces of 7 up to 5,000,000; the two larger sizes run on
    // each file.
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{8192}, std::size_t{1} << 20}) {
      // Small pieces only where they stay quick: the 27 MB track in 8 KiB and up.
      if (piece < 8192 && a->size > (piece == 1 ? 100'000u : 5'000'000u)) continue;
      auto reader = open_brotli_reader(*a);
      std::vector<std::uint8_t> joined, buffer(piece);
      std::expected<std::size_t, std::string> n;
      while ((n = reader->read(buffer)) && *n > 0)
        joined.insert(joined.end(), buffer.begin(), buffer.begin() + *n);
      // The loop ends on an error as well as on 0, so this check keeps a failed decode from
      // looking like a short one.
      ASSERT_TRUE(n.has_value()) << key << " in pieces of " << piece << ": " << n.error();
      EXPECT_TRUE(joined == whole) << key << " in pieces of " << piece;
    }
  }
}

TEST(BrotliReader, CorruptOrTruncatedStreamsAreErrors) {
  const AssetTable& table = embedded_asset_table();
  const Asset* page = table.find("/");
  ASSERT_NE(page, nullptr);
  Asset truncated = *page;
  truncated.stored = page->stored.first(page->stored.size() / 2);
  Asset garbage = *page;
  garbage.stored = bytes_of("not a brotli stream at all");
  for (const Asset& bad : {truncated, garbage}) {
    const AssetTable one({bad}, open_brotli_reader);
    auto bytes = one.read(*one.find("/"));
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), "could not decompress asset /index.html");
  }
  Asset too_small = *page;
  // The stream here is intact, so the decoder has nothing to object to and the refusal must come
  // from the size check, as the different wording shows.
  too_small.size = page->size - 1;  // the stream holds more than the index says
  const AssetTable one({too_small}, open_brotli_reader);
  auto bytes = one.read(*one.find("/"));
  ASSERT_FALSE(bytes.has_value());
  EXPECT_NE(bytes.error().find("decodes past"), std::string::npos) << bytes.error();
}

// Every block is usable over its whole length; a large one is gone from the address space once
// freed, so a served track's ring buffer leaves nothing behind in an allocator's arena.
TEST(BrotliDecoderAllocator, LargeBlocksAreUnmappedWhenFreed) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, DECODER_MAPPING_MIN - 1,
                           DECODER_MAPPING_MIN, std::size_t{16} << 20}) {
    auto* block = static_cast<std::uint8_t*>(decoder_alloc(nullptr, size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    std::memset(block, 0xa5, size);  // past its end, AddressSanitizer or the page table objects
    if (size > 0) {
      EXPECT_EQ(block[size - 1], 0xa5) << size;
    }
    // Worked out before the free, while the block's address is still valid. The division rounds
    // the end down to a page start, which mincore requires: with 4096-byte pages 0x15010 becomes
    // 0x15000.
    const auto last_page = (reinterpret_cast<std::uintptr_t>(block) + size) / page * page;
    decoder_free(nullptr, block);
    // Smaller blocks may share pages with other allocations, which can stay mapped after the free,
    // so they are not probed.
    if (size < DECODER_MAPPING_MIN) continue;
    unsigned char resident = 0;
    errno = 0;
    // mincore fails with ENOMEM when the range contains unmapped memory; success would mean that
    // the page is still there. errno is cleared first so that an older value cannot satisfy the
    // check below.
    EXPECT_EQ(mincore(reinterpret_cast<void*>(last_page), page, &resident), -1) << size;
    EXPECT_EQ(errno, ENOMEM) << size << ": the block's last page is still mapped";
  }
  decoder_free(nullptr, nullptr);  // as free(): nothing to do
}

#endif

}  // namespace
}  // namespace pelune
