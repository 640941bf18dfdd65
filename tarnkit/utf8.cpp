/*
 * Turns UTF-8 bytes into code points and back, and strips white space that may take several bytes.
 * decode takes the sequence length from the lead byte, gathers six bits from each byte after it,
 * then refuses values that the bit patterns alone let through. trim relies on space_length, which
 * answers in bytes, so a cut never splits a space character. The functions share no state, and
 * malformed input to decode shows as length 0, not as an exception.
 */
#include "tarnkit/utf8.hpp"

namespace tarnkit::utf8 {

namespace {

// White space beyond ASCII's: the file and record separators, next line, the
// no-break and the other Unicode spaces.
constexpr std::string_view other_spaces[] = {
    "\x1c",   "\x1d",   "\x1e",   "\x1f",   "\u0085", "\u00a0", "\u1680", "\u2000",
    "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};

// The length of the white space character at the start (or the end) of text.
std::size_t space_length(std::string_view text, bool at_end) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(at_end ? text.back() : text.front());
    if (is_space(static_cast<char>(c))) return 1;
    // The others begin and end with 0x1c to 0x1f or a byte beyond ASCII.
    if (c < 0x1c || (c > 0x1f && c < 0x80)) return 0;
    for (std::string_view space : other_spaces)
        if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
    return 0;
}

}  // namespace

Decoded decode(std::string_view text, std::size_t at) {
    if (at >= text.size()) return {0, 0};
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return {0, 0};
    }
    // `at` is below the size here, so the unsigned subtraction cannot wrap.
    if (text.size() - at < length) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        value = (value << 6) | (next & 0x3F);
    }
    // 0xC0 0x80 passes the checks above but yields 0, below the 0x80 that two bytes must reach, so
    // it is refused as overlong.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {0, 0};
    return {value, length};
}

void append(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example, becomes 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace tarnkit::utf8

namespace tarnkit::utf8 {

std::string_view trim(std::string_view text) {
    // Ends on an empty text too, since space_length then gives 0.
    while (const std::size_t n = space_length(text, false))
        text.remove_prefix(n);
    while (const std::size_t n = space_length(text, true))
        text.remove_suffix(n);
    return text;
}

std::filesystem::path path(std::string_view text) {
    // The char8_t string selects the constructor that reads UTF-8; plain char would be read in the
    // system's encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace tarnkit::utf8
