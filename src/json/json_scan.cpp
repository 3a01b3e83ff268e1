/*
 * Walks a JSON text once from left to right and reports what it meets to a handler, without
 * building a tree or calling itself for nested values. The outer loop of scan reads one value; the
 * inner loop then handles commas and closing brackets until another value is due or the text ends.
 * The scan functions share the cursor p_, and stack_ remembers which containers are open. The
 * first syntax error or false answer from the handler ends the scan, so events already delivered
 * may belong to a text that is rejected in the end.
 */
#include "json/json_scan.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pelune {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// Callers pass no surrogates; scan_string has paired or refused them before.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void JsonScanner::skip_space() {
  while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
}

// Moves the cursor only on a full match. What follows the word is left to the separator loop in
// scan, which is where "trueX" fails.
bool JsonScanner::scan_literal(std::string_view word) {
  if (static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0)
    return false;
  p_ += word.size();
  return true;
}

// At the opening quotation mark.
bool JsonScanner::scan_string(std::string_view& out) {
  // Without an escape the result points into the input itself; with one it points into scratch_,
  // which the next escaped string overwrites. A handler that keeps the text must therefore copy
  // it.
  const char* start = ++p_;
  // Fast path: no escape, the text is the bytes as they stand.
  while (p_ < end_) {
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      out = std::string_view(start, p_ - start);
      ++p_;
      return true;
    }
    if (c == '\\') break;
    if (c < 0x20) return false;
    ++p_;
  }
  if (p_ >= end_) return false;
  // The cursor still stands on the backslash, so the clean part is copied once and the loop below
  // starts with the escape.
  scratch_.assign(start, p_);
  while (p_ < end_) {
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      out = scratch_;
      return true;
    }
    if (c < 0x20) return false;
    if (c != '\\') {
      scratch_.push_back(static_cast<char>(c));
      ++p_;
      continue;
    }
    if (++p_ >= end_) return false;
    switch (*p_++) {
      case '"':
        scratch_.push_back('"');
        break;
      case '\\':
        scratch_.push_back('\\');
        break;
      case '/':
        scratch_.push_back('/');
        break;
      case 'b':
        scratch_.push_back('\b');
        break;
      case 'f':
        scratch_.push_back('\f');
        break;
      case 'n':
        scratch_.push_back('\n');
        break;
      case 'r':
        scratch_.push_back('\r');
        break;
      case 't':
        scratch_.push_back('\t');
        break;
      case 'u': {
        auto read_hex4 = [&](char32_t& v) {
          // The length is checked before any digit is read, so an escape cut off by the end of the
          // text is refused.
          if (end_ - p_ < 4) return false;
          v = 0;
          for (int k = 0; k < 4; ++k) {
            const int h = hex_value(p_[k]);
            if (h < 0) return false;
            v = (v << 4) | static_cast<char32_t>(h);
          }
          p_ += 4;
          return true;
        };
        char32_t cp;
        if (!read_hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          char32_t low;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          // Each half of the pair gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// The value is the magnitude without its sign, so -5 gives Negative and 5. For Float it holds just
// the integer digits, possibly wrapped (12.5 gives 12), and is not the number's value.
bool JsonScanner::scan_number(JsonNumberKind& kind, std::uint64_t& value) {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (p_ >= end_ || !is_digit(*p_)) return false;
  bool fits = true;
  value = 0;
  if (*p_ == '0') {
    // Nothing but a fraction or exponent may follow a leading zero; in "01" the 1 is left over and
    // the separator loop in scan refuses it.
    ++p_;
  } else {
    while (p_ < end_ && is_digit(*p_)) {
      const unsigned d = static_cast<unsigned>(*p_ - '0');
      // Tested before multiplying, as unsigned overflow wraps silently. With 1844674407370955161
      // read so far, a 5 still fits and gives the 64-bit maximum, while a 6 does not. Once false,
      // fits stays false, but the digits are still consumed.
      if (value > (UINT64_MAX - d) / 10) fits = false;
      value = value * 10 + d;
      ++p_;
    }
  }
  bool is_float = false;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ >= end_ || !is_digit(*p_)) return false;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ >= end_ || !is_digit(*p_)) return false;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  // The magnitude of INT64_MIN is one more than INT64_MAX, so -9223372036854775808 stays Negative
  // and the next lower number becomes Float.
  if (is_float || !fits || (negative && value > static_cast<std::uint64_t>(INT64_MAX) + 1)) {
    // Like a parser that holds it as a double: a value beyond its range is an error.
    const std::string token(start, p_);
    // strtod gives infinity for a token such as 1e400. It needs a closing NUL, which the input
    // view may lack, hence the copy.
    if (!std::isfinite(std::strtod(token.c_str(), nullptr))) return false;
    kind = JsonNumberKind::Float;
  } else {
    kind = negative ? JsonNumberKind::Negative : JsonNumberKind::Unsigned;
  }
  return true;
}

bool JsonScanner::scan(std::string_view text, JsonScanHandler& h) {
  p_ = text.data();
  end_ = p_ + text.size();
  stack_.clear();
  skip_space();
  // Each turn reads one value, then the separators up to the next value or the end.
  for (;;) {
    if (p_ >= end_) return false;
    std::string_view s;
    switch (*p_) {
      case '{':
        ++p_;
        if (!h.start_object()) return false;
        skip_space();
        if (p_ < end_ && *p_ == '}') {
          ++p_;
          if (!h.end_object()) return false;
          break;
        }
        // Pushed only once the object is known not to be empty, since an empty one is opened and
        // closed above without touching the stack.
        stack_.push_back('{');
        if (p_ >= end_ || *p_ != '"' || !scan_string(s) || !h.key(s)) return false;
        skip_space();
        if (p_ >= end_ || *p_++ != ':') return false;
        skip_space();
        continue;
      case '[':
        ++p_;
        if (!h.start_array()) return false;
        skip_space();
        if (p_ < end_ && *p_ == ']') {
          ++p_;
          if (!h.end_array()) return false;
          break;
        }
        stack_.push_back('[');
        continue;
      case '"':
        if (!scan_string(s) || !h.string(s)) return false;
        break;
      case 't':
        if (!scan_literal("true") || !h.boolean(true)) return false;
        break;
      case 'f':
        if (!scan_literal("false") || !h.boolean(false)) return false;
        break;
      case 'n':
        if (!scan_literal("null") || !h.null()) return false;
        break;
      // Whatever starts no other value is tried as a number, so a stray character, or the ']'
      // after the comma in "[1,]", fails here.
      default: {
        JsonNumberKind kind;
        std::uint64_t value;
        if (!scan_number(kind, value) || !h.number(kind, value)) return false;
      }
    }
    // After a value: close containers, or move to the next element or member.
    for (;;) {
      skip_space();
      // With no container open the value was the outermost one, and anything but white space after
      // it makes the text invalid.
      if (stack_.empty()) return p_ == end_;
      if (p_ >= end_) return false;
      const char open = stack_.back();
      const char c = *p_++;
      if (c == ',') {
        skip_space();
        if (open == '{') {
          // A comma in an object must lead to another key, which refuses "{"a":1,}".
          if (p_ >= end_ || *p_ != '"' || !scan_string(s) || !h.key(s)) return false;
          skip_space();
          if (p_ >= end_ || *p_++ != ':') return false;
          skip_space();
        }
        break;
      }
      // The bracket must match the innermost open container. The container just closed is itself a
      // finished value, so the loop goes round again for what follows it.
      if (c == (open == '{' ? '}' : ']')) {
        stack_.pop_back();
        if (!(open == '{' ? h.end_object() : h.end_array())) return false;
        continue;
      }
      return false;
    }
  }
}

}  // namespace pelune
