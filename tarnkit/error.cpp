#include "tarnkit/error.hpp"

#include "tarnkit/utf8.hpp"

namespace tarnkit {

std::string excerpt(std::string_view text) {
    constexpr int most = 40;
    std::string out;
    int count = 0;
    while (!text.empty()) {
        if (count == most) return out + "…";
        const std::size_t n = utf8::decode(text).length;
        const unsigned char c = static_cast<unsigned char>(text[0]);
        if (n == 0)
            out += "\uFFFD";
        else if (c < 0x20 || c == 0x7f)
            out += ' ';
        else
            out.append(text.substr(0, n));
        text.remove_prefix(n == 0 ? 1 : n);
        ++count;
    }
    return out;
}

void refuse(const std::string& message) {
    throw InputError(message);
}

void refuse(const std::string& message, std::string_view input) {
    throw InputError(message + " (in " + excerpt(input) + ")");
}

}  // namespace tarnkit
