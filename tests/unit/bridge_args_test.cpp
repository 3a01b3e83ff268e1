/*
 * Checks how a command's arguments, sent by the page as JSON, are matched against its declared
 * keys and types. A table of values, each decoded under a single key, settles what each type
 * accepts; further tests cover missing keys, which fault is reported, the wording of refusals and
 * the getters. The last tests cover the nesting limit, measured once on raw text and once on the
 * parsed value, which must agree.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "bridge/args.h"

namespace pelune {
namespace {

using nlohmann::json;

struct TypeCase {
  ArgType type;
  const char* value;  // JSON text as the web view sends it
  bool accepted;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a failing case. The array
// is indexed by the enumerator's value, so its order must follow ArgType and a new type needs a
// name here too.
void PrintTo(const TypeCase& c, std::ostream* os) {
  constexpr const char* NAMES[] = {"text", "boolean", "number", "unsigned", "bytes", "optional"};
  *os << NAMES[static_cast<int>(c.type)] << " " << c.value;
}

class ArgTypeRules : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ArgTypeRules, AcceptOrRefuse) {
  const TypeCase& c = GetParam();
  // The value goes through the parser as text because 5, 5.0 and 1e3 become different kinds of
  // JSON number, and the rules depend on that kind.
  const json args = json::parse(std::string(R"({"k":)") + c.value + "}");
  const ArgSpec spec[] = {{"k", c.type}};
  auto decoded = decode_args("cmd", spec, args);
  EXPECT_EQ(decoded.has_value(), c.accepted) << c.value;
  if (!c.accepted) {
    EXPECT_NE(decoded.error().find("`k`"), std::string::npos) << decoded.error();
    EXPECT_NE(decoded.error().find("`cmd`"), std::string::npos) << decoded.error();
  }
}

constexpr ArgType TEXT = ArgType::Text, BOOL = ArgType::Boolean, NUM = ArgType::Number,
                  U64 = ArgType::UnsignedInteger, BYTES = ArgType::ByteList,
                  ANY = ArgType::OptionalJson;

// Nothing is converted between types. 18446744073709551615 is the largest 64-bit unsigned value;
// one more no longer fits, is parsed as floating point and is refused like 5.0. The parser takes
// -0 as a signed integer, so that is refused as well. List elements must be integers from 0 to
// 255.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgTypeRules,
    ::testing::Values(
        TypeCase{TEXT, R"("")", true}, TypeCase{TEXT, R"("é·…")", true}, TypeCase{TEXT, "1", false},
        TypeCase{TEXT, "null", false}, TypeCase{TEXT, "[]", false}, TypeCase{BOOL, "true", true},
        TypeCase{BOOL, "false", true}, TypeCase{BOOL, "1", false}, TypeCase{BOOL, "0", false},
        TypeCase{BOOL, R"("true")", false}, TypeCase{BOOL, "null", false},
        TypeCase{NUM, "400", true}, TypeCase{NUM, "-1.5", true}, TypeCase{NUM, "1e3", true},
        TypeCase{NUM, "-7", true}, TypeCase{NUM, R"("1")", false}, TypeCase{NUM, "null", false},
        TypeCase{NUM, "true", false}, TypeCase{U64, "0", true}, TypeCase{U64, "5", true},
        TypeCase{U64, "18446744073709551615", true}, TypeCase{U64, "18446744073709551616", false},
        TypeCase{U64, "5.0", false}, TypeCase{U64, "1e3", false}, TypeCase{U64, "1E3", false},
        TypeCase{U64, "-1", false}, TypeCase{U64, "-5", false}, TypeCase{U64, "-0", false},
        TypeCase{U64, R"("5")", false}, TypeCase{U64, "null", false}, TypeCase{BYTES, "[]", true},
        TypeCase{BYTES, "[0,4,255]", true}, TypeCase{BYTES, "[9,9,9,9,9,9]", true},
        TypeCase{BYTES, "[1,2,256]", false}, TypeCase{BYTES, "[-1]", false},
        TypeCase{BYTES, "[1.5]", false}, TypeCase{BYTES, "[2.0]", false},
        TypeCase{BYTES, R"(["1"])", false}, TypeCase{BYTES, "[[1]]", false},
        TypeCase{BYTES, R"("abcd")", false}, TypeCase{BYTES, "null", false},
        TypeCase{ANY, "null", true}, TypeCase{ANY, "0", true}, TypeCase{ANY, R"("x")", true},
        TypeCase{ANY, R"({"a":[1]})", true}));

TEST(DecodeArgs, MissingKeyRefusedUnlessOptional) {
  const ArgSpec required[] = {{"k", ArgType::Boolean}};
  const json empty = json::object();
  auto refused = decode_args("cmd", required, empty);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "invalid args `k` for command `cmd`: missing required key");

  const ArgSpec optional[] = {{"k", ArgType::OptionalJson}};
  auto decoded = decode_args("cmd", optional, empty);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->optional_json("k"), std::nullopt);
}

TEST(DecodeArgs, FirstBadKeyInDeclaredOrderIsNamed) {
  const ArgSpec specs[] = {{"a", ArgType::Text}, {"b", ArgType::Boolean}, {"c", ArgType::Text}};
  // All three keys are at fault here, and the first in the declared list is named. In the second
  // value a is good, and b is named before c although the text gives c first.
  const json a_missing = json::parse(R"({"c":1,"b":1})");
  auto decoded = decode_args("cmd", specs, a_missing);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_NE(decoded.error().find("`a`"), std::string::npos) << decoded.error();
  const json b_bad = json::parse(R"({"a":"x","c":1,"b":1})");
  decoded = decode_args("cmd", specs, b_bad);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(), "invalid args `b` for command `cmd`: expected a boolean, got 1");
}

TEST(DecodeArgs, ArgumentsMustBeAnObject) {
  for (const char* text : {"[]", "null", "1", R"("x")", "[{}]"}) {
    const json args = json::parse(text);
    auto decoded = decode_args("cmd", {}, args);
    ASSERT_FALSE(decoded.has_value()) << text;
    EXPECT_NE(decoded.error().find("`cmd`"), std::string::npos);
  }
}

TEST(DecodeArgs, LongValueIsCutInRefusalWithoutSplittingACharacter) {
  const ArgSpec specs[] = {{"k", ArgType::Boolean}};
  // With its opening quotation mark the text has 39 bytes before é, whose two UTF-8 bytes are the
  // 40th and 41st. A cut between them would leave a broken character, so the expected text stops
  // before é.
  const std::string value = std::string(38, 'a') + "é" + std::string(100, 'b');
  const json args = {{"k", value}};
  auto decoded = decode_args("cmd", specs, args);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_TRUE(decoded.error().ends_with("got \"" + std::string(38, 'a') + "…")) << decoded.error();
}

TEST(DecodeArgs, GettersReturnTheDecodedValues) {
  const ArgSpec specs[] = {{"t", ArgType::Text},        {"b", ArgType::Boolean},
                           {"n", ArgType::Number},      {"u", ArgType::UnsignedInteger},
                           {"l", ArgType::ByteList},    {"o", ArgType::OptionalJson},
                           {"z", ArgType::OptionalJson}};
  // The key x is not declared and is passed over. o and z show the line between a value and none:
  // 0 is kept, null reads as absent. u would lose its exact value if it went through a double.
  const json args = json::parse(
      R"({"t":"hi","b":false,"n":400,"u":18446744073709551615,"l":[0,9,255],"o":0,"z":null,"x":1})");
  auto decoded = decode_args("cmd", specs, args);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->text("t"), "hi");
  EXPECT_FALSE(decoded->boolean("b"));
  EXPECT_EQ(decoded->number("n"), 400.0);
  EXPECT_EQ(decoded->unsigned_integer("u"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(decoded->bytes("l"), (std::vector<std::uint8_t>{0, 9, 255}));
  EXPECT_EQ(decoded->optional_json("o"), json(0));
  EXPECT_EQ(decoded->optional_json("z"), std::nullopt);
}

TEST(ArgsLimits, TextDepthCountsBracketsOutsideStrings) {
  struct Case {
    std::string text;
    std::size_t depth;
  };
  // The result is the deepest level reached, not a count of brackets: in the third case the
  // object, its list, the inner object and the empty list make 4, and c adds nothing. The texts
  // need not be valid JSON.
  const std::vector<Case> cases = {
      {"{}", 1},
      {"\"x\"", 0},
      {R"({"a":[1,{"b":[]}],"c":{}})", 4},
      {R"({"a":"[[[{{{"})", 1},
      // An escaped quotation mark does not end the string; an escaped backslash does not
      // escape the mark after it.
      {R"({"a":"\"[[["})", 1},
      {R"({"a":"\\",   "b":[[]]})", 3},
      {R"([[]][[[]]])", 3},
      // Closing brackets without openers count for nothing.
      {"]]]]{", 1},
      {std::string(1'000'000, '['), 1'000'000},
  };
  for (const Case& c : cases) EXPECT_EQ(json_text_depth(c.text), c.depth) << c.text.substr(0, 40);
}

TEST(ArgsLimits, TextAndParsedValueMeetTheSameDepthLimit) {
  for (std::size_t depth : {std::size_t{1}, MAX_ARGS_DEPTH - 1, MAX_ARGS_DEPTH, MAX_ARGS_DEPTH + 1,
                            std::size_t{1000}}) {
    // Arrays and objects alternate, each holding a scalar beside the next level.
    std::string text;
    // Even levels open an object and odd ones an array, so depth 3 gives {"k":[0,{"k":0}]} once
    // the loop below has closed them in reverse.
    for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "[0," : R"({"k":)";
    text += "0";
    for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "]" : "}";
    // A depth equal to the limit is still allowed.
    const bool over = depth > MAX_ARGS_DEPTH;
    EXPECT_EQ(args_text_over_limit(text).has_value(), over) << depth;
    EXPECT_EQ(args_over_depth_limit(json::parse(text)).has_value(), over) << depth;
  }
  // Many values side by side are no deeper than one.
  std::string wide = "[[]";
  // Makes 10,001 empty lists inside one, a depth of 2; a measure that failed to step back after
  // each list would count thousands of levels.
  for (int i = 0; i < 10'000; ++i) wide += ",[]";
  wide += "]";
  EXPECT_FALSE(args_over_depth_limit(json::parse(wide)).has_value());
}

}  // namespace
}  // namespace pelune
