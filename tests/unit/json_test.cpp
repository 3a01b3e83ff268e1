/*
 * Checks the program's JSON, time and UTF-8 helpers, mostly by running tables of input against the
 * exact result wanted. The line reader is tested on real files written through the records
 * fixture, and depends on the same notions of valid UTF-8 and white space that are tested on their
 * own before it. For what the scanner accepts there are no fixed answers: nlohmann's parser gives
 * the verdict it must match. Small handlers record the scanner's events or cut them short.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "json/json_scan.h"
#include "json/json_text.h"
#include "json/jsonl_reader.h"
#include "json/time_text.h"
#include "json/utf8.h"
#include "records_fixture.h"

namespace pelune {
namespace {

using namespace std::chrono;
using nlohmann::json;

struct EscapeCase {
  std::string text;
  std::string written;
};

TEST(CompactJson, EscapesOnlyWhatJsonRequires) {
  const std::vector<EscapeCase> cases = {
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b", R"("\b")"},
      {"\t", R"("\t")"},
      {"\n", R"("\n")"},
      {"\f", R"("\f")"},
      {"\r", R"("\r")"},
      {std::string(1, '\0'), R"("\u0000")"},
      {"\x01", R"("\u0001")"},
      {"\x1b", R"("\u001b")"},
      {"\x1f", R"("\u001f")"},
      {"/", R"("/")"},
      {"\x7f", "\"\x7f\""},
      {"é ü", "\"é ü\""},
      {"\u00a0\u2028", "\"\u00a0\u2028\""},
      {"😀", "\"😀\""},
  };
  for (const auto& c : cases) {
    const auto text = compact_json(json(c.text));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.written) << "input bytes: " << json(c.text).dump(-1, ' ', true);
  }
}

// Byte order puts B (0x42) before z, and é, whose first byte is 0xC3, after the ASCII keys; a
// comes before ab because it is a prefix of it.
TEST(CompactJson, SortsKeysByBytesAtEveryDepthWithoutSpaces) {
  const json value = json::parse(
      R"({"b": 1, "é": 0, "a": {"z": [1, {"y": null, "x": true}], "B": -2}, "ab": 3.5, "z": "t"})");
  EXPECT_EQ(compact_json(value).value(),
            R"({"a":{"B":-2,"z":[1,{"x":true,"y":null}]},"ab":3.5,"b":1,"z":"t","é":0})");
}

// Key order goes with the value's type: ordered_json keeps insertion order, so total stays ahead
// of completed, which sorting would turn round.
TEST(CompactJson, DeclaredOrderRecordKeepsItsOrder) {
  nlohmann::ordered_json record;
  record["total"] = 2;
  record["completed"] = 1;
  EXPECT_EQ(compact_json(record).value(), R"({"total":2,"completed":1})");
}

// A json string can hold bytes that are not UTF-8, since construction does not check them, and
// nlohmann's dump throws on them by default. Callers get an error value instead.
TEST(CompactJson, InvalidUtf8IsAnErrorNotAThrow) {
  const auto text = compact_json(json(std::string("\xff")));
  ASSERT_FALSE(text.has_value());
  EXPECT_NE(text.error().find("UTF-8"), std::string::npos);
}

WallInstant at(int y, unsigned mo, unsigned d, int h, int mi, int s, long long ns = 0) {
  return WallInstant{sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s}} +
         nanoseconds{ns};
}

// The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 250'100'000 ns is not a
// whole number of milliseconds and is written .250100. The 1969 row lies half a second before the
// epoch, where the split into seconds has to round down; rounding towards zero would land in 1970.
TEST(UtcTimestampText, FewestExactFractionDigits) {
  const std::vector<std::pair<WallInstant, std::string>> cases = {
      {at(2026, 3, 1, 8, 15, 30), "2026-03-01T08:15:30+00:00"},
      {at(2026, 3, 1, 8, 15, 30, 250'000'000), "2026-03-01T08:15:30.250+00:00"},
      {at(2026, 3, 1, 8, 15, 30, 250'100'000), "2026-03-01T08:15:30.250100+00:00"},
      {at(2026, 3, 1, 8, 15, 30, 250'123'400), "2026-03-01T08:15:30.250123400+00:00"},
      {at(2026, 3, 1, 8, 15, 30, 1), "2026-03-01T08:15:30.000000001+00:00"},
      {at(2026, 3, 1, 8, 15, 30, 1'000), "2026-03-01T08:15:30.000001+00:00"},
      {at(1969, 12, 31, 23, 59, 59, 500'000'000), "1969-12-31T23:59:59.500+00:00"},
      {at(2024, 2, 29, 0, 0, 0), "2024-02-29T00:00:00+00:00"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(utc_timestamp_text(t), text);
}

// A zone is required, and its offset is subtracted to reach UTC: 23:30:00.5 at +01:30 is
// 22:00:00.5. Digits past the ninth are cut off, so .2501234009 gives 250'123'400 ns, and a leap
// second is read as second 59. Spaces around the text, an offset without its colon and days the
// calendar lacks give no instant.
TEST(Rfc3339, RecognisesDateTimeTextAndNothingElse) {
  const std::vector<std::pair<std::string, std::optional<WallInstant>>> cases = {
      {"2026-03-01T23:30:00+00:00", at(2026, 3, 1, 23, 30, 0)},
      {"2026-03-01t23:30:00Z", at(2026, 3, 1, 23, 30, 0)},
      {"2026-03-01 23:30:00z", at(2026, 3, 1, 23, 30, 0)},
      {"2026-03-01T23:30:00.5+01:30", at(2026, 3, 1, 22, 0, 0, 500'000'000)},
      {"2026-03-01T00:30:00-02:00", at(2026, 3, 1, 2, 30, 0)},
      {"2026-03-01T08:15:30.2501234009+00:00", at(2026, 3, 1, 8, 15, 30, 250'123'400)},
      {"2016-12-31T23:59:60Z", at(2016, 12, 31, 23, 59, 59)},
      {"2026-03-01 evening", std::nullopt},
      {"2026", std::nullopt},
      {"2026-03-01", std::nullopt},
      {"2026-03-01T23:30:00", std::nullopt},
      {"2026-03-01T23:30:00+0100", std::nullopt},
      {"2026-03-01T23:30:00.Z", std::nullopt},
      {"2026-03-01T23:30:00Z ", std::nullopt},
      {" 2026-03-01T23:30:00Z", std::nullopt},
      {"2026-02-30T10:00:00Z", std::nullopt},
      {"2026-13-01T10:00:00Z", std::nullopt},
      {"2026-03-01T24:00:00Z", std::nullopt},
      {"2026-03-01T10:60:00Z", std::nullopt},
      {"2026-03-01T10:00:00+24:00", std::nullopt},
      {"2026-03-01X10:00:00Z", std::nullopt},
      {"26-03-01T10:00:00Z", std::nullopt},
      // Outside the nanosecond clock's range: no instant (and no overflow).
      {"1013-03-02T10:00:00+00:00", std::nullopt},
      {"9999-12-31T23:59:59Z", std::nullopt},
      {"1678-01-01T00:00:00Z", at(1678, 1, 1, 0, 0, 0)},
      {"2262-01-01T00:00:00Z", at(2262, 1, 1, 0, 0, 0)},
  };
  for (const auto& [text, instant] : cases) EXPECT_EQ(parse_rfc3339(text), instant) << text;
}

// 23:30 UTC is already 00:30 the next day in Paris but 18:30 the same day in New York. The zone
// has to be looked up on each call: one remembered from the first block would give 2026-03-02 in
// the other two as well.
TEST(LocalDateString, FollowsTheCurrentTimeZone) {
  const WallInstant t = at(2026, 3, 1, 23, 30, 0);
  {
    testing::ScopedEnv tz("TZ", "Europe/Paris");
    EXPECT_EQ(local_date_string(t), "2026-03-02");
  }
  {
    testing::ScopedEnv tz("TZ", "America/New_York");
    EXPECT_EQ(local_date_string(t), "2026-03-01");
  }
  {
    testing::ScopedEnv tz("TZ", "UTC");
    EXPECT_EQ(local_date_string(t), "2026-03-01");
  }
}

// The row of eight digits and then 0xff puts the bad byte just past a full block of eight, where a
// check working in such blocks could miss it.
TEST(Utf8, Validation) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain ascii text longer than eight bytes", true},
      {"é€😀\u00a0", true},
      {"\xc3", false},              // truncated
      {"abc\xc3(", false},          // bad continuation
      {"\xc0\xaf", false},          // overlong
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", false},
      {"12345678\xff", false},
      {"\x80", false},
  };
  // dump throws on invalid UTF-8 by default; the replace handler lets the failure message be built
  // for the invalid rows too.
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(is_valid_utf8(text), valid)
        << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

TEST(Utf8, TrimsEveryWhiteSpaceCharacter) {
  const std::string all_white =
      "\t\n\v\f\r \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
      "\u2009\u200a\u2028\u2029\u202f\u205f\u3000";
  EXPECT_EQ(trim_unicode_whitespace(all_white), "");
  EXPECT_EQ(trim_unicode_whitespace(all_white + "a b" + all_white), "a b");
  // Not White_Space: zero-width space, byte-order mark, next-line lookalikes.
  EXPECT_EQ(trim_unicode_whitespace("\u200bx\ufeff"), "\u200bx\ufeff");
  // Trimming has to go by whole characters: é ends in byte 0xA9, which is also the last byte of
  // U+2029, so stripping single bytes could cut into it.
  EXPECT_EQ(trim_unicode_whitespace("é\u00a0"), "é");
  EXPECT_EQ(utf8_prefix("2026-03-01 evening", 10), "2026-03-01");
  // The limit counts characters, not bytes: ten é are kept, though they take twenty bytes.
  EXPECT_EQ(utf8_prefix("ééééééééééé", 10), "éééééééééé");
  EXPECT_EQ(utf8_prefix("2026", 10), "2026");
}

class JsonlReaderTest : public testing::RecordsTest {
 protected:
  std::vector<std::string> lines_of(const std::string& bytes) {
    write("f.jsonl", bytes);
    std::vector<std::string> lines;
    for_each_jsonl_line(file("f.jsonl"), [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
  }
};

TEST_F(JsonlReaderTest, LinesEndingsBlanksAndStops) {
  using L = std::vector<std::string>;
  // Lines of nothing but white space, Unicode's included, are dropped, while the spaces around x
  // in a line with content are kept.
  const std::vector<std::pair<std::string, L>> cases = {
      {"", L{}},
      {"a\nb\n", L{"a", "b"}},
      {"a\r\nb\r\n", L{"a", "b"}},
      {"a\nlast without newline", L{"a", "last without newline"}},
      {"a\r", L{"a\r"}},  // a carriage return only goes with a line feed
      {"\n   \n\t\u00a0\u3000\n x \n", L{" x "}},
      {"a\n\xff\xfe\nb\n", L{"a"}},  // invalid UTF-8 ends the reading
      {"a\n\xc3", L{"a"}},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(lines_of(bytes), expected);
}

TEST_F(JsonlReaderTest, LongLinesAreReadWhole) {
  const std::string longer(20000, 'x');
  const std::string edge(8191, 'y');  // with its line feed exactly fills the buffer
  EXPECT_EQ(lines_of(edge + "\n" + longer + "\n" + longer),
            (std::vector<std::string>{edge, longer, longer}));
}

TEST_F(JsonlReaderTest, MissingFileOrDirectoryGivesNothing) {
  int calls = 0;
  for_each_jsonl_line(file("missing.jsonl"), [&](std::string_view) { ++calls; });
  // Opening a directory can succeed and only the read then fail; the callback must still not run.
  for_each_jsonl_line(root(), [&](std::string_view) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace pelune

namespace pelune {
namespace {

// Records every event as text, to compare with what nlohmann's parser reads.
class TraceScan final : public JsonScanHandler {
 public:
  std::string trace;
  bool null() override { return add("null"); }
  bool boolean(bool v) override { return add(v ? "true" : "false"); }
  bool number(JsonNumberKind kind, std::uint64_t v) override {
    return add(kind == JsonNumberKind::Unsigned   ? "u" + std::to_string(v)
               : kind == JsonNumberKind::Negative ? "neg"
                                                  : "float");
  }
  bool string(std::string_view v) override { return add("s:" + std::string(v)); }
  bool start_object() override { return add("{"); }
  bool key(std::string_view k) override { return add("k:" + std::string(k)); }
  bool end_object() override { return add("}"); }
  bool start_array() override { return add("["); }
  bool end_array() override { return add("]"); }

 private:
  // Answers true for each event, so a false from scan can only mean that the text was refused.
  bool add(const std::string& s) {
    trace += s + " ";
    return true;
  }
};

// The expected verdict comes from nlohmann's parser, not from where a text stands in the table:
// 1e400 is in the upper half, yet the parser refuses a number beyond a double. Only the verdict is
// compared, not the events.
TEST(JsonScanner, AcceptsExactlyWhatTheJsonParserAccepts) {
  const std::vector<std::string> texts = {
      "{}",
      "[]",
      " \t\r\n{ } \n",
      "0",
      "-0",
      "1.5",
      "-1e3",
      "1E+2",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "1e400",
      "-1e400",
      "true",
      "false",
      "null",
      R"("a\"\\\/\b\f\n\r\tz")",
      R"("\u00e9\u20ac\ud83d\ude00")",
      R"({"a":[1,{"b":null,"c":[true,false]}],"d":"e"})",
      R"({"k\u0065y":1})",
      R"([1,[2,[3,[4]]]])",
      "\"é😀\"",
      // rejected
      "",
      " ",
      "{",
      "}",
      "[1,]",
      "[,1]",
      "{\"a\":1,}",
      "{\"a\" 1}",
      "{a:1}",
      "{\"a\":}",
      "[1 2]",
      "01",
      "1.",
      ".5",
      "-",
      "+1",
      "1e",
      "1e+",
      "0x1",
      "tru",
      "nul",
      "True",
      "NaN",
      "\"a",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "\"\\ud800\\u0041\"",
      "\"a\tb\"",
      "\"a\x01\"",
      "{}{}",
      "{} x",
      "{}\f",
      "[1]]",
      "[[1]",
      "{\"a\":1}}",
      "// c\n{}",
      "{\"a\":1 /* c */}",
      "'a'",
      "\xEF\xBB\xBF{}",
  };
  // One scanner takes all the texts in turn, so nothing left from a refused one, such as open
  // brackets, may affect the next.
  JsonScanner scanner;
  for (const auto& text : texts) {
    // nlohmann skips a leading byte-order mark; the scanner is required to refuse it.
    const bool parsed = json::accept(text) && !text.starts_with("\xEF\xBB\xBF");
    TraceScan trace;
    EXPECT_EQ(scanner.scan(text, trace), parsed) << text;
  }
}

TEST(JsonScanner, ReportsUnescapedTextsAndNumberKinds) {
  JsonScanner scanner;
  TraceScan trace;
  // The last number is 2^64, one more than 64 unsigned bits hold, so it is reported as a float;
  // 7.0 and 1e2 are floats by their spelling, though their values are whole. Escapes arrive
  // decoded, with the surrogate pair joined into one character.
  ASSERT_TRUE(scanner.scan(
      R"({"k\u0065y":["\u00e9\ud83d\ude00\n",7,-7,7.0,1e2,18446744073709551616,{}]})", trace));
  EXPECT_EQ(trace.trace, "{ k:key [ s:é😀\n u7 neg float float float { } ] } ");
}

TEST(JsonScanner, StopsWhenTheHandlerSaysSo) {
  // The counter is raised before it is returned, so it converts to true and the scan goes on; key
  // alone counts and then answers false.
  class StopAtKey final : public JsonScanHandler {
   public:
    int events = 0;
    bool null() override { return ++events; }
    bool boolean(bool) override { return ++events; }
    bool number(JsonNumberKind, std::uint64_t) override { return ++events; }
    bool string(std::string_view) override { return ++events; }
    bool start_object() override { return ++events; }
    bool key(std::string_view) override { return ++events, false; }
    bool end_object() override { return ++events; }
    bool start_array() override { return ++events; }
    bool end_array() override { return ++events; }
  } stop;
  JsonScanner scanner;
  // The opening brace is the first event and key a the second; nothing after it is reported, and
  // scan returns false though the text is valid JSON.
  EXPECT_FALSE(scanner.scan(R"({"a":1,"b":2})", stop));
  EXPECT_EQ(stop.events, 2);
}

}  // namespace
}  // namespace pelune
