// A plan document read in one pass over its text, with no JSON value built
// first: for the documents the kit writes and those like them, which are
// nearly all there are. Anything else it leaves to the full reader, which
// gives the same document or the refusal.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnkit/error.hpp"
#include "tarnkit/plan_blocks.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnkit::plan::detail {

namespace {

// The JSON of a document, one token at a time. Every reader returns false
// for what it does not take: the caller then gives the text up.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : _t(text) {}

    bool take(char c) {
        _space();
        if (_at == _t.size() || _t[_at] != c) return false;
        ++_at;
        return true;
    }
    bool word(std::string_view w) {
        _space();
        if (_t.substr(_at, w.size()) != w) return false;
        _at += w.size();
        return true;
    }
    bool at_end() {
        _space();
        return _at == _t.size();
    }

    // A string of printable ASCII and escapes; a raw byte beyond ASCII or
    // below a space, or an escape of NUL or of a lone surrogate, is not taken.
    bool string(std::string& out) {
        out.clear();
        if (!take('"')) return false;
        for (;;) {
            std::size_t end = _at;
            while (end < _t.size() && _t[end] >= 0x20 && _t[end] < 0x7f && _t[end] != '"' &&
                   _t[end] != '\\')
                ++end;
            if (end == _t.size() || (_t[end] != '"' && _t[end] != '\\')) return false;
            out.append(_t.data() + _at, end - _at);
            _at = end + 1;
            if (_t[end] == '"') return true;
            if (!_escape(out)) return false;
        }
    }

    // Digits without a leading zero, and nothing of a number after them.
    bool whole_number(std::uint64_t& out) {
        _space();
        const std::size_t start = _at;
        out = 0;
        while (_at < _t.size() && _t[_at] >= '0' && _t[_at] <= '9') {
            if (out > (UINT64_MAX - 9) / 10) return false;
            out = out * 10 + static_cast<std::uint64_t>(_t[_at++] - '0');
        }
        const std::size_t digits = _at - start;
        if (digits == 0 || (digits > 1 && _t[start] == '0')) return false;
        return _at == _t.size() || (_t[_at] != '.' && _t[_at] != 'e' && _t[_at] != 'E');
    }

  private:
    void _space() {
        while (_at < _t.size() &&
               (_t[_at] == ' ' || _t[_at] == '\n' || _t[_at] == '\r' || _t[_at] == '\t'))
            ++_at;
    }

    bool _hex4(char32_t& out) {
        if (_t.size() - _at < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = utf8::hex_value(_t[_at++]);
            if (v < 0) return false;
            out = out * 16 + static_cast<char32_t>(v);
        }
        return true;
    }

    // After a backslash.
    bool _escape(std::string& out) {
        if (_at == _t.size()) return false;
        const char c = _t[_at++];
        switch (c) {
            case '"':
            case '\\':
            case '/': out += c; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        char32_t code = 0;
        if (!_hex4(code) || code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            char32_t low = 0;
            if (!word("\\u") || !_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        utf8::append(code, out);
        return true;
    }

    std::string_view _t;
    std::size_t _at = 0;
};

// Reads `{"key": value, ...}`, each key once: member(key) reads the value of
// a key it knows and returns false for any other.
template <class Member>
bool object(Scanner& s, Member&& member) {
    if (!s.take('{')) return false;
    if (s.take('}')) return true;
    std::string key;
    do {
        if (!s.string(key) || !s.take(':') || !member(key)) return false;
    } while (s.take(','));
    return s.take('}');
}

// A network as a document holds it, host bits clear.
bool network(Scanner& s, std::string& text, ip::Network& out) {
    if (!s.string(text)) return false;
    try {
        out = ip::read_network(text);
    } catch (const InputError&) {
        return false;
    }
    return ip::masked(out) == out;
}

bool block(Scanner& s, std::string& text, Block& out) {
    bool seen[5] = {};
    const auto once = [&](int i) { return !std::exchange(seen[i], true); };
    const bool read = object(s, [&](const std::string& key) {
        if (key == "network") return once(0) && network(s, text, out.network);
        if (key == "name") return once(1) && s.string(out.name);
        if (key == "note") return once(2) && s.string(out.note);
        if (key == "hosts") {
            if (!once(3)) return false;
            if (s.word("null")) return true;
            if (!s.string(text)) return false;
            out.hosts = read_digits(text);
            return out.hosts.has_value();
        }
        if (key == "status") {
            if (!once(4) || !s.string(text)) return false;
            const std::optional<Status> status = status_from_name(text);
            if (status) out.status = *status;
            return status.has_value();
        }
        return false;
    });
    return read && seen[0];
}

}  // namespace

std::optional<Document> quick_document(std::string_view text) {
    Scanner s(text);
    Document doc;
    doc.blocks.reserve(text.size() / 128);  // about the size of a block in the kit's layout
    std::string value;
    bool seen[5] = {};
    const auto once = [&](int i) { return !std::exchange(seen[i], true); };
    const bool read = object(s, [&](const std::string& key) {
        if (key == "format") return once(0) && s.string(value) && value == DOCUMENT_FORMAT;
        if (key == "version") {
            std::uint64_t version = 0;
            return once(1) && s.whole_number(version) && version >= 1 &&
                   version <= static_cast<std::uint64_t>(DOCUMENT_VERSION);
        }
        if (key == "parent") return once(2) && network(s, value, doc.parent);
        if (key == "nibble") {
            if (!once(3)) return false;
            doc.nibble = s.word("true");
            return doc.nibble || s.word("false");
        }
        if (key == "blocks") {
            if (!once(4) || !s.take('[')) return false;
            if (s.take(']')) return true;
            do {
                if (!block(s, value, doc.blocks.emplace_back())) return false;
            } while (s.take(','));
            return s.take(']');
        }
        return false;
    });
    if (!read || !seen[0] || !seen[1] || !seen[2] || !s.at_end()) return std::nullopt;
    const auto by_address = [](const Block& a, const Block& b) { return a.network < b.network; };
    if (!std::is_sorted(doc.blocks.begin(), doc.blocks.end(), by_address))
        std::stable_sort(doc.blocks.begin(), doc.blocks.end(), by_address);
    return doc;
}

}  // namespace tarnkit::plan::detail
