#include "tarnkit/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tarnkit/error.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnkit::json {
namespace {

using Json = nlohmann::ordered_json;

// ---- What values take in memory

// What values take in memory once read, counted as the reader builds them and,
// for the text it writes, by the writer: about what the allocator hands out,
// with room for the containers to grow.
// A value's place in its list, twice over for the spare room:
constexpr std::size_t VALUE_COST = 2 * sizeof(Json);
// The block that holds a string, a list or an object, with the allocator's own share:
constexpr std::size_t BOX_COST = sizeof(std::string) + 16;
// A member of an object beyond its value: its place while the object is read,
// twice over, its place in the object, and its entry in the index of keys.
constexpr std::size_t MEMBER_COST = 4 * (sizeof(std::string) + sizeof(Json));
// The memory that reading a text may take: a little, and then so much per byte
// of text. Files of settings and lists stay far within it; a text packed with
// tiny values (an empty string in every four bytes, say) does not.
constexpr std::size_t BUDGET_BASE = std::size_t{1} << 20;
constexpr std::size_t BUDGET_PER_BYTE = 16;

std::size_t budget(std::size_t text_size) {
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    if (text_size >= (most - BUDGET_BASE) / BUDGET_PER_BYTE) return most;
    return BUDGET_BASE + BUDGET_PER_BYTE * text_size;
}

// The heap block of a text, when it is too long to be held inside the string.
std::size_t text_cost(const std::string& text) {
    static const std::size_t held_inside = std::string().capacity();
    return text.size() > held_inside ? text.size() + 1 : 0;
}

// What `value` takes, apart from its elements or members.
std::size_t value_cost(const Json& value) {
    if (value.is_string())
        return VALUE_COST + BOX_COST + text_cost(value.get_ref<const std::string&>());
    return value.is_structured() ? VALUE_COST + BOX_COST : VALUE_COST;
}

// What a member of an object takes beyond its value.
std::size_t member_cost(const std::string& key) {
    return MEMBER_COST + text_cost(key);
}

// ---- Writing

// What the writers below write to: a text, or a count of the bytes that the
// text would hold.
struct Count {
    std::size_t bytes = 0;
    Count& operator+=(char) {
        ++bytes;
        return *this;
    }
    Count& operator+=(const char* text) {
        bytes += std::char_traits<char>::length(text);
        return *this;
    }
    void append(std::string_view text) { bytes += text.size(); }
};

template <class Out>
void append_unicode_escape(char32_t unit, Out& out) {
    static constexpr char hex[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           hex[(unit >> 12) & 0xF],
                           hex[(unit >> 8) & 0xF],
                           hex[(unit >> 4) & 0xF],
                           hex[unit & 0xF]};
    out.append(std::string_view(escape, sizeof escape));
}

// Characters that stand for themselves inside a string, when written and when read.
bool is_plain(char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// The two-character escape of `c`, if it has one.
const char* short_escape(char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

template <class Out>
void write_string(std::string_view text, Out& out) {
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t run = at;
        while (at < text.size() && is_plain(text[at]))
            ++at;
        out.append(text.substr(run, at - run));
        if (at == text.size()) break;
        const utf8::Decoded d = utf8::decode(text, at);
        if (d.length == 0) {
            throw InputError("A text holds bytes that are not UTF-8 (at byte " +
                             std::to_string(at + 1) + " of " + std::to_string(text.size()) +
                             "), so it cannot be saved as JSON.");
        }
        if (const char* escape = short_escape(text[at])) {
            out += escape;
        } else if (d.code_point < 0x10000) {
            append_unicode_escape(d.code_point, out);
        } else {
            const char32_t rest = d.code_point - 0x10000;
            append_unicode_escape(0xD800 + (rest >> 10), out);
            append_unicode_escape(0xDC00 + (rest & 0x3FF), out);
        }
        at += d.length;
    }
    out += '"';
}

template <typename Integer>
void write_integer(Integer n, std::string& out) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// The shortest digits that read back as `d`: plain while the decimal exponent
// lies between -4 and 15, with at least one digit after the point; otherwise
// in exponent form, as std::to_chars gives it (1e-05, 2.5e-05, 1e+16).
void write_double(double d, std::string& out) {
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buffer[40];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    int exponent = 0;
    std::from_chars(scientific.data() + e + 2, end, exponent);
    if (scientific[e + 1] == '-') exponent = -exponent;
    if (exponent < -4 || exponent > 15) {
        out += scientific;
        return;
    }
    std::string_view mantissa = scientific.substr(0, e);
    if (mantissa.front() == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits(mantissa.substr(0, 1));
    if (mantissa.size() > 2) digits += mantissa.substr(2);
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
    }
}

void new_line(std::size_t depth, std::string& out) {
    out += LINE_BREAK;
    out.append(2 * depth, ' ');
}

// Writes `value` and adds what it takes in memory, once read back, to `cost`.
void write_value(const Json& value, std::size_t depth, std::string& out, std::size_t& cost) {
    cost += value_cost(value);
    if (value.is_structured() && depth >= MAX_DEPTH) {
        throw InputError("The data nests arrays and objects deeper than " +
                         std::to_string(MAX_DEPTH) + " levels, so it cannot be saved as JSON.");
    }
    switch (value.type()) {
        case Json::value_t::null:
            out += "null";
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            write_integer(value.get<std::int64_t>(), out);
            break;
        case Json::value_t::number_unsigned:
            write_integer(value.get<std::uint64_t>(), out);
            break;
        case Json::value_t::number_float:
            write_double(value.get<double>(), out);
            break;
        case Json::value_t::string:
            write_string(value.get_ref<const std::string&>(), out);
            break;
        case Json::value_t::array:
        case Json::value_t::object: {
            const bool object = value.is_object();
            if (value.empty()) {
                out += object ? "{}" : "[]";
                break;
            }
            out += object ? '{' : '[';
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it != value.begin()) out += ',';
                new_line(depth + 1, out);
                if (object) {
                    write_string(it.key(), out);
                    out += ": ";
                    cost += member_cost(it.key());
                }
                write_value(*it, depth + 1, out, cost);
            }
            new_line(depth, out);
            out += object ? '}' : ']';
            break;
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
            throw InputError("The data holds binary bytes, which cannot be saved as JSON.");
    }
}

// ---- Reading

// The members of an object being read. Unlike the object's own store, whose
// keys are const, these move when the list grows.
using PendingMembers = std::vector<std::pair<std::string, Json>>;

// Finds a member of the object being read by its key, so that an object of
// many members is read in linear time. Holds indices into `members`.
class MemberIndex {
  public:
    explicit MemberIndex(const PendingMembers& members)
        : _indices(8, ByKey{&members}, SameKey{&members}) {}

    // The index of an earlier member with the same key as the last one, if any.
    std::optional<std::size_t> add_last() {
        const auto [it, added] = _indices.insert(_indices.size());
        if (added) return std::nullopt;
        return *it;
    }

  private:
    struct ByKey {
        const PendingMembers* members;
        std::size_t operator()(std::size_t i) const {
            return std::hash<std::string>{}((*members)[i].first);
        }
    };
    struct SameKey {
        const PendingMembers* members;
        bool operator()(std::size_t a, std::size_t b) const {
            return (*members)[a].first == (*members)[b].first;
        }
    };
    std::unordered_set<std::size_t, ByKey, SameKey> _indices;
};

// Whether a number that std::from_chars found out of range is too large for a
// double (rather than too small): the decimal exponent of its first
// significant digit is positive.
bool too_large(std::string_view number) {
    if (number.front() == '-') number.remove_prefix(1);
    const std::size_t e = number.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t at = e + 1;
        const bool negative = number[at] == '-';
        if (number[at] == '-' || number[at] == '+') ++at;
        for (; at < number.size() && exponent < 1'000'000; ++at) {
            exponent = 10 * exponent + (number[at] - '0');
        }
        if (negative) exponent = -exponent;
    }
    const std::string_view digits = number.substr(0, e);
    const std::size_t point = std::min(digits.find('.'), digits.size());
    if (digits.front() != '0') return static_cast<long long>(point) - 1 + exponent > 0;
    const std::size_t significant = digits.find_first_not_of("0.");
    if (significant == std::string_view::npos) return false;
    return -static_cast<long long>(significant - point) + exponent > 0;
}

// Takes a value built from the text apart, children first, so that nothing of
// it is left to nlohmann's destructor, which allocates to take apart a value
// with children: giving memory back when reading fails, out of memory
// perhaps, must never need more of it. Values read nest at most MAX_DEPTH
// levels, which bounds the recursion.
void release(Json& value) noexcept {
    if (value.is_array()) {
        auto& elements = value.get_ref<Json::array_t&>();
        for (Json& element : elements)
            release(element);
        elements.clear();
    } else if (value.is_object()) {
        auto& members = value.get_ref<Json::object_t&>();
        for (auto& member : members)
            release(member.second);
        members.clear();
    }
}

void release(PendingMembers& members) noexcept {
    for (auto& member : members)
        release(member.second);
    members.clear();
}

class Reader {
  public:
    explicit Reader(std::string_view text) : _text(text), _budget(budget(text.size())) {}

    Json document() {
        if (_text.starts_with("\xEF\xBB\xBF")) fail("the text starts with a byte-order mark");
        skip_space();
        Json result = value();
        skip_space();
        if (_at != _text.size()) {
            release(result);
            fail("there is more text after the JSON value");
        }
        return result;
    }

  private:
    [[noreturn]] void fail(const std::string& reason) const {
        std::size_t line = 1;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < _at; ++i) {
            if (_text[i] == '\n') ++line, line_start = i + 1;
        }
        throw InputError("Not valid JSON at line " + std::to_string(line) + ", column " +
                         std::to_string(_at - line_start + 1) + ": " + reason + ".");
    }

    // Takes `bytes` from the budget, refusing the text once it is spent.
    void charge(std::size_t bytes) {
        if (bytes > _budget) {
            throw InputError("The JSON text is not read: its values would take more than " +
                             std::to_string(BUDGET_PER_BYTE) + " times its size in memory.");
        }
        _budget -= bytes;
    }

    bool at_end() const { return _at >= _text.size(); }
    bool next_is(char c) const { return !at_end() && _text[_at] == c; }
    bool next_is_digit() const { return !at_end() && _text[_at] >= '0' && _text[_at] <= '9'; }

    bool take(char c) {
        if (!next_is(c)) return false;
        ++_at;
        return true;
    }

    void skip_space() {
        while (next_is(' ') || next_is('\t') || next_is('\n') || next_is('\r'))
            ++_at;
    }

    void skip_digits() {
        while (next_is_digit())
            ++_at;
    }

    void enter() {
        if (++_depth > MAX_DEPTH) {
            fail("arrays and objects nest deeper than " + std::to_string(MAX_DEPTH) + " levels");
        }
        ++_at;
    }

    Json word(std::string_view spelling, Json meaning) {
        if (_text.substr(_at, spelling.size()) != spelling) fail("expected a value");
        _at += spelling.size();
        return meaning;
    }

    Json value() {
        if (at_end()) fail("the text ends where a value should be");
        if (next_is('{')) return object();
        if (next_is('[')) return array();
        Json result = scalar();
        charge(value_cost(result));
        return result;
    }

    // A value other than a list or an object.
    Json scalar() {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        switch (_text[_at]) {
            case '"':
                return string();
            case 't':
                return word("true", true);
            case 'f':
                return word("false", false);
            case 'n':
                return word("null", nullptr);
            case 'N':
                return word("NaN", std::numeric_limits<double>::quiet_NaN());
            case 'I':
                return word("Infinity", infinity);
            case '-':
                if (_text.substr(_at, 2) == "-I") return word("-Infinity", -infinity);
                return number();
            default:
                if (next_is_digit()) return number();
                fail("expected a value");
        }
    }

    // Each element is read into its place in the list, so that whatever has been
    // built is in `result` when reading fails, and is released from there.
    Json array() {
        enter();
        Json result = Json::array();
        charge(value_cost(result));
        try {
            auto& elements = result.get_ref<Json::array_t&>();
            skip_space();
            if (!take(']')) {
                do {
                    skip_space();
                    elements.emplace_back();
                    elements.back() = value();
                    skip_space();
                } while (take(','));
                if (!take(']')) fail("expected ',' or ']' after an element of a list");
            }
        } catch (...) {
            release(result);
            throw;
        }
        --_depth;
        return result;
    }

    Json object() {
        enter();
        Json result = Json::object();
        charge(value_cost(result));
        PendingMembers members;
        try {
            read_members(members);
            auto& store = result.get_ref<Json::object_t&>();
            store.reserve(members.size());
            // The keys are known to differ, so the store's own search is not needed.
            for (auto& [key, member] : members) {
                store.Json::object_t::Container::emplace_back(std::move(key), std::move(member));
            }
            --_depth;
            return result;
        } catch (...) {
            release(members);
            throw;
        }
    }

    void read_members(PendingMembers& members) {
        MemberIndex index(members);
        skip_space();
        if (take('}')) return;
        do {
            skip_space();
            if (!next_is('"')) fail("expected a key in double quotes");
            std::string key = string();
            charge(member_cost(key));
            skip_space();
            if (!take(':')) fail("expected ':' after a key");
            skip_space();
            members.emplace_back(std::move(key), nullptr);
            members.back().second = value();
            if (const auto earlier = index.add_last()) {
                // A repeated key keeps its first place and takes the last value.
                release(members[*earlier].second);
                members[*earlier].second = std::move(members.back().second);
                members.pop_back();
            }
            skip_space();
        } while (take(','));
        if (!take('}')) fail("expected ',' or '}' after a member of an object");
    }

    std::string string() {
        ++_at;
        std::string out;
        for (;;) {
            const std::size_t run = _at;
            while (!at_end() && is_plain(_text[_at]))
                ++_at;
            out.append(_text.substr(run, _at - run));
            if (at_end()) fail("a text is not closed with '\"'");
            const auto c = static_cast<unsigned char>(_text[_at]);
            if (c == '"') {
                ++_at;
                return out;
            }
            if (c == '\\') {
                escape(out);
            } else if (c < 0x20) {
                fail("a text holds a raw control character");
            } else {
                const utf8::Decoded d = utf8::decode(_text, _at);
                if (d.length == 0) fail("the bytes here are not UTF-8");
                out.append(_text.substr(_at, d.length));
                _at += d.length;
            }
        }
    }

    // Four hexadecimal digits after "\u".
    char32_t unicode_escape() {
        if (_text.substr(_at, 2) != "\\u") fail("expected a \\u escape");
        char32_t unit = 0;
        for (std::size_t k = 2; k < 6; ++k) {
            const char c = _at + k < _text.size() ? _text[_at + k] : '\0';
            const int digit = utf8::hex_value(c);
            if (digit < 0) fail("expected four hexadecimal digits after \\u");
            unit = unit << 4 | static_cast<char32_t>(digit);
        }
        _at += 6;
        return unit;
    }

    void escape(std::string& out) {
        const char c = _at + 1 < _text.size() ? _text[_at + 1] : '\0';
        const char* simple = nullptr;
        switch (c) {
            case '"':
                simple = "\"";
                break;
            case '\\':
                simple = "\\";
                break;
            case '/':
                simple = "/";
                break;
            case 'b':
                simple = "\b";
                break;
            case 'f':
                simple = "\f";
                break;
            case 'n':
                simple = "\n";
                break;
            case 'r':
                simple = "\r";
                break;
            case 't':
                simple = "\t";
                break;
            case 'u':
                break;
            default:
                fail("unknown escape in a text");
        }
        if (simple) {
            out += simple;
            _at += 2;
            return;
        }
        const std::size_t start = _at;
        char32_t c32 = unicode_escape();
        if (c32 >= 0xD800 && c32 <= 0xDBFF) {
            const char32_t low = _text.substr(_at, 2) == "\\u" ? unicode_escape() : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                _at = start;
                fail("a \\u escape holds half of a surrogate pair without the other half");
            }
            c32 = 0x10000 + ((c32 - 0xD800) << 10) + (low - 0xDC00);
        } else if (c32 >= 0xDC00 && c32 <= 0xDFFF) {
            _at = start;
            fail("a \\u escape holds half of a surrogate pair without the other half");
        }
        utf8::append(c32, out);
    }

    // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    Json number() {
        const std::size_t start = _at;
        const bool negative = take('-');
        if (take('0')) {
            if (next_is_digit()) fail("a number starts with a needless zero");
        } else if (next_is_digit()) {
            skip_digits();
        } else {
            fail("expected a digit");
        }
        bool integral = true;
        if (take('.')) {
            integral = false;
            if (!next_is_digit()) fail("expected a digit after the decimal point");
            skip_digits();
        }
        if (next_is('e') || next_is('E')) {
            integral = false;
            ++_at;
            if (!take('+')) take('-');
            if (!next_is_digit()) fail("expected a digit in the exponent");
            skip_digits();
        }
        const std::string_view text = _text.substr(start, _at - start);
        const char* const first = text.data();
        const char* const last = first + text.size();
        if (integral && negative) {
            // -0 is the integer 0, which reads the same way whichever sign it has.
            std::int64_t n = 0;
            if (std::from_chars(first, last, n).ec == std::errc{}) {
                return n == 0 ? Json(std::uint64_t{0}) : Json(n);
            }
        } else if (integral) {
            std::uint64_t n = 0;
            if (std::from_chars(first, last, n).ec == std::errc{}) return n;
        }
        // Fractions, exponents and integers beyond 64 bits.
        double d = 0;
        if (std::from_chars(first, last, d).ec == std::errc::result_out_of_range) {
            d = too_large(text) ? std::numeric_limits<double>::infinity() : 0.0;
            if (negative) d = -d;
        }
        return d;
    }

    std::string_view _text;
    std::size_t _budget;  // bytes of memory that the values may still take
    std::size_t _at = 0;
    std::size_t _depth = 0;
};

}  // namespace

std::string Writer::element_start() const {
    std::string out;
    new_line(_depth, out);
    return out;
}

void Writer::_place() {
    if (_keyed) {
        _keyed = false;
        return;
    }
    if (_depth == 0) return;
    if (_filled[_depth - 1]) _out += ',';
    _filled[_depth - 1] = true;
    new_line(_depth, _out);
}

void Writer::_open(char bracket) {
    if (_depth == _MOST_DEPTH) throw std::logic_error("json::Writer nests too deeply");
    _place();
    _out += bracket;
    _open_brackets[_depth] = bracket;
    _filled[_depth] = false;
    ++_depth;
}

void Writer::close() {
    if (_depth == 0) throw std::logic_error("json::Writer has nothing open to close");
    --_depth;
    if (_filled[_depth]) new_line(_depth, _out);
    _out += _open_brackets[_depth] == '{' ? '}' : ']';
}

void Writer::key(std::string_view name) {
    _place();
    write_string(name, _out);
    _out += ": ";
    _keyed = true;
}

void Writer::value(std::string_view text) {
    _place();
    write_string(text, _out);
}

void Writer::value(bool yes) {
    _place();
    _out += yes ? "true" : "false";
}

void Writer::value(long long n) {
    _place();
    write_integer(n, _out);
}

void Writer::value(const nlohmann::ordered_json& v) {
    _place();
    std::size_t cost = 0;
    write_value(v, _depth, _out, cost);
}

std::size_t written_size(std::string_view text) {
    Count count;
    write_string(text, count);
    return count.bytes;
}

std::string write(const nlohmann::ordered_json& value) {
    std::string out;
    std::size_t cost = 0;
    write_value(value, 0, out, cost);
    // What the reader would refuse is not written, so that every file saved loads.
    if (cost > budget(out.size())) {
        throw InputError(
            "The data holds so many small values that reading it back would take more "
            "than " +
            std::to_string(BUDGET_PER_BYTE) +
            " times the size of its text in memory, so it cannot be saved as JSON.");
    }
    return out;
}

nlohmann::ordered_json read(std::string_view text) {
    return Reader(text).document();
}

}  // namespace tarnkit::json
