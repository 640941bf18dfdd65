// Private to the kit's core: what the list jobs (plan.cpp) and plan
// documents (plan_document.cpp) share. Address intervals and the fewest
// aligned blocks that cover them; the lines of a list; the words of a
// finding; request lines; the placement of requests around blocks already
// taken; and the rows of the kit's own CSV tables.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/plan_document.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnkit::plan::detail {

using ip::U128;

// ---- 128-bit arithmetic

inline constexpr U128 ONE{0, 1};

constexpr U128 minus(U128 a, U128 b) {
    return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
}
constexpr U128 operator^(U128 a, U128 b) {
    return {a.hi ^ b.hi, a.lo ^ b.lo};
}
constexpr U128 operator>>(U128 a, int bits) {
    if (bits == 0) return a;
    if (bits >= 128) return {};
    if (bits >= 64) return {0, a.hi >> (bits - 64)};
    return {a.hi >> bits, (a.lo >> bits) | (a.hi << (64 - bits))};
}

// The highest address of a family.
constexpr U128 top(int version) {
    return ip::hostmask(version, 0);
}

// The number of bits up to the highest one; 0 for 0.
constexpr int bit_length(U128 v) {
    return v.hi != 0 ? 128 - std::countl_zero(v.hi) : 64 - std::countl_zero(v.lo);
}

// 128 for 0.
constexpr int trailing_zeros(U128 v) {
    return v.lo != 0 ? std::countr_zero(v.lo) : v.hi != 0 ? 64 + std::countr_zero(v.hi) : 128;
}

Count to_count(U128 v);

// ---- Address intervals and blocks

struct Interval {
    U128 first;
    U128 last;
};

inline Interval interval_of(const ip::Network& net) {
    return {ip::network_address(net), ip::last_address(net)};
}

// Whether `inner` lies wholly inside `outer`, of the same family.
inline bool holds(const ip::Network& outer, const ip::Network& inner) {
    return inner.version == outer.version && inner.prefix >= outer.prefix &&
           ip::network_address({inner.address, inner.version, outer.prefix}) ==
               ip::network_address(outer);
}

// Calls take(first, prefix) for each of the fewest aligned blocks that cover
// `i`, ascending.
template <class Take>
void for_each_block(Interval i, int version, Take&& take) {
    const int w = ip::width(version);
    for (;;) {
        const U128 span = minus(i.last, i.first);
        const int fits = span == top(6) ? 128 : bit_length(span + ONE) - 1;
        const int bits = std::min({trailing_zeros(i.first), fits, w});
        take(i.first, w - bits);
        const U128 block_last = i.first | ip::hostmask(version, w - bits);
        if (block_last == i.last) return;
        i.first = block_last + ONE;
    }
}

// Appends to `out` the blocks of each interval that `each(take)` gives, in
// order; `each` is called twice, to count the blocks and then to make them,
// so that `out` takes no more room than they need.
template <class Each>
void append_blocks(int version, Each&& each, std::vector<ip::Network>& out) {
    std::size_t count = out.size();
    each([&](const Interval& i) { for_each_block(i, version, [&](U128, int) { ++count; }); });
    out.reserve(count);
    each([&](const Interval& i) {
        for_each_block(i, version, [&](U128 first, int prefix) {
            out.push_back({first, version, prefix});
        });
    });
}

// The fewest blocks that cover `i`, ascending.
std::vector<ip::Network> blocks_of(const Interval& i, int version);

// Calls take(gap) for each interval of `space` that none of the intervals
// `each(visit)` gives holds, ascending. Those come ascending by their first
// address; they may overlap, and lie in part or wholly outside `space`.
template <class Each, class Take>
void for_each_gap(const Interval& space, Each&& each, Take&& take) {
    U128 from = space.first;
    bool full = false;
    each([&](const Interval& i) {
        if (full || i.last < from || space.last < i.first) return;
        if (from < i.first) take(Interval{from, minus(i.first, ONE)});
        if (!(i.last < space.last))
            full = true;
        else
            from = i.last + ONE;
    });
    if (!full) take(Interval{from, space.last});
}

// The parts of `parent` that none of `used` holds, ascending; `used` are
// intervals of the parent's family, in any order, overlapping or not.
std::vector<Interval> free_intervals(const ip::Network& parent, std::vector<Interval> used);

// The same addresses in nibble-aligned blocks, as few as that allows: each
// block whose length is not a multiple of 4 becomes the blocks of the next
// multiple of 4 that it holds.
std::vector<ip::Network> nibble_aligned(const std::vector<ip::Network>& blocks);

// ---- Lines of a list

[[noreturn]] void refuse_too_many_lines();

// Calls take(line, text) for every line of `list`, the text without its LF
// and the CR before it; lines are numbered from `before` + 1.
template <class Take>
void for_each_line(std::string_view list, Take&& take, int before = 0) {
    int line = before;
    while (!list.empty()) {
        if (line == INT_MAX) refuse_too_many_lines();
        ++line;
        const std::size_t lf = list.find('\n');
        std::string_view text = list.substr(0, lf);
        list.remove_prefix(lf == std::string_view::npos ? list.size() : lf + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        take(line, text);
    }
}

// A line's entry: without its comment and the white space around it.
std::string_view entry_text(std::string_view line);

// `read()`, with `lead` ("Line 4: ") before the message of any refusal.
template <class Read>
auto with_lead(const std::string& lead, Read&& read) {
    try {
        return read();
    } catch (const InputError& e) {
        refuse(lead + e.what());
    }
}
// Refuses `message` as that of line `line`: "Line 4: ...".
[[noreturn]] void refuse_on_line(int line, const std::string& message);
// `read()`, its refusals told as those of line `line`. (The words are made
// only for a refusal: lists read millions of lines through here.)
template <class Read>
auto on_line(int line, Read&& read) {
    try {
        return read();
    } catch (const InputError& e) {
        refuse_on_line(line, e.what());
    }
}

// What `read(entry, line, index)` makes of each entry of `list`, a line
// each with a list's comments and blank lines; refused with `too_many()`
// when more than `most` come.
template <class TooMany, class Read>
auto read_lines(std::string_view list, std::size_t most, TooMany&& too_many, Read&& read) {
    std::vector<decltype(read(std::string_view(), 0, std::size_t{0}))> out;
    for_each_line(list, [&](int line, std::string_view row) {
        const std::string_view text = entry_text(row);
        if (text.empty()) return;
        if (out.size() == most) refuse(too_many());
        out.push_back(on_line(line, [&] { return read(text, line, out.size()); }));
    });
    return out;
}

// ---- The words of findings

inline constexpr std::size_t NAMED_CASES = 3;

// One case of a finding: `line` orders the cases; `a` and `b` are indexes
// into what the case is about (entries, blocks, requests).
struct Case {
    int line;
    std::size_t a;
    std::size_t b;

    friend bool operator<(const Case& x, const Case& y) {
        return x.line != y.line ? x.line < y.line : x.a != y.a ? x.a < y.a : x.b < y.b;
    }
};

// The first NAMED_CASES cases of a finding in case order, of however many
// are added: a finding names these and counts the rest by their lines.
class FirstCases {
  public:
    void add(const Case& c) {
        if (_size == NAMED_CASES && !(c < _cases[_size - 1])) return;
        std::size_t at = std::min(_size, NAMED_CASES - 1);
        for (; at > 0 && c < _cases[at - 1]; --at)
            _cases[at] = _cases[at - 1];
        _cases[at] = c;
        _size = std::min(_size + 1, NAMED_CASES);
    }
    bool empty() const { return _size == 0; }
    std::span<const Case> cases() const { return {_cases.data(), _size}; }

  private:
    std::array<Case, NAMED_CASES> _cases{};
    std::size_t _size = 0;
};

// A block as findings and refusals name it: "Sales (10.20.1.0/25)", its
// name trimmed; its network alone where it has no name.
std::string block_name(std::string_view name, const ip::Network& net);

// A name or other user text as a finding or a refusal quotes it: its
// excerpt in double quotes.
std::string quoted_text(std::string_view text);

// The lines a finding is about, a bit a line of the list while its entries
// are held; made into the finding's ascending numbers once they are given back.
class LineSet {
  public:
    explicit LineSet(std::size_t lines) : _seen(lines + 1) {}

    void add(int line) {
        const auto at = static_cast<std::size_t>(line);
        if (_seen[at]) return;
        _seen[at] = true;
        ++_size;
    }
    std::size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    std::vector<int> numbers() const;

  private:
    std::vector<bool> _seen;
    std::size_t _size = 0;
};

// A finding made while the list's entries are held, its lines still a set.
struct PendingFinding {
    Finding finding;
    LineSet lines;
};

std::vector<Finding> finished(std::vector<PendingFinding> pending);

// `name(case, detail, named)` appends a case's words to the detail and the
// lines it names to `named`. What the detail does not name is counted as
// "and 2 more lines", or whatever `unit` the lines number.
template <class Name>
PendingFinding make_finding(FindingKind kind, std::string_view lead, const FirstCases& cases,
                            LineSet lines, Name&& name, std::string_view unit = "line") {
    const FindingAbout& about = finding_about(kind);
    Finding f{
        kind, std::string(about.severity), std::string(about.title), std::string(lead) + ": ", {}};
    std::vector<int> named;
    for (const Case& c : cases.cases()) {
        if (!named.empty()) f.detail += "; ";
        name(c, f.detail, named);
    }
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    const std::size_t more = lines.size() - named.size();
    if (more > 0)
        f.detail += "; and " + subnet::counted(more, std::string("more ") + std::string(unit));
    f.detail += ".";
    return {std::move(f), std::move(lines)};
}

// Names the first of a run of `count` (two or more), line_at(k) the line of
// the kth and text_at(k) its words: "2, 5 and 9", or "2, 5, 9 and others";
// appends their lines to `named`.
template <class LineAt, class TextAt>
void name_run(std::size_t count, LineAt&& line_at, TextAt&& text_at, std::string& detail,
              std::vector<int>& named) {
    const std::size_t shown = std::min(count, NAMED_CASES);
    for (std::size_t k = 0; k < shown; ++k) {
        if (k > 0) detail += k + 1 == count ? " and " : ", ";
        detail += text_at(k);
        named.push_back(line_at(k));
    }
    if (count > shown) detail += " and others";
}
// A run named by its line numbers.
template <class LineAt>
void name_run(std::size_t count, LineAt&& line_at, std::string& detail, std::vector<int>& named) {
    name_run(
        count, line_at, [&](std::size_t k) { return std::to_string(line_at(k)); }, detail, named);
}

// Whether `text` is UTF-8 throughout.
bool is_utf8(std::string_view text);

// ---- Requests

// What a request line asks for: a block for a host count, a block of a
// prefix length ("/len") or one exact network.
enum class Size { hosts, length, network };

struct Request {
    std::string name;
    Size size;
    Count hosts;  // as asked, for Size::hosts
    U128 at;      // the network's address, for Size::network
    int asked;    // the prefix length before rounding to a nibble boundary
    int prefix;   // the block's
    int line;
};

// One request line: "name size" or "size", the size a host count, "/len" or
// a network. The last word is a network where it holds a ":" or more than
// one ".": "Cameras 33" asks for 33 hosts, "Cameras 2.5" for a count it
// refuses.
Request read_request(std::string_view text, int line, std::size_t number, const ip::Network& parent,
                     bool nibble);
// Every request line of `requests`, at most MOST_REQUESTS.
std::vector<Request> read_requests(std::string_view requests, const ip::Network& parent,
                                   bool nibble);

// The free space of a parent as its largest aligned blocks, a set of starts
// for each prefix length: the lowest free block of a length is the lowest
// start among the sets of that length and the shorter ones. Taking a block
// from a larger one leaves the larger one's other parts, each the largest
// free block there, so the sets stay the fewest blocks of the free space.
class FreeBlocks {
  public:
    // The parent's space that `used` (intervals of its family, in any
    // order) leaves.
    FreeBlocks(const ip::Network& parent, std::vector<Interval> used);

    const ip::Network& parent() const { return _parent; }
    // Takes the block `prefix` long at `first` (aligned) where it is free
    // as a whole; false where it is not.
    bool take(U128 first, int prefix);
    // Takes the lowest free block `prefix` long; nothing where none is left.
    std::optional<U128> take_lowest(int prefix);
    // The shortest prefix length of a free block; -1 where nothing is free.
    int largest() const;
    // The free blocks, ascending.
    std::vector<ip::Network> blocks() const;

  private:
    void _split(U128 first, int from, int to);

    ip::Network _parent;
    std::array<std::set<U128>, 129> _starts;
};

// The address of each request's block in the parent around the blocks
// already taken (`taken`, named in refusals): exact networks first, in line
// order, then the others largest first, ties in line order, each at the
// lowest free address aligned to its size. Throws InputError naming the line
// of the first that cannot be placed.
std::vector<U128> place_requests(const std::vector<Request>& wanted, std::span<const Block> taken,
                                 FreeBlocks& free);

// ---- The kit's own CSV tables, read back

// The CSV tables that the kit writes and a list reads back.
enum class CsvKind { records, blocks, plan, document };

struct CsvTable {
    CsvKind kind;
    std::string header;             // the header line, without its line break
    std::vector<std::string> keys;  // the header's fields
    std::size_t network;            // the field of each row's network

    // The field under `key`, or nothing.
    std::optional<std::size_t> field(std::string_view key) const;
};
// The table whose header line `first_line` is, or nullptr.
const CsvTable* csv_table(std::string_view first_line);
// The first line of a text, without its line break.
std::string_view first_line(std::string_view text);

// Calls take(line, fields, lines) for each record of RFC 4180 text (CR LF or
// LF after each): `line` the 1-based line it starts on, `fields` its fields
// without their quotes, `lines` how many lines it takes, more than one where
// a quoted field holds a line break. Refuses a quoted field left open.
void for_each_csv_record(
    std::string_view text,
    const std::function<void(int line, std::span<const std::string> fields, int lines)>& take);

// Calls take(line, fields, lines) for each row of `text`, whose first line
// is the header line of `table`, as for_each_csv_record gives them; blank
// lines are left out, and a row without a field for each of the header's
// refused naming its line.
void for_each_csv_row(
    std::string_view text, const CsvTable& table,
    const std::function<void(int line, std::span<const std::string> fields, int lines)>& take);

// "12345" as a count; nothing for anything but one to 39 digits 0 to 9
// holding at most 2^128.
std::optional<Count> read_digits(std::string_view text);

}  // namespace tarnkit::plan::detail
