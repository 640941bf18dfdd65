#include "tarnkit/plan.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/plan_blocks.hpp"
#include "tarnkit/utf8.hpp"
#include "tarnkit/workers.hpp"

namespace tarnkit::plan {

namespace {

using ip::U128;
using namespace detail;

// ---- Address intervals

// Counts the addresses of disjoint intervals. Their spans (size minus one)
// add up to at most 2^128 minus their number, so the sum fits in 128 bits.
class Counter {
  public:
    void add(const Interval& i) {
        _spans = _spans + minus(i.last, i.first);
        ++_intervals;
    }
    Count total() const { return to_count(_spans) + _intervals; }

  private:
    U128 _spans;
    std::uint64_t _intervals = 0;
};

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

// ---- Reading lists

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
// keep their addresses in 32 bits, which takes 12 bytes an entry where a
// list of ten million is read.
template <class Address>
struct EntryOf {
    Address first;
    Address last;
    int line;
};
// Room for values that is not set first, for what is written in full before
// it is read: a list of ten million entries is not written twice. The
// entries are plain aggregates, whose lifetime begins with their room.
template <class T>
struct Unset : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Unset<U>;
    };
    template <class U>
    void construct(U*) noexcept {
        static_assert(std::is_aggregate_v<U> && std::is_trivially_copyable_v<U>);
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class Entry>
using Entries = std::vector<Entry, Unset<Entry>>;

using Entry4 = EntryOf<std::uint32_t>;
using Entry6 = EntryOf<U128>;

U128 wide(std::uint32_t a) {
    return {0, a};
}
U128 wide(U128 a) {
    return a;
}
// And back, for an address of the entry's family.
void narrow(U128 a, std::uint32_t& out) {
    out = static_cast<std::uint32_t>(a.lo);
}
void narrow(U128 a, U128& out) {
    out = a;
}

// A network typed with host bits set, as typed.
struct Retyped {
    int line;
    ip::Network typed;
};

// Each family sorted by first address, then last address from the highest,
// then line. Findings number the entries IPv4 first, then IPv6. Of the
// networks typed with host bits set, the list keeps every line and the
// first few as typed, which the finding names.
struct List {
    std::size_t lines = 0;
    Entries<Entry4> v4;
    Entries<Entry6> v6;
    std::vector<int> host_bits_lines;
    std::vector<Retyped> host_bits_named;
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

// One part of a list's text, read on a thread of its own into its own
// places among the list's entries. Its lines are counted first, and its
// entries of each family by whether they hold a ":", as every IPv6 entry
// does and no IPv4 entry.
struct Part {
    std::string_view text;
    std::size_t lines = 0;
    std::size_t v4 = 0;
    std::size_t v6 = 0;
    // Where it goes: the lines before it, its first places in the list's
    // entries, and how many entries it may read before the list holds too many.
    int lines_before = 0;
    std::size_t v4_at = 0;
    std::size_t v6_at = 0;
    std::size_t most = 0;
    // What reading it finds besides the entries.
    std::vector<int> host_bits_lines;
    std::vector<Retyped> host_bits_named;
    bool partial_blocks = false;
};

void add_interval(const Interval& i, int version, int line, Part& part, List& list) {
    if (version == 4)
        list.v4.at(part.v4_at++) = {static_cast<std::uint32_t>(i.first.lo),
                                    static_cast<std::uint32_t>(i.last.lo), line};
    else
        list.v6.at(part.v6_at++) = {i.first, i.last, line};
}

void add_network(const ip::Network& net, int line, Part& part, List& list) {
    const U128 first = ip::network_address(net);
    add_interval({first, ip::last_address(net)}, net.version, line, part, list);
    if (first == net.address) return;
    part.host_bits_lines.push_back(line);
    if (part.host_bits_named.size() < NAMED_CASES) part.host_bits_named.push_back({line, net});
}

// The entry of a line: a network, an address or a range.
void add_entry(std::string_view text, int line, Part& part, List& list) {
    const auto [dash, length] = find_dash(text);
    if (dash == std::string_view::npos)
        return add_network(ip::parse_network(text), line, part, list);
    const std::string_view first = utf8::trim(text.substr(0, dash));
    const std::string_view last = utf8::trim(text.substr(dash + length));
    if (first.empty() || last.empty())
        refuse("A range needs an address on each side of the dash", text);
    const Range r = read_range(first, last);
    add_interval(r.interval, r.version, line, part, list);
    part.partial_blocks |= block_prefix(r.interval.first, r.interval.last, r.version) < 0;
}

void count_part(Part& part) {
    for_each_line(part.text, [&](int, std::string_view row) {
        ++part.lines;
        const std::string_view entry = entry_text(row);
        if (entry.empty()) return;
        ++(entry.find(':') == std::string_view::npos ? part.v4 : part.v6);
    });
}

void read_part(Part& part, List& list) {
    std::size_t entries = 0;
    for_each_line(
        part.text,
        [&](int line, std::string_view row) {
            const std::string_view entry = entry_text(row);
            if (entry.empty() || entries++ == part.most) return;
            on_line(line, [&] { add_entry(entry, line, part, list); });
        },
        part.lines_before);
}

// A function object, so that the sorts inline it.
constexpr auto entry_order = [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.last != b.last) return b.last < a.last;
    return a.line < b.line;
};

// The number of the bits that differ between the lowest and the highest
// first address of `entries`: below them, the list's addresses begin to differ.
template <class Entry>
int differing_bits(std::span<const Entry> entries) {
    U128 low = wide(entries.front().first), high = low;
    for (const Entry& e : entries) {
        low = std::min(low, wide(e.first));
        high = std::max(high, wide(e.first));
    }
    return bit_length(low ^ high);
}

// The eight bits of the first address from bit `shift` up.
template <class Entry>
std::size_t top_digit(const Entry& e, int shift) {
    return static_cast<std::size_t>((wide(e.first) >> shift).lo & 0xff);
}

// The shift of the pass after the one at `shift`; below bit 0 there is
// nothing left to sort by but the rest of the order (-1).
int next_shift(int shift) {
    return shift == 0 ? -1 : std::max(0, shift - 8);
}

// Sorts in entry_order, in place, by the eight bits of the first address
// from bit `shift` up, then each of the 256 buckets by the next eight bits,
// and so on down to buckets small enough for std::sort. Each pass moves
// every entry straight to its bucket's next free place; with 256 places
// being filled at once, the moves stay within the processor's caches. The
// buckets of the first pass are shared among `threads` threads.
template <class Entry>
void radix_sort(std::span<Entry> entries, int shift, std::size_t threads = 1) {
    if (entries.size() < 64 || shift < 0)
        return std::sort(entries.begin(), entries.end(), entry_order);
    const auto digit = [shift](const Entry& e) { return top_digit(e, shift); };
    std::array<std::size_t, 257> starts{};
    for (const Entry& e : entries)
        ++starts[digit(e) + 1];
    for (std::size_t b = 0; b < 256; ++b)
        starts[b + 1] += starts[b];
    std::array<std::size_t, 256> next;
    std::copy_n(starts.begin(), 256, next.begin());
    for (std::size_t b = 0; b < 256; ++b)
        while (next[b] < starts[b + 1]) {
            Entry& e = entries[next[b]];
            const std::size_t home = digit(e);
            if (home == b)
                ++next[b];
            else
                std::swap(e, entries[next[home]++]);
        }
    const auto sort_bucket = [&](std::size_t b) {
        radix_sort(entries.subspan(starts[b], starts[b + 1] - starts[b]), next_shift(shift));
    };
    if (threads > 1 && entries.size() >= 65536) return workers::run(256, threads, sort_bucket);
    for (std::size_t b = 0; b < 256; ++b)
        sort_bucket(b);
}

// Sorts as radix_sort does, with the first pass shared among threads too:
// each counts, then moves its share of the entries into a second room, at
// the places the counts give; the buckets are then sorted there.
template <class Entry>
void scatter_sort(Entries<Entry>& entries, int shift, std::size_t threads) {
    const std::size_t n = entries.size(), shares = threads;
    std::vector<std::array<std::size_t, 256>> places(shares, std::array<std::size_t, 256>{});
    const auto from = [&](std::size_t k) { return n * k / shares; };
    workers::run(shares, threads, [&](std::size_t k) {
        for (std::size_t i = from(k); i < from(k + 1); ++i)
            ++places[k][top_digit(entries[i], shift)];
    });
    std::array<std::size_t, 257> starts{};
    for (std::size_t b = 0, at = 0; b < 256; ++b) {
        starts[b] = at;
        for (std::size_t k = 0; k < shares; ++k)
            at += std::exchange(places[k][b], at);
        starts[b + 1] = at;
    }
    Entries<Entry> moved(n);
    workers::run(shares, threads, [&](std::size_t k) {
        for (std::size_t i = from(k); i < from(k + 1); ++i)
            moved[places[k][top_digit(entries[i], shift)]++] = entries[i];
    });
    entries.swap(moved);
    Entries<Entry>().swap(moved);
    workers::run(256, threads, [&](std::size_t b) {
        radix_sort(std::span<Entry>(entries).subspan(starts[b], starts[b + 1] - starts[b]),
                   next_shift(shift));
    });
}

// Lists whose entries take less than this are sorted with a second room for
// the first pass, on every thread.
constexpr std::size_t SCATTER_BYTES = std::size_t{64} << 20;

template <class Entry>
void sort_entries(Entries<Entry>& entries, std::size_t threads) {
    if (entries.empty()) return;
    const int shift = std::max(0, differing_bits<Entry>(entries) - 8);
    if (threads > 1 && entries.size() >= 65536 && entries.size() * sizeof(Entry) < SCATTER_BYTES)
        return scatter_sort(entries, shift, threads);
    radix_sort(std::span<Entry>(entries), shift, threads);
}

// The parts of a list's text, cut at line ends: one for a short list, and
// for a long one a few for each thread.
std::vector<Part> parts_of(std::string_view text, std::size_t threads) {
    constexpr std::size_t LEAST_BYTES = std::size_t{1} << 20;
    const std::size_t count = std::clamp<std::size_t>(text.size() / LEAST_BYTES, 1, 4 * threads);
    std::vector<Part> parts(threads == 1 ? 1 : count);
    std::size_t from = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::size_t to = text.size();
        if (k + 1 < parts.size()) {
            const std::size_t lf =
                text.find('\n', std::max(from, text.size() * (k + 1) / parts.size()));
            to = lf == std::string_view::npos ? text.size() : lf + 1;
        }
        parts[k].text = text.substr(from, to - from);
        from = to;
    }
    return parts;
}

[[noreturn]] void refuse_too_many_entries() {
    refuse("A list holds at most " + subnet::grouped(MOST_ENTRIES) +
           " entries; this one has more.");
}

// A list written as one of the kit's CSV tables, its first line the
// table's header line: the text of a list with each row's entry on the
// row's first line and every other line blank (the header, free rows, the
// lines that a quoted field's line breaks add), so that each line keeps its
// number. `entry(network, out)` appends the entry of a row's network field.
// Nothing for any other text, which is a list as it stands.
template <class Entry>
std::optional<std::string> csv_list(std::string_view text, Entry&& entry) {
    const CsvTable* table = csv_table(first_line(text));
    if (!table) return std::nullopt;
    const std::optional<std::size_t> status = table->field("status");
    std::string list = "\n";
    int next = 2;  // the number of the next line of `list`
    for_each_csv_row(text, *table, [&](int line, std::span<const std::string> fields, int lines) {
        list.append(static_cast<std::size_t>(line - next), '\n');
        if (!status || fields[*status] != "free") {
            const std::size_t from = list.size();
            entry(std::string_view(fields[table->network]), list);
            // A line break in a field is not one of the list's.
            std::replace_if(
                list.begin() + static_cast<std::ptrdiff_t>(from), list.end(),
                [](char c) { return c == '\n' || c == '\r'; }, ' ');
        }
        list.append(static_cast<std::size_t>(lines), '\n');
        next = line + lines;
    });
    return list;
}

// Reads a list in parts on every processor there is, each part's entries
// straight into their places; the result is the same as reading it line by
// line: the same entries, the same numbers, the first bad line's refusal.
// One of the kit's CSV tables is read as the list of its networks.
List read_list(std::string_view text) {
    if (const std::optional<std::string> csv =
            csv_list(text, [](std::string_view network, std::string& out) { out += network; }))
        return read_list(*csv);
    const std::size_t threads = workers::available();
    std::vector<Part> parts = parts_of(text, threads);
    workers::run(parts.size(), threads, [&](std::size_t k) { count_part(parts[k]); });

    std::size_t lines = 0, v4 = 0, v6 = 0, entries = 0, read = parts.size();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Part& part = parts[k];
        part.lines_before = static_cast<int>(std::min<std::size_t>(lines, INT_MAX));
        part.v4_at = v4;
        part.v6_at = v6;
        part.most = MOST_ENTRIES - entries;
        lines += part.lines;
        v4 += part.v4;
        v6 += part.v6;
        entries += part.v4 + part.v6;
        if (entries > MOST_ENTRIES) {
            read = k + 1;  // what comes after the entry past the bound is not read
            break;
        }
    }
    if (lines > static_cast<std::size_t>(INT_MAX)) refuse_too_many_lines();
    List list;
    list.lines = lines;
    list.v4.resize(v4);
    list.v6.resize(v6);
    workers::run(read, threads, [&](std::size_t k) { read_part(parts[k], list); });
    if (entries > MOST_ENTRIES) refuse_too_many_entries();

    for (Part& part : parts) {
        list.host_bits_lines.insert(list.host_bits_lines.end(), part.host_bits_lines.begin(),
                                    part.host_bits_lines.end());
        std::vector<int>().swap(part.host_bits_lines);
        for (const Retyped& r : part.host_bits_named)
            if (list.host_bits_named.size() < NAMED_CASES) list.host_bits_named.push_back(r);
        list.has_partial_blocks |= part.partial_blocks;
    }
    sort_entries(list.v4, threads);
    sort_entries(list.v6, threads);
    return list;
}

// Calls take(interval) for the addresses of one family's entries as disjoint,
// non-adjacent intervals, ascending.
template <class Entry, class Take>
void for_each_merged(const Entries<Entry>& entries, int version, Take&& take) {
    std::optional<Interval> open;
    for (const Entry& e : entries) {
        const U128 first = wide(e.first), last = wide(e.last);
        if (open && (open->last == top(version) || first <= open->last + ONE)) {
            open->last = std::max(open->last, last);
            continue;
        }
        if (open) take(*open);
        open = Interval{first, last};
    }
    if (open) take(*open);
}

// ---- Findings

// What a sweep over the sorted entries finds: the first cases of each kind
// and every line each is about.
struct Sweep {
    explicit Sweep(std::size_t lines)
        : duplicate_lines(lines), inside_lines(lines), overlap_lines(lines) {}

    FirstCases duplicates;  // a: the first entry of a run of one block, b: the run's end
    LineSet duplicate_lines;
    FirstCases inside;  // a: the entry, b: the larger entry that holds it
    LineSet inside_lines;
    FirstCases overlap;  // a: the entry, b: an earlier one it shares addresses with
    LineSet overlap_lines;
};

// Entries that share addresses without one holding the other: each entry
// against those before it in order that reach into it. `all` holds every
// earlier entry still reaching this far, `unmarked` those not yet found in
// any overlap, so each is marked once. Entries are numbered from `offset`.
template <class Entry>
void sweep_overlaps(const Entries<Entry>& entries, std::size_t offset, Sweep& out) {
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
            out.overlap.add({e.line, offset + i, offset + all.begin()->second});
            out.overlap_lines.add(e.line);
            while (!unmarked.empty() && unmarked.begin()->first < e.last) {
                out.overlap_lines.add(entries[unmarked.begin()->second].line);
                unmarked.erase(unmarked.begin());
            }
        }
        all.insert({e.last, i});
        unmarked.insert({e.last, i});
    }
}

template <class Entry>
void sweep(const Entries<Entry>& entries, std::size_t offset, bool partial_blocks, Sweep& out) {
    std::optional<std::size_t> holder;  // the earlier entry that reaches furthest
    for (std::size_t i = 0; i < entries.size();) {
        const Entry& e = entries[i];
        std::size_t end = i + 1;
        while (end < entries.size() && entries[end].first == e.first && entries[end].last == e.last)
            ++end;
        if (end - i > 1) {
            out.duplicates.add({e.line, offset + i, offset + end});
            for (std::size_t k = i; k < end; ++k)
                out.duplicate_lines.add(entries[k].line);
        }
        if (holder && !(entries[*holder].last < e.last)) {
            for (std::size_t k = i; k < end; ++k) {
                out.inside.add({entries[k].line, offset + k, offset + *holder});
                out.inside_lines.add(entries[k].line);
            }
        } else {
            holder = i;
        }
        i = end;
    }
    // Blocks are either nested or apart; only a range can overlap in part.
    if (partial_blocks) sweep_overlaps(entries, offset, out);
}

Sweep sweep(const List& list) {
    Sweep out(list.lines);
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
std::vector<PendingFinding> findings(List& list,
                                     std::optional<PendingFinding> first = std::nullopt) {
    std::vector<PendingFinding> out;
    if (first) out.push_back(std::move(*first));
    Sweep s = sweep(list);
    const auto line_of = [&](std::size_t index) { return entry_at(list, index).line; };

    if (!s.overlap.empty())
        out.push_back(make_finding(
            FindingKind::overlapping, "Sharing some addresses", s.overlap,
            std::move(s.overlap_lines), [&](const Case& c, std::string& detail, auto& named) {
                const auto [x, y] = std::minmax(c.a, c.b, [&](std::size_t p, std::size_t q) {
                    return line_of(p) < line_of(q);
                });
                detail += entry_name(list, x) + " with " + entry_name(list, y);
                named.push_back(line_of(x));
                named.push_back(line_of(y));
            }));

    if (!s.duplicates.empty())
        out.push_back(make_finding(
            FindingKind::duplicate, "Listed more than once", s.duplicates,
            std::move(s.duplicate_lines), [&](const Case& c, std::string& detail, auto& named) {
                const Numbered e = entry_at(list, c.a);
                detail += interval_text(e.interval, e.version) + " on lines ";
                name_run(
                    c.b - c.a, [&](std::size_t k) { return line_of(c.a + k); }, detail, named);
            }));

    if (!list.host_bits_lines.empty()) {
        LineSet lines(list.lines);
        for (int line : list.host_bits_lines)
            lines.add(line);
        std::vector<int>().swap(list.host_bits_lines);
        FirstCases cases;
        for (std::size_t k = 0; k < list.host_bits_named.size(); ++k)
            cases.add({list.host_bits_named[k].line, k, 0});
        out.push_back(
            make_finding(FindingKind::host_bits, "Read without their host bits", cases,
                         std::move(lines), [&](const Case& c, std::string& detail, auto& named) {
                             const Retyped& r = list.host_bits_named[c.a];
                             detail += address(r.typed.address, r.typed.version) + "/" +
                                       std::to_string(r.typed.prefix) + " on line " +
                                       std::to_string(r.line) + " as " + ip::cidr_text(r.typed);
                             named.push_back(r.line);
                         }));
    }

    if (!s.inside.empty())
        out.push_back(make_finding(
            FindingKind::inside, "Already held by a larger entry", s.inside,
            std::move(s.inside_lines), [&](const Case& c, std::string& detail, auto& named) {
                detail += entry_name(list, c.a) + ", inside " + entry_name(list, c.b);
                named.push_back(c.line);
            }));
    return out;
}

// The addresses of blocks that `each_block(take)` gives by their host bits,
// take(bits) a block, all told: every block is a power of two, so they are
// counted by size, then added up.
template <class EachBlock>
Count addresses_of(EachBlock&& each_block) {
    std::array<std::uint64_t, 129> by_bits{};
    each_block([&](int bits) { ++by_bits[static_cast<std::size_t>(bits)]; });
    Count total = 0;
    for (int bits = 0; bits <= 128; ++bits)
        if (by_bits[static_cast<std::size_t>(bits)] != 0)
            total += Count(by_bits[static_cast<std::size_t>(bits)]) << bits;
    return total;
}

// A plan's findings, in their order: the requests rounded to nibble
// boundaries, then the names given to more than one request.
std::vector<Finding> plan_findings(const std::vector<Request>& wanted) {
    std::vector<PendingFinding> out;
    const std::size_t last_line = wanted.empty() ? 0 : static_cast<std::size_t>(wanted.back().line);

    FirstCases rounded;
    LineSet rounded_lines(last_line);
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i].asked != wanted[i].prefix) {
            rounded.add({wanted[i].line, i, 0});
            rounded_lines.add(wanted[i].line);
        }
    if (!rounded.empty())
        out.push_back(make_finding(
            FindingKind::nibble_rounded, "Rounded to nibble boundaries", rounded,
            std::move(rounded_lines), [&](const Case& c, std::string& detail, auto& named) {
                const Request& r = wanted[c.a];
                detail += "line " + std::to_string(r.line) + ": /" + std::to_string(r.asked) +
                          " to /" + std::to_string(r.prefix);
                named.push_back(r.line);
            }));

    // The requests by name, each name's in line order; a run of one name
    // longer than one is a case, from its first index in `by_name` to its end.
    std::vector<std::size_t> by_name(wanted.size());
    for (std::size_t i = 0; i < by_name.size(); ++i)
        by_name[i] = i;
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](std::size_t a, std::size_t b) { return wanted[a].name < wanted[b].name; });
    FirstCases named_twice;
    LineSet named_lines(last_line);
    for (std::size_t i = 0; i < by_name.size();) {
        std::size_t end = i + 1;
        while (end < by_name.size() && wanted[by_name[end]].name == wanted[by_name[i]].name)
            ++end;
        if (end - i > 1) {
            named_twice.add({wanted[by_name[i]].line, i, end});
            for (std::size_t k = i; k < end; ++k)
                named_lines.add(wanted[by_name[k]].line);
        }
        i = end;
    }
    if (!named_twice.empty())
        out.push_back(make_finding(
            FindingKind::duplicate_names, "Used more than once", named_twice,
            std::move(named_lines), [&](const Case& c, std::string& detail, auto& named) {
                detail += quoted_text(wanted[by_name[c.a]].name) + " on lines ";
                name_run(
                    c.b - c.a, [&](std::size_t k) { return wanted[by_name[c.a + k]].line; }, detail,
                    named);
            }));
    return finished(std::move(out));
}

// Merges the entries in place into disjoint, non-adjacent intervals,
// ascending, each written over an entry already read; the rest is dropped,
// and its room given back where it is large.
template <class Entry>
void merge_entries(Entries<Entry>& entries, int version) {
    constexpr std::size_t LARGE_BYTES = std::size_t{64} << 20;
    std::size_t count = 0;
    for_each_merged(entries, version, [&](const Interval& i) {
        narrow(i.first, entries[count].first);
        narrow(i.last, entries[count].last);
        ++count;
    });
    if (entries.size() * sizeof(Entry) < LARGE_BYTES) return entries.resize(count);
    Entries<Entry> kept(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
    entries.swap(kept);
}

// Appends to `out` the blocks of merged entries, in order, and returns the
// addresses they hold. Many intervals are shared among threads: each counts
// the blocks of its share, then writes them to their places.
template <class Entry>
Count append_entry_blocks(const Entries<Entry>& intervals, int version,
                          std::vector<ip::Network>& out, std::size_t threads) {
    const std::size_t shares = intervals.size() < 65536 ? 1 : 4 * threads;
    std::vector<std::size_t> starts(shares + 1);
    std::vector<Counter> counters(shares);
    const auto share = [&](std::size_t k) {
        return std::span(intervals).subspan(
            intervals.size() * k / shares,
            intervals.size() * (k + 1) / shares - intervals.size() * k / shares);
    };
    workers::run(shares, threads, [&](std::size_t k) {
        for (const Entry& e : share(k)) {
            const Interval i{wide(e.first), wide(e.last)};
            counters[k].add(i);
            for_each_block(i, version, [&](U128, int) { ++starts[k + 1]; });
        }
    });
    starts[0] = out.size();
    for (std::size_t k = 0; k < shares; ++k)
        starts[k + 1] += starts[k];
    out.resize(starts[shares]);
    workers::run(shares, threads, [&](std::size_t k) {
        std::size_t at = starts[k];
        for (const Entry& e : share(k))
            for_each_block({wide(e.first), wide(e.last)}, version, [&](U128 first, int prefix) {
                out[at++] = {first, version, prefix};
            });
    });
    Count total = 0;
    for (const Counter& c : counters)
        total += c.total();
    return total;
}

// One range of a list of ranges: "first-last", "first - last" or "first last".
AddressRange read_range_line(std::string_view text, int line) {
    auto [dash, length] = find_dash(text);
    if (dash == std::string_view::npos) {
        const auto space = std::find_if(text.begin(), text.end(), utf8::is_space);
        dash = static_cast<std::size_t>(space - text.begin());
        length = dash == text.size() ? 0 : 1;
    }
    const std::string_view first = utf8::trim(text.substr(0, dash));
    const std::string_view last = utf8::trim(text.substr(std::min(text.size(), dash + length)));
    if (first.empty() || last.empty())
        refuse("A range is two addresses, first and last: 10.0.0.1-10.0.0.9 or 10.0.0.1 10.0.0.9",
               text);
    const ip::Address a = ip::parse_address(first);
    const Range r = read_range(first, last);
    return {line, a, {r.interval.last, r.version}};
}

}  // namespace

const FindingAbout& finding_about(FindingKind kind) {
    // In FindingKind's order.
    static constexpr FindingAbout ABOUT[] = {
        {"warning", "Outside the parent", "Widen the parent, or remove what lies outside it."},
        {"warning", "Overlapping entries", ""},
        {"notice", "Duplicate entries", "Remove the duplicate lines."},
        {"notice", "Host bits set", "Write each network with its network address."},
        {"notice", "Inside another entry", "Remove the lines that a larger entry already holds."},
        {"notice", "Rounded to nibble boundaries", ""},
        {"notice", "Duplicate names", "Give each request a name of its own."},
    };
    return ABOUT[static_cast<std::size_t>(kind)];
}

ip::Network read_parent(std::string_view text) {
    return ip::masked(ip::read_network(text));
}

Count block_addresses(std::span<const ip::Network> blocks) {
    return addresses_of([&](auto&& take) {
        for (const ip::Network& net : blocks)
            take(ip::width(net.version) - net.prefix);
    });
}

Summary summarise(std::string_view text) {
    List list = read_list(text);
    std::vector<PendingFinding> pending = findings(list);
    // The blocks come from the merged entries alone, so the entries' room
    // is given back before the blocks take theirs.
    merge_entries(list.v4, 4);
    merge_entries(list.v6, 6);
    const std::size_t threads = workers::available();
    Summary s;
    s.v4_addresses = append_entry_blocks(list.v4, 4, s.networks, threads);
    s.v6_addresses = append_entry_blocks(list.v6, 6, s.networks, threads);
    s.findings = finished(std::move(pending));
    return s;
}

std::vector<ip::Network> range_to_cidrs(std::string_view first, std::string_view last) {
    const Range r = read_range(utf8::trim(first), utf8::trim(last));
    return blocks_of(r.interval, r.version);
}

std::vector<AddressRange> read_ranges(std::string_view list) {
    // A network of one of the kit's CSV tables is the range of its addresses.
    const std::optional<std::string> csv =
        csv_list(list, [](std::string_view network, std::string& out) {
            try {
                const ip::Network net = ip::read_network(network);
                out += address(ip::network_address(net), net.version) + "-" +
                       address(ip::last_address(net), net.version);
            } catch (const InputError&) {
                out += network;  // refused as the range it is not, on its own line
            }
        });
    return read_lines(
        csv ? std::string_view(*csv) : list, MOST_ENTRIES,
        [] {
            return "A list holds at most " + subnet::grouped(MOST_ENTRIES) +
                   " ranges; this one has more.";
        },
        [](std::string_view text, int line, std::size_t) { return read_range_line(text, line); });
}

std::vector<ip::Network> range_blocks(const AddressRange& range) {
    if (range.first.version != range.last.version || range.last.value < range.first.value)
        throw std::invalid_argument("A range's ends are of one family and in order");
    return blocks_of({range.first.value, range.last.value}, range.first.version);
}

FreeSpace free_space(std::string_view parent_text, std::string_view used) {
    const ip::Network parent = read_parent(parent_text);
    const U128 first = parent.address, last = ip::last_address(parent);
    List list = read_list(used);

    // What no entry uses: the gaps between the parent's merged entries.
    const auto each_gap = [&](auto&& take) {
        for_each_gap(
            {first, last},
            [&](auto&& visit) {
                if (parent.version == 4)
                    for_each_merged(list.v4, 4, visit);
                else
                    for_each_merged(list.v6, 6, visit);
            },
            take);
    };
    FreeSpace out;
    Counter counter;
    each_gap([&](const Interval& i) { counter.add(i); });
    out.free_addresses = counter.total();
    append_blocks(parent.version, each_gap, out.free);

    FirstCases cases;
    LineSet lines(list.lines);
    for (std::size_t k = 0; k < list.v4.size() + list.v6.size(); ++k) {
        const Numbered e = entry_at(list, k);
        const Interval& i = e.interval;
        if (e.version == parent.version && first <= i.first && i.last <= last) continue;
        const bool apart = e.version != parent.version || i.last < first || last < i.first;
        cases.add({e.line, k, apart ? 0u : 1u});
        lines.add(e.line);
    }
    std::optional<PendingFinding> outside;
    if (!lines.empty())
        outside =
            make_finding(FindingKind::outside_parent,
                         "Not inside " + ip::cidr_text(parent) + ", so not counted as used", cases,
                         std::move(lines), [&](const Case& c, std::string& detail, auto& named) {
                             detail += entry_name(list, c.a) + (c.b != 0 ? ", in part" : "");
                             named.push_back(c.line);
                         });
    out.findings = finished(findings(list, std::move(outside)));
    return out;
}

Plan allocate(std::string_view parent_text, std::string_view requests, bool nibble) {
    const ip::Network parent = read_parent(parent_text);
    const int w = ip::width(parent.version);
    std::vector<Request> wanted = read_requests(requests, parent, nibble);

    // The blocks of the requests by one of their prefix lengths.
    const auto blocks_by = [&](int Request::*prefix) {
        return [&wanted, prefix, w](auto&& take) {
            for (const Request& r : wanted)
                take(w - r.*prefix);
        };
    };
    const Count needed = addresses_of(blocks_by(&Request::prefix));
    const Count holds = Count(1) << (w - parent.prefix);
    if (needed > holds) {
        // The rounding is named where it is what makes the requests too many.
        const Count asked = addresses_of(blocks_by(&Request::asked));
        const bool rounded = asked <= holds;
        refuse("These requests need " + subnet::grouped(rounded ? needed : asked) + " addresses" +
               (rounded ? " after rounding to nibble boundaries" : "") + "; " +
               ip::cidr_text(parent) + " holds " + subnet::grouped(holds) + ".");
    }

    FreeBlocks free(parent, {});
    const std::vector<U128> starts = place_requests(wanted, {}, free);

    Plan plan;
    plan.findings = plan_findings(wanted);
    plan.allocations.reserve(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        Request& r = wanted[i];
        Allocation a{std::move(r.name), std::move(r.hosts),
                     subnet::describe(ip::Network{starts[i], parent.version, r.prefix})};
        // A "/len" request holds what the length asked for holds, however
        // rounded; an exact one, what its block holds.
        if (r.size != Size::hosts)
            a.hosts =
                r.asked == r.prefix
                    ? a.block.usable
                    : subnet::describe(ip::Network{starts[i], parent.version, r.asked}).usable;
        plan.allocations.push_back(std::move(a));
    }
    plan.free = free.blocks();
    if (nibble && parent.version == 6) plan.free = nibble_aligned(plan.free);
    return plan;
}

}  // namespace tarnkit::plan
