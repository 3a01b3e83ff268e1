#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelune {

// Kinds of JSON number, as a parsed value would hold them.
enum class JsonNumberKind {
  Unsigned,  // no sign, fraction or exponent, and fits 64 bits
  Negative,  // a minus sign, no fraction or exponent
  Float,     // anything else
};

// Events of one JSON value; each answers false to stop the scan. Texts are unescaped and only
// valid during the call.
class JsonScanHandler {
 public:
  virtual ~JsonScanHandler() = default;
  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool number(JsonNumberKind kind, std::uint64_t unsigned_value) = 0;
  virtual bool string(std::string_view value) = 0;
  virtual bool start_object() = 0;
  virtual bool key(std::string_view name) = 0;
  virtual bool end_object() = 0;
  virtual bool start_array() = 0;
  virtual bool end_array() = 0;
};

// A strict RFC 8259 reader of one JSON value filling the whole text (only space, tab, line feed
// and carriage return around it) for the JSON Lines files, which are read often and whole:
// it builds nothing. The text must already be valid UTF-8. Rejects what nlohmann's parser
// rejects: bad escapes, unpaired surrogate escapes, raw control characters, a number too large
// for a double, a leading byte-order mark. Answers whether the text was one valid value and
// every event answered true.
class JsonScanner {
 public:
  bool scan(std::string_view text, JsonScanHandler& handler);

 private:
  bool scan_string(std::string_view& out);
  bool scan_number(JsonNumberKind& kind, std::uint64_t& value);
  bool scan_literal(std::string_view word);
  void skip_space();

  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::string scratch_;      // unescaped text of the current string
  std::vector<char> stack_;  // '{' or '[' per open container
};

}  // namespace pelune
