#include "tarnkit/error.hpp"

#include <algorithm>

#include "tarnkit/utf8.hpp"

namespace tarnkit {

namespace {

// Characters that would hide or move the text around them on screen: the C0
// and C1 controls and DEL, the zero-width characters and the bidirectional
// marks, embeddings, overrides and isolates.
bool is_hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

// "\u202e": every hidden character lies in the Basic Multilingual Plane.
void append_escape(char32_t c, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(c >> shift) & 0xf];
}

// A refusal is a finished sentence: it ends with a full stop, unless it
// ends with one already or with a question mark.
std::string finished(std::string message) {
    if (!message.ends_with('.') && !message.ends_with('?')) message += '.';
    return message;
}

// The first `most` characters of `text` as excerpt() shows them, then "…"
// where it goes on.
std::string shown_text(std::string_view text, int most) {
    std::string out;
    int count = 0;
    while (!text.empty()) {
        if (count == most) return out + "…";
        const auto [c, n] = utf8::decode(text);
        if (n == 0)
            out += "\uFFFD";
        else if (is_hidden(c))
            append_escape(c, out);
        else
            out.append(text.substr(0, n));
        text.remove_prefix(n == 0 ? 1 : n);
        ++count;
    }
    return out;
}

}  // namespace

std::string excerpt(std::string_view text) {
    return shown_text(text, 40);
}

std::string shown(std::string_view text) {
    return shown_text(text, -1);
}

bool is_plain(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

void refuse(const std::string& message) {
    throw InputError(finished(message));
}

void refuse(const std::string& message, std::string_view input) {
    throw InputError(finished(message + " (in " + excerpt(input) + ")"));
}

}  // namespace tarnkit
