/*
 * Turns a report of the foreground application into a readable name. app_name_of chooses by kind:
 * an image path is decoded and cut to its last component, an app id is only decoded. Decoding
 * comes first, so the cut works on well-formed UTF-8, in which a separator byte is never part of a
 * longer character.
 */
#include "situational/app_name.h"

#include <cstddef>

namespace pelune {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
// The kernel marks the link of an executable that was replaced on disk (e.g. by an upgrade).
constexpr std::string_view DELETED_SUFFIX = " (deleted)";

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence at s[i], or 0; `valid_prefix` is how many bytes of an
// ill-formed one may be skipped as one replaced unit.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& valid_prefix) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  valid_prefix = 1;
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // The narrowed range for the second byte rejects overlong forms here and after F0; after F4 it
    // rejects values above U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i + k]);
    const bool ok = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!ok) return 0;
    // For E2 82 41 this reaches 2 before 41 fails, so the two bytes become one U+FFFD and the 41
    // is read afresh as "A".
    valid_prefix = k + 1;
  }
  return len;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t prefix = 1;
    const std::size_t len = sequence_length(bytes, i, prefix);
    if (len == 0) {
      out += REPLACEMENT;
      // prefix is at least 1, so the loop moves on even over a stray byte.
      i += prefix;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string app_name_from_image_path(std::string_view path) {
  std::string text = decode_utf8_lossy(path);
  std::string_view view = text;
  // The suffix goes before the trailing separators, as it stands behind them. "/usr/bin/foo
  // (deleted)" gives "foo", while "/" leaves nothing and comes back whole.
  if (view.ends_with(DELETED_SUFFIX)) view.remove_suffix(DELETED_SUFFIX.size());
  while (!view.empty() && (view.back() == '/' || view.back() == '\\')) view.remove_suffix(1);
  const std::size_t cut = view.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? view : view.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") return text;
  return std::string(name);
}

std::optional<std::string> app_name_of(const ForegroundApp& app) {
  switch (app.kind) {
    case ForegroundApp::Kind::ImagePath:
      return app_name_from_image_path(app.text);
    case ForegroundApp::Kind::AppId:
      if (app.text.empty()) return std::nullopt;
      return decode_utf8_lossy(app.text);
  }
  return std::nullopt;
}

}  // namespace pelune
