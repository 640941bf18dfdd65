// Strict UTF-8, shared by the readers and writers of the kit's core.
#pragma once

#include <cstddef>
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

}  // namespace tarnkit::utf8
