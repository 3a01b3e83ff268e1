/*
 * Checks, trims and cuts UTF-8 text without copying it: the trimming and prefix functions return
 * views into the caller's buffer. Only the validator accepts arbitrary bytes; the others rely on
 * its having passed, since they take sequence lengths from lead bytes or skip continuation bytes
 * without checking them. Trimming decodes a character at each end and asks the whitespace test
 * about it.
 */
#include "json/utf8.h"

#include <cstdint>
#include <cstring>

namespace pelune {
namespace {

unsigned char byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one character of valid UTF-8 starting at `i`; `len` receives its byte length.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  const unsigned char b0 = byte_at(s, i);
  if (b0 < 0x80) {
    len = 1;
    return b0;
  }
  std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  if (i + n > s.size()) {
    len = 1;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4. E2 80 83 gives
  // 2, then 0x80, then 0x2003.
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (byte_at(s, i + k) & 0x3F);
  len = n;
  return c;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Records are mostly ASCII: skip eight bytes at a time while no high bit is set.
    while (i + 8 <= n) {
      std::uint64_t word;
      // memcpy because the text may start at an unaligned address.
      std::memcpy(&word, text.data() + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    // The eight-byte skip can land exactly on the end, where no byte is left to read.
    if (i >= n) break;
    const unsigned char b0 = byte_at(text, i);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      if (b0 == 0xE0) lo = 0xA0;  // overlong
      if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;  // overlong
      if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      // A stray continuation byte, C0 or C1 (overlong by nature), or F5 and up.
      return false;
    }
    if (i + len > n) return false;
    const unsigned char b1 = byte_at(text, i + 1);
    if (b1 < lo || b1 > hi) return false;
    for (std::size_t k = 2; k < len; ++k)
      if (!is_continuation(byte_at(text, i + k))) return false;
    i += len;
  }
  return true;
}

bool is_unicode_whitespace(char32_t c) {
  if (c <= 0x7F) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len;
    if (!is_unicode_whitespace(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(byte_at(text, start))) --start;
    std::size_t len;
    const char32_t c = decode_at(text, start, len);
    // A character that does not end exactly at `end` is malformed, so trimming stops there.
    if (start + len != end || !is_unicode_whitespace(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t chars = 0; chars < count && i < text.size(); ++chars) {
    ++i;
    while (i < text.size() && is_continuation(byte_at(text, i))) ++i;
  }
  return text.substr(0, i);
}

}  // namespace pelune
