// Readers of outside data against documents written from RFC 8259 and against broken files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analytics/pss4.h"
#include "analytics/session_log.h"
#include "bridge/commands.h"
#include "config/config.h"
#include "records_fixture.h"

namespace pelune {
namespace {

// Well-formed JSON texts (RFC 8259 sections 2 to 8), each usable as a member's value.
const std::vector<std::string> VALID = {
    "null",
    "true",
    "false",
    "0",
    "-0",
    "1",
    "-1",
    "123456789",
    "1.5",
    "-0.25",
    "1e5",
    "1E+5",
    "1e-5",
    "0.0e0",
    "-1.23E-45",
    "18446744073709551615",
    "18446744073709551616",
    "-9223372036854775809",
    "1.7976931348623157e308",
    "4.9e-324",
    R"("")",
    R"("text")",
    R"("\" \\ \/ \b \f \n \r \t")",
    R"("\u0000\u001f\u00e9\uFFFF")",
    R"("\ud83d\ude00")",
    "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
    R"("\u0061")",
    "[]",
    "[ ]",
    "[1,\"a\",null,true,[false,[]],{}]",
    " \t\r\n[ \t\r\n1 \t\r\n] \t\r\n",
    "{}",
    R"({"a":1})",
    R"({"":0})",
    R"({"a":{"b":{"c":[{"d":null}]}}})",
    R"({"a":1,"a":2})",  // names should be unique, but a repeat inside a value is well-formed
    R"({"\u0000":"\ud800\udc00"})",
    std::string(200, '[') + std::string(200, ']'),
};

// Texts that are not JSON.
const std::vector<std::string> INVALID = {
    "",
    " ",
    "nul",
    "True",
    "NULL",
    "undefined",
    "NaN",
    "Infinity",
    "-Infinity",
    "01",
    "-01",
    "+1",
    ".5",
    "5.",
    "1.e5",
    "1e",
    "1e+",
    "-",
    "0x10",
    "1_000",
    "- 1",
    R"('single')",
    "\"unterminated",
    R"("\x41")",
    R"("\u12")",
    R"("\uZZZZ")",
    R"("\a")",
    "\"tab\tinside\"",
    "\"line\nfeed\"",
    std::string("\"nul\0inside\"", 12),
    R"("\ud800")",
    R"("\udc00\ud800")",  // unpaired surrogate escapes
    "\"\xff\"",
    "\"\xc0\xaf\"",
    "\"\xed\xa0\x80\"",
    "\"\xe2\x82\"",  // not UTF-8
    "[",
    "]",
    "[1,]",
    "[,1]",
    "[1 2]",
    "[1,,2]",
    "{",
    "}",
    R"({"a"})",
    R"({"a":})",
    R"({"a":1,})",
    R"({a:1})",
    R"({1:1})",
    R"({"a" 1})",
    R"({"a":1 "b":2})",
    "[1]]",
    "{}}",
    "1 2",
    "[] []",
    "/* c */ 1",
    "1 // c",
    "\xef\xbb\xbf"
    "1",
    "\f1",
    "\v1",
    "\xc2\xa0"
    "1",
    "1e400",
    "-1e400",  // beyond a double
};

// Splices the text in unparsed, as the value of a member beside onboarded, so each fault lands
// inside an otherwise sound object. The empty text leaves "unknown":} and [1]] leaves a stray
// bracket before the closing brace.
std::string config_with(const std::string& value) {
  return R"({"onboarded":true,"unknown":)" + value + "}";
}

// The accepted result has to equal a config with nothing but onboarded set, so an unknown member's
// value leaves no trace in it. A malformed value costs the whole text: the onboarded:true that
// stands before it is not kept.
TEST(Rfc8259Corpus, ConfigReaderAcceptsValidValuesOfUnknownMembersAndRejectsTheRest) {
  PeluneConfig onboarded;
  onboarded.onboarded = true;
  for (const std::string& doc : VALID) {
    EXPECT_EQ(parse_config_text(config_with(doc)), onboarded) << doc;
  }
  for (const std::string& doc : INVALID) {
    EXPECT_EQ(parse_config_text(config_with(doc)), std::nullopt) << doc;
  }
}

// As the panel's view and pelune-invoke hand arguments over: parsed from text, then decoded.
std::expected<std::optional<nlohmann::json>, std::string> decode_meta(const std::string& doc) {
  // With exceptions off, nlohmann reports a syntax error as a discarded value, which has to be
  // tested before args is used. A byte-order mark, which the parser skips at the very start of its
  // input, sits mid-object here and is refused.
  const nlohmann::json args = nlohmann::json::parse(R"({"eventType":"e","meta":)" + doc + "}",
                                                    nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return std::unexpected("not JSON");
  const Command* log_event = find_command("log_event");
  auto decoded = decode_args(log_event->name, log_event->args, args);
  // Both refusals, of the text and of the arguments, come out as the outer error. A success may
  // still hold an empty inner optional, so callers look at two levels.
  if (!decoded) return std::unexpected(decoded.error());
  return decoded->optional_json("meta");
}

TEST(Rfc8259Corpus, BridgeDecodesValidArgumentValuesAndRefusesTheRest) {
  for (const std::string& doc : VALID) {
    const auto meta = decode_meta(doc);
    ASSERT_TRUE(meta.has_value()) << doc << ": " << meta.error();
    // null means no meta; every other value arrives as parsed.
    if (doc == "null") {
      EXPECT_EQ(*meta, std::nullopt);
    } else {
      // An empty inner value here would mean that an argument such as false, 0 or "" was dropped
      // as if it were null.
      ASSERT_TRUE(meta->has_value()) << doc;
      EXPECT_EQ(**meta, nlohmann::json::parse(doc)) << doc;
    }
  }
  for (const std::string& doc : INVALID) {
    EXPECT_FALSE(decode_meta(doc).has_value()) << doc;
  }
}

class HostileJsonLines : public testing::RecordsTest {};

// In each expected pair the first number counts the records read as completed, the second the
// lines counted at all. A line of valid UTF-8 that is not JSON raises only the second: a whole
// record and then {"compl give {1, 2}. Bytes that are not UTF-8 end the reading, so a good record
// after them adds to neither number and the pair is {1, 1}.
TEST_F(HostileJsonLines, SessionStatsSurviveBrokenFiles) {
  const std::string done = R"({"completed":true})";
  // The padding alone is 1 MiB, so the line is longer still; its length must not cost the record
  // its place in the counts.
  const std::string big = R"({"completed":true,"pad":")" + std::string(1 << 20, 'x') + "\"}";
  struct Case {
    std::string name;
    std::string bytes;
    SessionStats expected;
  };
  const std::vector<Case> cases = {
      {"CR LF endings", done + "\r\n" + done + "\r\n", {2, 2}},
      {"1 MiB line between others", done + "\n" + big + "\n" + done + "\n", {3, 3}},
      {"1 MiB line without its line feed", done + "\n" + big, {2, 2}},
      {"truncated last line", done + "\n" + R"({"compl)", {1, 2}},
      {"NUL after a record", done + std::string(1, '\0') + "\n" + done + "\n", {1, 2}},
      {"raw NUL inside a string",
       std::string(R"({"completed":true,"a":")") + '\0' + "\"}\n",
       {0, 1}},
      {"NUL-only line", std::string(3, '\0') + "\n" + done + "\n", {1, 2}},
      {"invalid UTF-8 stops the reading", done + "\n{\"a\":\"\xff\"}\n" + done + "\n", {1, 1}},
      {"overlong encoding stops the reading", done + "\n\"\xc0\xaf\"\n" + done + "\n", {1, 1}},
      {"encoded surrogate stops the reading", done + "\n\"\xed\xa0\x80\"\n" + done, {1, 1}},
      {"cut inside a multi-byte character", done + "\n\"\xe2\x82", {1, 1}},
  };
  for (const Case& c : cases) {
    write("sessions.jsonl", c.bytes);
    EXPECT_EQ(get_session_stats(), c.expected) << c.name;
  }
}

TEST_F(HostileJsonLines, Pss4HistoryKeepsTheReadableEntriesBeforeTheFirstBadByte) {
  const std::string entry =
      R"({"meta":{"answers":[0,0,0,0],"score":4},"ts":"2026-03-02T10:00:00+00:00","type":"pss4"})";
  // Has no answers member, yet its score is expected in the history.
  const std::string big_meta = R"({"meta":{"pad":")" + std::string(1 << 20, 'y') +
                               R"(","score":9},"ts":"2026-03-03T10:00:00+00:00","type":"pss4"})";
  // In order: a readable entry ending in CR LF, a line holding one NUL, the long entry, another
  // entry, a line that is not UTF-8, one more entry and a cut-off one. The NUL line is passed
  // over, while the bad bytes end the reading, which leaves three entries with scores 4, 9 and 4.
  write("events.jsonl", entry + "\r\n" + std::string(1, '\0') + "\n" + big_meta + "\n" + entry +
                            "\n\xf5\x80\x80\x80\n" + entry + "\n" + R"({"meta":{"sc)");
  const auto history = pss4_history();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].score, 4);
  EXPECT_EQ(history[1].score, 9);
  EXPECT_EQ(history[2].score, 4);
}

}  // namespace
}  // namespace pelune
