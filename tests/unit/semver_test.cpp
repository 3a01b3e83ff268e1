/*
 * Checks version parsing and ordering: which texts parse, how two parsed versions compare, and how
 * a feed version loses its prefix. Most comparisons go through one helper that parses first, so a
 * parse failure is reported with the text that caused it. Precedence is tested apart from parsing
 * because build metadata is accepted in the text but has no say in the order.
 */
#include "updater/semver.h"

#include <gtest/gtest.h>

namespace pelune {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure it
// goes on with a default SemVer, so a later mismatch may only be a result of the first one.
SemVer must_parse(std::string_view text) {
  auto v = parse_semver(text);
  EXPECT_TRUE(v.has_value()) << text << ": " << (v ? "" : v.error());
  return v.value_or(SemVer{});
}

TEST(SemVer, PrecedenceTable) {
  // Each row is strictly below the next (the semver.org examples and the numeric rules).
  const char* ascending[] = {
      "0.3.9",
      "0.4.0-alpha",
      "0.4.0-alpha.1",
      "0.4.0-alpha.beta",
      "0.4.0-beta",
      "0.4.0-beta.2",
      "0.4.0-beta.11",
      "0.4.0-rc.1",
      "0.4.0",
      "0.4.1",
      "0.10.0",
      "1.0.0-0",
      "1.0.0-9",
      "1.0.0-10",
      "1.0.0-a",
      "1.0.0",
      "1.9.0",
      "1.10.0",
      "1.11.0",
      "2.0.0",
      "18446744073709551615.0.0",
  };
  // Compares all 21 rows in both directions and with themselves, so the order must also be
  // antisymmetric and reflexive.
  for (std::size_t i = 0; i < std::size(ascending); ++i) {
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      const auto order = semver_precedence(must_parse(ascending[i]), must_parse(ascending[j]));
      // The row positions give the expected order: rows 2 and 5 must compare as less, 5 and 2 as
      // greater.
      EXPECT_EQ(order, i <=> j) << ascending[i] << " vs " << ascending[j];
    }
  }
}

TEST(SemVer, BuildMetadataDoesNotCount) {
  EXPECT_EQ(semver_precedence(must_parse("1.0.0+20260101"), must_parse("1.0.0+exp.sha.5114f85")),
            std::strong_ordering::equal);
  EXPECT_EQ(semver_precedence(must_parse("1.0.0-rc.1+b1"), must_parse("1.0.0")),
            std::strong_ordering::less);
}

// Both numbers exceed 64 bits. Compared as text, the leading 9 would wrongly rank above the
// leading 1, so the 20-digit number must lose to the 21-digit one by size.
TEST(SemVer, LongNumericPreReleaseComparesNumerically) {
  EXPECT_EQ(semver_precedence(must_parse("1.0.0-99999999999999999999"),
                              must_parse("1.0.0-100000000000000000000")),
            std::strong_ordering::less);
}

TEST(SemVer, RejectsInvalid) {
  // The last entry is one above the largest unsigned 64-bit value, which the precedence table
  // accepts as a major version.
  const char* invalid[] = {
      "",
      "1",
      "1.2",
      "1.2.3.4",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "1.2.3-",
      "1.2.3-01",
      "1.2.3-a..b",
      "1.2.3+",
      "1.2.3+a_b",
      "a.b.c",
      " 1.2.3",
      "1.2.3 ",
      "v1.2.3",
      "-1.2.3",
      "1.2.-3",
      "18446744073709551616.0.0",
  };
  for (const char* text : invalid) EXPECT_FALSE(parse_semver(text).has_value()) << text;
}

TEST(SemVer, FeedVersionDropsLeadingVs) {
  const std::pair<const char*, const char*> cases[] = {
      {"v0.5.0", "0.5.0"},
      {"vv1.2.3-rc.1+build.7", "1.2.3-rc.1+build.7"},
      {"0.4.0", "0.4.0"},
  };
  for (const auto& [in, out] : cases) {
    auto v = parse_feed_version(in);
    ASSERT_TRUE(v.has_value()) << in;
    EXPECT_EQ(to_string(*v), out);
  }
  EXPECT_FALSE(parse_feed_version("v").has_value());
  // Only a lowercase v in front is dropped; an uppercase or trailing one makes the text invalid.
  EXPECT_FALSE(parse_feed_version("V1.0.0").has_value());
  EXPECT_FALSE(parse_feed_version("1.0.0v").has_value());
}

}  // namespace
}  // namespace pelune
