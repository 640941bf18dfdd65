#include "tarnkit/plan.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnkit::plan {

namespace {

using ip::U128;

// ---- 128-bit arithmetic

constexpr U128 ONE{0, 1};

constexpr U128 minus(U128 a, U128 b) {
    return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
}

// The highest address of a family.
constexpr U128 top(int version) {
    return ip::hostmask(version, 0);
}

// The number of bits up to the highest one; 0 for 0.
int bit_length(U128 v) {
    return v.hi != 0 ? 128 - std::countl_zero(v.hi) : 64 - std::countl_zero(v.lo);
}

// 128 for 0.
int trailing_zeros(U128 v) {
    return v.lo != 0 ? std::countr_zero(v.lo) : v.hi != 0 ? 64 + std::countr_zero(v.hi) : 128;
}

Count to_count(U128 v) {
    Count c = v.hi;
    c <<= 64;
    c += v.lo;
    return c;
}

// ---- Address intervals and blocks

struct Interval {
    U128 first;
    U128 last;
};

// The number of addresses in disjoint intervals. Their spans (size minus one)
// add up to at most 2^128 minus their number, so the sum fits in 128 bits.
Count address_count(const std::vector<Interval>& intervals) {
    U128 spans;
    std::uint64_t n = 0;
    for (const Interval& i : intervals) {
        spans = spans + minus(i.last, i.first);
        ++n;
    }
    return to_count(spans) + n;
}

// The prefix length of the aligned block that is exactly first..last, or -1.
int block_prefix(U128 first, U128 last, int version) {
    const U128 span = minus(last, first);
    if ((span & (span + ONE)) != U128{} || (first & span) != U128{}) return -1;
    return ip::width(version) - bit_length(span);
}

std::string address(U128 value, int version) {
    return ip::address_text(value, version);
}

// An interval as it would be listed: an address, a network or a range.
std::string interval_text(const Interval& i, int version) {
    if (i.first == i.last) return address(i.first, version);
    const int prefix = block_prefix(i.first, i.last, version);
    if (prefix >= 0) return ip::cidr_text({i.first, version, prefix});
    return address(i.first, version) + "-" + address(i.last, version);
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

// Appends to `out` the cidr texts of the blocks of each interval; refuses
// with `too_many`, before writing any, when `out` would pass MOST_BLOCKS.
void append_blocks(const std::vector<Interval>& intervals, int version, const std::string& too_many,
                   std::vector<std::string>& out) {
    std::size_t count = out.size();
    for (const Interval& i : intervals) {
        for_each_block(i, version, [&](U128, int) { ++count; });
        if (count > MOST_BLOCKS) refuse(too_many);
    }
    out.reserve(count);
    for (const Interval& i : intervals)
        for_each_block(i, version, [&](U128 first, int prefix) {
            out.push_back(ip::cidr_text({first, version, prefix}));
        });
}

std::string too_many_blocks(std::string_view what) {
    return std::string(what) + " would take more than " + subnet::grouped(MOST_BLOCKS) +
           " blocks, more than one answer may hold.";
}

// ---- Reading lists

// Calls take(line, text) for every line of `list`, the text without its LF
// and the CR before it.
template <class Take>
void for_each_line(std::string_view list, Take&& take) {
    int line = 0;
    while (!list.empty()) {
        if (line == INT_MAX)
            refuse("A list has at most " + subnet::grouped(INT_MAX) + " lines; this one has more.");
        ++line;
        const std::size_t lf = list.find('\n');
        std::string_view text = list.substr(0, lf);
        list.remove_prefix(lf == std::string_view::npos ? list.size() : lf + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        take(line, text);
    }
}

// A line's entry: without its comment and the white space around it.
std::string_view entry_text(std::string_view line) {
    return utf8::trim(line.substr(0, line.find('#')));
}

// `read()`, with the line number before the message of any refusal.
template <class Read>
auto on_line(int line, Read&& read) {
    try {
        return read();
    } catch (const InputError& e) {
        refuse("Line " + std::to_string(line) + ": " + e.what());
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The common forms "a.b.c.d" and "a.b.c.d/len", read quickly. Whatever else
// the network reader takes or refuses (masks, leading zeros, white space,
// comments, IPv6, ranges) gives nothing here, and is left to it.
std::optional<ip::Network> quick_ipv4(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (p == end || *p++ != '.')) return std::nullopt;
        if (p == end || !is_digit(*p)) return std::nullopt;
        unsigned octet = static_cast<unsigned>(*p++ - '0');
        for (int more = 0; octet != 0 && more < 2 && p != end && is_digit(*p); ++more)
            octet = octet * 10 + static_cast<unsigned>(*p++ - '0');
        if ((p != end && is_digit(*p)) || octet > 255) return std::nullopt;
        value = value << 8 | octet;
    }
    int prefix = 32;
    if (p != end) {
        if (*p++ != '/' || p == end || !is_digit(*p)) return std::nullopt;
        prefix = *p++ - '0';
        if (p != end && is_digit(*p)) prefix = prefix * 10 + (*p++ - '0');
        if (p != end || prefix > 32) return std::nullopt;
    }
    return ip::Network{{0, value}, 4, prefix};
}

// The range dash: a hyphen or an en dash, and its length.
std::pair<std::size_t, std::size_t> find_dash(std::string_view text) {
    const std::size_t hyphen = text.find('-');
    const std::size_t en_dash = text.find("\u2013");
    if (en_dash < hyphen) return {en_dash, 3};
    return {hyphen, 1};
}

struct Range {
    Interval interval;
    int version;
};

Range read_range(std::string_view first, std::string_view last) {
    const ip::Address a = ip::parse_address(first), b = ip::parse_address(last);
    if (a.version != b.version)
        refuse("Both ends of a range must be of one family: " + excerpt(first) + " is IPv" +
               std::to_string(a.version) + ", " + excerpt(last) + " is IPv" +
               std::to_string(b.version));
    if (b.value < a.value)
        refuse("The range runs backwards: " + excerpt(first) + " comes after " + excerpt(last));
    return {{a.value, b.value}, a.version};
}

// One entry of a list: the addresses it holds and its line. IPv4 entries
// keep their addresses in 32 bits, which halves what a long list takes.
template <class Address>
struct EntryOf {
    Address first;
    Address last;
    int line;
    bool partial_block;  // a range that is not one aligned block
};
using Entry4 = EntryOf<std::uint32_t>;
using Entry6 = EntryOf<U128>;

U128 wide(std::uint32_t a) {
    return {0, a};
}
U128 wide(U128 a) {
    return a;
}

// A network typed with host bits set, as typed.
struct Retyped {
    int line;
    ip::Network typed;
};

// Each family sorted by first address, then last address from the highest,
// then line. Findings number the entries IPv4 first, then IPv6.
struct List {
    std::vector<Entry4> v4;
    std::vector<Entry6> v6;
    std::vector<Retyped> host_bits;
    bool has_partial_blocks = false;
};

// An entry by its number.
struct Numbered {
    Interval interval;
    int version;
    int line;
};

Numbered entry_at(const List& list, std::size_t index) {
    if (index < list.v4.size()) {
        const Entry4& e = list.v4[index];
        return {{wide(e.first), wide(e.last)}, 4, e.line};
    }
    const Entry6& e = list.v6[index - list.v4.size()];
    return {{e.first, e.last}, 6, e.line};
}

void add_interval(const Interval& i, int version, int line, bool partial, List& list) {
    if (version == 4)
        list.v4.push_back({static_cast<std::uint32_t>(i.first.lo),
                           static_cast<std::uint32_t>(i.last.lo), line, partial});
    else
        list.v6.push_back({i.first, i.last, line, partial});
}

void add_network(const ip::Network& net, int line, List& list) {
    const U128 first = ip::network_address(net);
    add_interval({first, ip::last_address(net)}, net.version, line, false, list);
    if (first != net.address) list.host_bits.push_back({line, net});
}

// The entry of a line that is not in one of quick_ipv4's forms.
void add_entry(std::string_view text, int line, List& list) {
    const auto [dash, length] = find_dash(text);
    if (dash == std::string_view::npos) return add_network(ip::parse_network(text), line, list);
    const std::string_view first = utf8::trim(text.substr(0, dash));
    const std::string_view last = utf8::trim(text.substr(dash + length));
    if (first.empty() || last.empty())
        refuse("A range needs an address on each side of the dash", text);
    const Range r = read_range(first, last);
    const bool partial = block_prefix(r.interval.first, r.interval.last, r.version) < 0;
    add_interval(r.interval, r.version, line, partial, list);
    list.has_partial_blocks = list.has_partial_blocks || partial;
}

template <class Entry>
bool entry_order(const Entry& a, const Entry& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.last != b.last) return b.last < a.last;
    return a.line < b.line;
}

std::size_t top_bits(std::uint32_t a) {
    return a >> 16;
}
std::size_t top_bits(U128 a) {
    return static_cast<std::size_t>(a.hi >> 48);
}

// Sorts in entry_order: first into buckets by the top 16 bits of the first
// address, then each bucket on its own (the buckets of random lists hold a
// handful each).
template <class Entry>
void sort_entries(std::vector<Entry>& entries) {
    constexpr std::size_t BUCKETS = std::size_t{1} << 16;
    if (entries.size() < 4096) return std::sort(entries.begin(), entries.end(), entry_order<Entry>);
    std::vector<std::size_t> starts(BUCKETS + 1);
    for (const Entry& e : entries)
        ++starts[top_bits(e.first) + 1];
    for (std::size_t b = 0; b < BUCKETS; ++b)
        starts[b + 1] += starts[b];
    std::vector<Entry> sorted(entries.size());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (const Entry& e : entries)
        sorted[next[top_bits(e.first)]++] = e;
    for (std::size_t b = 0; b < BUCKETS; ++b)
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(starts[b]),
                  sorted.begin() + static_cast<std::ptrdiff_t>(starts[b + 1]), entry_order<Entry>);
    entries = std::move(sorted);
}

List read_list(std::string_view text) {
    List list;
    // An entry takes three bytes at least ("::" and LF), most take eight or more.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    list.v4.reserve(std::min({MOST_ENTRIES, lines + 1, text.size() / 8 + 1}));
    for_each_line(text, [&](int line, std::string_view row) {
        if (list.v4.size() + list.v6.size() == MOST_ENTRIES && !entry_text(row).empty())
            refuse("A list holds at most " + subnet::grouped(MOST_ENTRIES) +
                   " entries; this one has more.");
        if (const auto net = quick_ipv4(row)) return add_network(*net, line, list);
        const std::string_view entry = entry_text(row);
        if (!entry.empty()) on_line(line, [&] { add_entry(entry, line, list); });
    });
    sort_entries(list.v4);
    sort_entries(list.v6);
    return list;
}

// The addresses of one family's entries as disjoint, non-adjacent intervals, ascending.
template <class Entry>
std::vector<Interval> merged(const std::vector<Entry>& entries, int version) {
    std::vector<Interval> out;
    for (const Entry& e : entries) {
        const U128 first = wide(e.first), last = wide(e.last);
        if (!out.empty() && (out.back().last == top(version) || first <= out.back().last + ONE))
            out.back().last = out.back().last < last ? last : out.back().last;
        else
            out.push_back({first, last});
    }
    return out;
}

// ---- Findings

// One case of a finding: `line` orders the cases; `a` and `b` are indexes
// into the entries (or the retyped networks) that the case is about.
struct Case {
    int line;
    std::size_t a;
    std::size_t b;
};

constexpr std::size_t NAMED_CASES = 3;

std::string plural(std::size_t n, std::string_view word) {
    return subnet::grouped(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// Sorts line numbers and drops repeats; many of them through a table of lines seen.
void sort_lines(std::vector<int>& lines) {
    const int most = lines.empty() ? 0 : *std::max_element(lines.begin(), lines.end());
    if (lines.size() < 1024 || lines.size() < static_cast<std::size_t>(most) / 16) {
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return;
    }
    std::vector<bool> seen(static_cast<std::size_t>(most) + 1);
    for (int line : lines)
        seen[static_cast<std::size_t>(line)] = true;
    lines.clear();
    for (int line = 1; line <= most; ++line)
        if (seen[static_cast<std::size_t>(line)]) lines.push_back(line);
}

// `name(case, detail, named)` appends a case's words to the detail and the
// lines it names to `named`.
template <class Name>
Finding make_finding(std::string_view severity, std::string_view title, std::string_view lead,
                     std::vector<Case> cases, std::vector<int> lines, Name&& name) {
    Finding f{std::string(severity), std::string(title), std::string(lead) + ": ", {}};
    const auto shown = std::min(cases.size(), NAMED_CASES);
    std::partial_sort(cases.begin(), cases.begin() + static_cast<std::ptrdiff_t>(shown),
                      cases.end(), [](const Case& x, const Case& y) {
                          return std::tie(x.line, x.a, x.b) < std::tie(y.line, y.a, y.b);
                      });
    std::vector<int> named;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) f.detail += "; ";
        name(cases[i], f.detail, named);
    }
    sort_lines(lines);
    sort_lines(named);
    const std::size_t more = lines.size() - named.size();
    if (more > 0) f.detail += "; and " + plural(more, "more line");
    f.detail += ".";
    f.lines = std::move(lines);
    return f;
}

// What a sweep over the sorted entries finds.
struct Sweep {
    std::vector<std::pair<std::size_t, std::size_t>> duplicates;  // runs [first, end) of one block
    std::vector<Case> inside;   // a: the entry, b: the larger entry that holds it
    std::vector<Case> overlap;  // a: the entry, b: an earlier one it shares addresses with
    std::vector<int> overlap_lines;
};

// Entries that share addresses without one holding the other: each entry
// against those before it in order that reach into it. `all` holds every
// earlier entry still reaching this far, `unmarked` those not yet found in
// any overlap, so each is marked once. Entries are numbered from `offset`.
template <class Entry>
void sweep_overlaps(const std::vector<Entry>& entries, std::size_t offset, Sweep& out) {
    using Reach = std::pair<decltype(Entry::last), std::size_t>;  // last address, index
    const auto by_last = [](const Reach& x, const Reach& y) {
        return x.first < y.first || (x.first == y.first && x.second < y.second);
    };
    std::set<Reach, decltype(by_last)> all(by_last), unmarked(by_last);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const Reach from{e.first, 0};
        all.erase(all.begin(), all.lower_bound(from));
        unmarked.erase(unmarked.begin(), unmarked.lower_bound(from));
        // Earlier entries start at or before e; those ending inside e, before its end, overlap it.
        if (!all.empty() && all.begin()->first < e.last) {
            out.overlap.push_back({e.line, offset + i, offset + all.begin()->second});
            out.overlap_lines.push_back(e.line);
            while (!unmarked.empty() && unmarked.begin()->first < e.last) {
                out.overlap_lines.push_back(entries[unmarked.begin()->second].line);
                unmarked.erase(unmarked.begin());
            }
        }
        all.insert({e.last, i});
        unmarked.insert({e.last, i});
    }
}

template <class Entry>
void sweep(const std::vector<Entry>& entries, std::size_t offset, bool partial_blocks, Sweep& out) {
    std::optional<std::size_t> holder;  // the earlier entry that reaches furthest
    for (std::size_t i = 0; i < entries.size();) {
        const Entry& e = entries[i];
        std::size_t end = i + 1;
        while (end < entries.size() && entries[end].first == e.first && entries[end].last == e.last)
            ++end;
        if (end - i > 1) out.duplicates.emplace_back(offset + i, offset + end);
        if (holder && !(entries[*holder].last < e.last)) {
            for (std::size_t k = i; k < end; ++k)
                out.inside.push_back({entries[k].line, offset + k, offset + *holder});
        } else {
            holder = i;
        }
        i = end;
    }
    // Blocks are either nested or apart; only a range can overlap in part.
    if (partial_blocks) sweep_overlaps(entries, offset, out);
}

Sweep sweep(const List& list) {
    Sweep out;
    sweep(list.v4, 0, list.has_partial_blocks, out);
    sweep(list.v6, list.v4.size(), list.has_partial_blocks, out);
    return out;
}

std::string entry_name(const List& list, std::size_t index) {
    const Numbered e = entry_at(list, index);
    return interval_text(e.interval, e.version) + " on line " + std::to_string(e.line);
}

// The findings every list has, in their order, after `first` (a finding that
// only free_space makes).
std::vector<Finding> findings(const List& list, std::optional<Finding> first = std::nullopt) {
    std::vector<Finding> out;
    if (first) out.push_back(std::move(*first));
    Sweep s = sweep(list);
    const auto line_of = [&](std::size_t index) { return entry_at(list, index).line; };

    if (!s.overlap.empty())
        out.push_back(make_finding(
            "warning", "Overlapping entries", "Sharing some addresses", std::move(s.overlap),
            std::move(s.overlap_lines), [&](const Case& c, std::string& detail, auto& named) {
                const auto [x, y] = std::minmax(c.a, c.b, [&](std::size_t p, std::size_t q) {
                    return line_of(p) < line_of(q);
                });
                detail += entry_name(list, x) + " with " + entry_name(list, y);
                named.push_back(line_of(x));
                named.push_back(line_of(y));
            }));

    if (!s.duplicates.empty()) {
        std::vector<Case> cases;
        std::vector<int> lines;
        for (const auto& [begin, end] : s.duplicates) {
            cases.push_back({line_of(begin), begin, end});
            for (std::size_t k = begin; k < end; ++k)
                lines.push_back(line_of(k));
        }
        out.push_back(make_finding(
            "notice", "Duplicate entries", "Listed more than once", std::move(cases),
            std::move(lines), [&](const Case& c, std::string& detail, auto& named) {
                const Numbered e = entry_at(list, c.a);
                detail += interval_text(e.interval, e.version) + " on lines ";
                const std::size_t count = c.b - c.a, shown = std::min<std::size_t>(count, 3);
                for (std::size_t k = 0; k < shown; ++k) {
                    if (k > 0) detail += k + 1 == count ? " and " : ", ";
                    detail += std::to_string(line_of(c.a + k));
                    named.push_back(line_of(c.a + k));
                }
                if (count > shown) detail += " and others";
            }));
    }

    if (!list.host_bits.empty()) {
        std::vector<Case> cases;
        std::vector<int> lines;
        for (std::size_t k = 0; k < list.host_bits.size(); ++k) {
            cases.push_back({list.host_bits[k].line, k, 0});
            lines.push_back(list.host_bits[k].line);
        }
        out.push_back(make_finding(
            "notice", "Host bits set", "Read without their host bits", std::move(cases),
            std::move(lines), [&](const Case& c, std::string& detail, auto& named) {
                const Retyped& r = list.host_bits[c.a];
                detail += address(r.typed.address, r.typed.version) + "/" +
                          std::to_string(r.typed.prefix) + " on line " + std::to_string(r.line) +
                          " as " + ip::cidr_text(r.typed);
                named.push_back(r.line);
            }));
    }

    if (!s.inside.empty()) {
        std::vector<int> lines;
        for (const Case& c : s.inside)
            lines.push_back(c.line);
        out.push_back(make_finding(
            "notice", "Inside another entry", "Already held by a larger entry", std::move(s.inside),
            std::move(lines), [&](const Case& c, std::string& detail, auto& named) {
                detail += entry_name(list, c.a) + ", inside " + entry_name(list, c.b);
                named.push_back(c.line);
            }));
    }
    return out;
}

// ---- Requests

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = utf8::decode(text, at).length;
        if (n == 0) return false;
        at += n;
    }
    return true;
}

struct Request {
    std::string name;
    Count hosts;     // as asked; none for a "/len" request
    bool by_prefix;  // "/len"
    int prefix;
};

// One request line: "name size" or "size", the size a host count or "/len".
Request read_request(std::string_view text, std::size_t number, const ip::Network& parent,
                     bool nibble) {
    const int w = ip::width(parent.version);
    const auto space = std::find_if(text.rbegin(), text.rend(), utf8::is_space);
    const auto cut = static_cast<std::size_t>(space.base() - text.begin());
    const std::string_view size = text.substr(cut);
    Request r{cut == 0 ? "Subnet " + std::to_string(number)
                       : std::string(utf8::trim(text.substr(0, cut))),
              0, size.starts_with('/'), 0};
    if (!is_utf8(r.name)) refuse("The name is not UTF-8 text", r.name);
    if (r.by_prefix) {
        r.prefix = ip::parse_prefix_length(size.substr(1), parent.version);
    } else {
        r.hosts = subnet::host_count(size);
        if (r.hosts < 1) refuse("How many hosts?");
        const int bits = subnet::host_bits(r.hosts);
        if (bits > w)
            refuse(ip::cidr_text(parent) + " is not large enough for " + subnet::grouped(r.hosts) +
                   " hosts.");
        r.prefix = w - bits;
    }
    if (nibble && parent.version == 6) r.prefix -= r.prefix % 4;
    if (r.prefix < parent.prefix)
        refuse(excerpt(r.name) + " needs a /" + std::to_string(r.prefix) + ", larger than " +
               ip::cidr_text(parent) + ".");
    return r;
}

ip::Network read_parent(std::string_view text) {
    const ip::Network net = ip::read_network(text);
    return {ip::network_address(net), net.version, net.prefix};
}

}  // namespace

Summary summarise(std::string_view text) {
    const List list = read_list(text);
    Summary s;
    const std::vector<Interval> v4 = merged(list.v4, 4), v6 = merged(list.v6, 6);
    append_blocks(v4, 4, too_many_blocks("The summary"), s.networks);
    append_blocks(v6, 6, too_many_blocks("The summary"), s.networks);
    s.v4_addresses = address_count(v4);
    s.v6_addresses = address_count(v6);
    s.findings = findings(list);
    return s;
}

std::vector<std::string> range_to_cidrs(std::string_view first, std::string_view last) {
    const Range r = read_range(utf8::trim(first), utf8::trim(last));
    std::vector<std::string> out;
    append_blocks({r.interval}, r.version, too_many_blocks("The range"), out);
    return out;
}

FreeSpace free_space(std::string_view parent_text, std::string_view used) {
    const ip::Network parent = read_parent(parent_text);
    const U128 first = parent.address, last = ip::last_address(parent);
    const List list = read_list(used);

    // What no entry uses: the gaps between the parent's merged entries.
    std::vector<Interval> gaps;
    U128 from = first;
    bool full = false;
    for (const Interval& i : parent.version == 4 ? merged(list.v4, 4) : merged(list.v6, 6)) {
        if (i.last < from) continue;
        if (last < i.first) break;
        if (from < i.first) gaps.push_back({from, minus(i.first, ONE)});
        if (!(i.last < last)) {
            full = true;
            break;
        }
        from = i.last + ONE;
    }
    if (!full) gaps.push_back({from, last});
    FreeSpace out;
    append_blocks(gaps, parent.version, too_many_blocks("The free space"), out.free);
    out.free_addresses = address_count(gaps);

    std::vector<Case> cases;
    std::vector<int> lines;
    for (std::size_t k = 0; k < list.v4.size() + list.v6.size(); ++k) {
        const Numbered e = entry_at(list, k);
        const Interval& i = e.interval;
        if (e.version == parent.version && first <= i.first && i.last <= last) continue;
        const bool apart = e.version != parent.version || i.last < first || last < i.first;
        cases.push_back({e.line, k, apart ? 0u : 1u});
        lines.push_back(e.line);
    }
    std::optional<Finding> outside;
    if (!cases.empty())
        outside = make_finding("warning", "Outside the parent",
                               "Not inside " + ip::cidr_text(parent) + ", so not counted as used",
                               std::move(cases), std::move(lines),
                               [&](const Case& c, std::string& detail, auto& named) {
                                   detail += entry_name(list, c.a) + (c.b != 0 ? ", in part" : "");
                                   named.push_back(c.line);
                               });
    out.findings = findings(list, std::move(outside));
    return out;
}

Plan allocate(std::string_view parent_text, std::string_view requests, bool nibble) {
    const ip::Network parent = read_parent(parent_text);
    const int w = ip::width(parent.version);
    std::vector<Request> wanted;
    for_each_line(requests, [&](int line, std::string_view row) {
        const std::string_view text = entry_text(row);
        if (text.empty()) return;
        if (wanted.size() == MOST_REQUESTS)
            refuse("At most " + subnet::grouped(MOST_REQUESTS) +
                   " requests are planned at once; this list has more.");
        wanted.push_back(
            on_line(line, [&] { return read_request(text, wanted.size() + 1, parent, nibble); }));
    });

    // Every block is a power of two: count them by size, then add up.
    std::array<std::uint64_t, 129> by_bits{};
    for (const Request& r : wanted)
        ++by_bits[static_cast<std::size_t>(w - r.prefix)];
    Count needed = 0;
    for (int bits = 0; bits <= 128; ++bits)
        if (by_bits[static_cast<std::size_t>(bits)] != 0)
            needed += Count(by_bits[static_cast<std::size_t>(bits)]) << bits;
    const Count holds = Count(1) << (w - parent.prefix);
    if (needed > holds)
        refuse("These requests need " + subnet::grouped(needed) + " addresses; " +
               ip::cidr_text(parent) + " holds " + subnet::grouped(holds) + ".");

    // Largest first, each right after the one before: every block starts
    // aligned to its size, since none after it is larger.
    std::vector<std::size_t> order(wanted.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return wanted[a].prefix < wanted[b].prefix;
    });
    std::vector<U128> starts(wanted.size());
    U128 next = parent.address;
    for (std::size_t i : order) {
        starts[i] = next;
        next = next + (ONE << (w - wanted[i].prefix));
    }

    Plan plan;
    plan.allocations.reserve(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        Request& r = wanted[i];
        Allocation a{std::move(r.name), std::move(r.hosts),
                     subnet::describe(ip::cidr_text({starts[i], parent.version, r.prefix}))};
        if (r.by_prefix) a.hosts = a.block.usable;
        plan.allocations.push_back(std::move(a));
    }
    if (needed < holds)
        append_blocks({{next, ip::last_address(parent)}}, parent.version,
                      too_many_blocks("The free space"), plan.free);
    return plan;
}

}  // namespace tarnkit::plan
