#pragma once

#include <cstddef>
#include <string_view>

namespace pelune {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// True for every character with the Unicode White_Space property.
bool is_unicode_whitespace(char32_t c);

// Drops White_Space characters from both ends of valid UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

// The first `count` characters (not bytes) of valid UTF-8 text, or all of it when shorter.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace pelune
