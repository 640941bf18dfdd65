// Strict UTF-8 and the small character rules shared by the readers and
// writers of the kit's core.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnkit::utf8 {

// One character decoded from UTF-8; length 0 where the bytes are not UTF-8.
struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The character that starts at byte `at` of `text`. Strict: no malformed or
// overlong sequence, no surrogate, nothing beyond U+10FFFF.
Decoded decode(std::string_view text, std::size_t at = 0);

// Appends `c` to `out` in UTF-8.
void append(char32_t c, std::string& out);

// ASCII white space: space, tab, line feed, carriage return, vertical tab, form feed.
constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// `c` in lower case when it is an ASCII capital letter; any other byte as it is.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of an ASCII hexadecimal digit (either case), or -1.
constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `text` without the white space at both ends: ASCII's and the Unicode spaces
// that pasted text brings along (no-break space, U+3000, next line and the rest).
std::string_view trim(std::string_view text);

// A path from UTF-8 text, whatever the system's own encoding of paths.
std::filesystem::path path(std::string_view text);

}  // namespace tarnkit::utf8
