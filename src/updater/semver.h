#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace pelune {

// A semantic version (semver.org 2.0.0).
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // ignored for precedence
};

// Strict parse of "MAJOR.MINOR.PATCH[-PRE][+BUILD]". The error says what is wrong.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

// The same after dropping leading "v" characters, as release feeds write tags.
std::expected<SemVer, std::string> parse_feed_version(std::string_view text);

// Precedence: numbers numerically, a pre-release below its release, identifiers pairwise
// (numeric ones numerically and below alphanumeric ones), the longer list higher on a tie.
std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b);

// Written out as parsed, build metadata included.
std::string to_string(const SemVer& v);

}  // namespace pelune
