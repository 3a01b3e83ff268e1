#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "assets/asset_table.h"

#ifdef PELUNE_HAVE_EMBEDDED_ASSETS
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

Asset asset(std::string_view key, std::string_view data) {
  return Asset{key, content_type_for(key), bytes_of(data), data.size()};
}

AssetTable small_table(AssetDecoder decode = nullptr) {
  // Out of order on purpose: lookup must not depend on the order entries are given in.
  return AssetTable({asset("/audio/forest.wav", "RIFF"), asset("/assets/index-Ab12.js", SCRIPT),
                     asset("/index.html", PAGE), asset("/assets/index-Cd34.css", "body{}")},
                    decode);
}

TEST(AssetContentType, ByExtension) {
  struct Case {
    std::string_view key, type;
  };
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

std::expected<std::vector<std::uint8_t>, std::string> upper_decoder(const Asset& a) {
  std::vector<std::uint8_t> out(a.stored.begin(), a.stored.end());
  for (auto& c : out) c = static_cast<std::uint8_t>(std::toupper(c));
  return out;
}
std::expected<std::vector<std::uint8_t>, std::string> short_decoder(const Asset&) {
  return std::vector<std::uint8_t>{1, 2};
}
std::expected<std::vector<std::uint8_t>, std::string> failing_decoder(const Asset&) {
  return std::unexpected(std::string("corrupt stream"));
}

TEST(AssetTableRead, DecoderOutputIsServedAndCheckedAgainstTheSize) {
  auto decoded = small_table(upper_decoder).read(*small_table().find("/assets/index-Ab12.js"));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(text_of(*decoded), "CONSOLE.LOG(1)");

  auto truncated = small_table(short_decoder).read(*small_table().find("/"));
  ASSERT_FALSE(truncated.has_value());
  EXPECT_NE(truncated.error().find("/index.html"), std::string::npos);

  auto failed = small_table(failing_decoder).read(*small_table().find("/"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "corrupt stream");
}

#ifdef PELUNE_HAVE_EMBEDDED_ASSETS

TEST(EmbeddedAssetTable, HoldsTheThirtyOneFilesOfTheWebUi) {
  const AssetTable& table = embedded_asset_table();
  ASSERT_EQ(table.entries().size(), 31u);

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
      EXPECT_NE(html.find("\"" + std::string(a.key) + "\""), std::string::npos) << a.key;
    }
}

TEST(BrotliDecode, CorruptOrTruncatedStreamsAreErrors) {
  const AssetTable& table = embedded_asset_table();
  const Asset* page = table.find("/");
  ASSERT_NE(page, nullptr);
  Asset truncated = *page;
  truncated.stored = page->stored.first(page->stored.size() / 2);
  Asset garbage = *page;
  garbage.stored = bytes_of("not a brotli stream at all");
  Asset too_small = *page;
  too_small.size = page->size - 1;  // the stream holds more than the index says
  for (const Asset& bad : {truncated, garbage, too_small}) {
    auto bytes = brotli_decode(bad);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), "could not decompress asset /index.html");
  }
}

#endif

}  // namespace
}  // namespace pelune
