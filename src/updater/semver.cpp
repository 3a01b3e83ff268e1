/*
 * Parses, orders and writes semantic versions. Parsing cuts the text from the right: build
 * metadata at the first plus, then the pre-release at the first hyphen, and what remains must be
 * three numbers. Ordering compares those numbers and then the pre-release lists. Parse failures
 * come back as text that quotes the input.
 */
#include "updater/semver.h"

#include <algorithm>
#include <charconv>

namespace pelune {

namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric field: digits without a leading zero, within 64 bits.
std::expected<std::uint64_t, std::string> parse_number(std::string_view s, std::string_view what) {
  if (!is_digits(s)) return std::unexpected(std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0')
    return std::unexpected(std::string(what) + " has a leading zero");
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The text is all digits here, so only overflow can fail: 18446744073709551615 is accepted,
  // 18446744073709551616 is not.
  if (ec != std::errc() || end != s.data() + s.size()) {
    return std::unexpected(std::string(what) + " is too large");
  }
  return v;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part, which
// the callers' checks then reject.
std::vector<std::string> split_dots(std::string_view s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    parts.emplace_back(s.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool an = is_digits(a);
  const bool bn = is_digits(b);
  if (an && bn) {
    // Without leading zeros a longer numeral is the larger number, whatever its size.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // At equal lengths the text order of digits is their numeric order, and without a conversion
    // nothing can overflow.
    return a.compare(b) <=> 0;
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The plus is sought first because build metadata may contain hyphens: "1.0.0+a-b" has the build
  // "a-b" and no pre-release.
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    v.build = split_dots(core.substr(plus + 1));
    core = core.substr(0, plus);
    for (const auto& id : v.build) {
      if (!is_identifier(id))
        return std::unexpected("invalid build metadata in \"" + std::string(text) + "\"");
    }
  }
  // Only the first hyphen splits: "1.0.0-rc-1.2" has the identifiers "rc-1" and "2".
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    v.pre_release = split_dots(core.substr(dash + 1));
    core = core.substr(0, dash);
    for (const auto& id : v.pre_release) {
      // Numeric pre-release identifiers may not have leading zeros, though build metadata may:
      // "1.0.0-01" fails and "1.0.0+01" passes. compare_identifier relies on this when it compares
      // lengths.
      if (!is_identifier(id) || (is_digits(id) && id.size() > 1 && id[0] == '0')) {
        return std::unexpected("invalid pre-release in \"" + std::string(text) + "\"");
      }
    }
  }
  const std::vector<std::string> numbers = split_dots(core);
  if (numbers.size() != 3) {
    return std::unexpected("\"" + std::string(text) + "\" is not MAJOR.MINOR.PATCH");
  }
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major version", "minor version", "patch version"};
  for (int i = 0; i < 3; ++i) {
    auto n = parse_number(numbers[i], names[i]);
    if (!n) return std::unexpected(n.error() + " in \"" + std::string(text) + "\"");
    *fields[i] = *n;
  }
  return v;
}

std::expected<SemVer, std::string> parse_feed_version(std::string_view text) {
  // A text of nothing but "v" characters becomes empty and then fails in parse_semver.
  const std::size_t first = text.find_first_not_of('v');
  return parse_semver(first == std::string_view::npos ? std::string_view{} : text.substr(first));
}

std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre_release.empty() != b.pre_release.empty()) {
    // A release ranks above any of its pre-releases.
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  // The shared identifiers are all equal here, so alpha.1 ranks above alpha.
  return a.pre_release.size() <=> b.pre_release.size();
}

std::string to_string(const SemVer& v) {
  std::string out =
      std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  auto append = [&out](char sep, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The separator precedes the first identifier only: "rc" and "1" become "-rc.1", and an
      // empty list writes nothing.
      out += i == 0 ? sep : '.';
      out += ids[i];
    }
  };
  append('-', v.pre_release);
  append('+', v.build);
  return out;
}

}  // namespace pelune
