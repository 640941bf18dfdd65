/*
 * Turns a plan's request lines into placed blocks, and reads the kit's own CSV tables back in.
 * read_requests gives each line a prefix length, FreeBlocks keeps the parent's free space as one
 * ordered set of block starts per length, and place_requests carves blocks out of it. That
 * FreeBlocks is shared state: the blocks passed as already taken must be missing from it
 * beforehand, and it holds what is left afterwards. For CSV, csv_table recognises the header line,
 * and for_each_csv_row then walks the rows. Bad input ends in refuse, not in a return value.
 */
#include "tarnkit/plan_blocks.hpp"

#include <algorithm>
#include <cstdint>

#include "tarnkit/report.hpp"
#include "tarnkit/subnet.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnkit::plan::detail {

namespace {

// In an IPv6 plan, a host count gets a block no smaller than this: one LAN
// (RFC 7421). A "/len" request keeps its length: a /127 link, a /128 loopback.
constexpr int LAN_PREFIX = 64;

// A network line: the block itself, which must lie in the parent and, in
// an IPv6 plan on nibble boundaries, have a length that is a multiple of 4:
// an exact block cannot be rounded.
void read_network_size(std::string_view size, const ip::Network& parent, bool nibble, Request& r) {
    const ip::Network typed = ip::parse_network(size);
    const ip::Network block = ip::masked(typed);
    if (block.address != typed.address)
        refuse(excerpt(size) + " has host bits set; the network is " + ip::cidr_text(block));
    if (!holds(parent, block))
        refuse(ip::cidr_text(block) + " lies outside the parent " + ip::cidr_text(parent));
    if (nibble && block.version == 6 && block.prefix % 4 != 0)
        refuse(ip::cidr_text(block) +
               " is not on a nibble boundary: on nibble boundaries, a block's prefix length is "
               "a multiple of 4");
    // Set only once every check has passed. Of the kinds of request, only this one brings its own
    // address, which place_requests reads from `at`.
    r.size = Size::network;
    r.at = block.address;
    r.prefix = block.prefix;
}

// Two CIDR blocks are either disjoint or one holds the other, so it is enough to ask whether the
// one with the shorter prefix holds the other. Equal prefixes overlap only when the blocks are the
// same.
bool overlap(const ip::Network& a, const ip::Network& b) {
    return a.version == b.version &&
           holds(a.prefix < b.prefix ? a : b, a.prefix < b.prefix ? b : a);
}

}  // namespace

void refuse_on_line(int line, const std::string& message) {
    refuse("Line " + std::to_string(line) + ": " + message);
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // A decoded length of 0 marks bytes that are no valid sequence; it must end the loop,
        // which would otherwise never advance. Empty text passes.
        const std::size_t n = utf8::decode(text, at).length;
        if (n == 0) return false;
        at += n;
    }
    return true;
}

Count to_count(U128 v) {
    // The high half is shifted up before the low half is added: 2^64 has hi 1 and lo 0, and comes
    // out as 1 << 64.
    Count c = v.hi;
    c <<= 64;
    c += v.lo;
    return c;
}

std::vector<ip::Network> blocks_of(const Interval& i, int version) {
    std::vector<ip::Network> out;
    // append_blocks draws its intervals from a callback; this one supplies the single interval.
    append_blocks(
        version, [&](auto&& take) { take(i); }, out);
    return out;
}

std::vector<ip::Network> nibble_aligned(const std::vector<ip::Network>& blocks) {
    std::vector<ip::Network> out;
    for (const ip::Network& b : blocks) {
        // Rounds the length up, so blocks get smaller and cover the same addresses: a /57 gives
        // (57 + 3) / 4 * 4 = 60 and is cut into 1 << 3 = 8 blocks of /60. A length that is already
        // a multiple of 4 passes through as one block.
        const int w = ip::width(b.version), to = (b.prefix + 3) / 4 * 4;
        const U128 step = ONE << (w - to);
        U128 first = b.address;
        for (int k = 0; k < 1 << (to - b.prefix); ++k, first = first + step)
            out.push_back({first, b.version, to});
    }
    return out;
}

void refuse_too_many_lines() {
    // Line numbers are held in an int, which sets this limit.
    refuse("A list has at most " + subnet::grouped(INT_MAX) + " lines; this one has more.");
}

std::string_view entry_text(std::string_view line) {
    // With no "#", find gives npos and substr keeps the whole line. A line that is all comment
    // comes out empty.
    return utf8::trim(line.substr(0, line.find('#')));
}

std::string block_name(std::string_view name, const ip::Network& net) {
    const std::string cidr = ip::cidr_text(ip::masked(net));
    name = utf8::trim(name);
    return name.empty() ? cidr : excerpt(name) + " (" + cidr + ")";
}

std::string quoted_text(std::string_view text) {
    std::string out(1, '"');
    out += excerpt(text);
    out += '"';
    return out;
}

std::vector<int> LineSet::numbers() const {
    std::vector<int> out;
    out.reserve(_size);
    // The index is the line number itself, so the result is ascending and free of duplicates
    // without a sort.
    for (std::size_t line = 0; line < _seen.size(); ++line)
        if (_seen[line]) out.push_back(static_cast<int>(line));
    return out;
}

std::vector<Finding> finished(std::vector<PendingFinding> pending) {
    std::vector<Finding> out;
    for (PendingFinding& p : pending) {
        p.finding.lines = p.lines.numbers();
        // Lets each set go as soon as its numbers are out, so that the sets and the vectors made
        // from them are not all held at once.
        p.lines = LineSet(0);
        out.push_back(std::move(p.finding));
    }
    return out;
}

Request read_request(std::string_view text, int line, std::size_t number, const ip::Network& parent,
                     bool nibble) {
    const int w = ip::width(parent.version);
    // Searching backwards finds the last space, and base() points just past it, so `size` is the
    // last word and a name may itself contain spaces. With no space, base() is the start of the
    // text: cut is 0 and the whole text is the size.
    const auto space = std::find_if(text.rbegin(), text.rend(), utf8::is_space);
    const auto cut = static_cast<std::size_t>(space.base() - text.begin());
    const std::string_view size = text.substr(cut);
    Request r{cut == 0 ? "Subnet " + std::to_string(number)
                       : std::string(utf8::trim(text.substr(0, cut))),
              Size::hosts,
              0,
              {},
              0,
              0,
              line};
    if (!is_utf8(r.name)) refuse("The name is not UTF-8 text", r.name);
    if (size.starts_with('/')) {
        r.size = Size::length;
        r.prefix = ip::parse_prefix_length(size.substr(1), parent.version);
    } else if (size.find(':') != std::string_view::npos ||
               std::count(size.begin(), size.end(), '.') > 1) {
        read_network_size(size, parent, nibble, r);
        // asked equal to prefix says that nothing was rounded. The early return skips the rounding
        // and the parent check below; read_network_size has already made sure of both.
        r.asked = r.prefix;
        return r;
    } else {
        r.hosts = subnet::host_count(size);
        if (r.hosts < 1) refuse("How many hosts?");
        const int bits = subnet::host_bits(r.hosts);
        // Must come before the subtraction, which would otherwise give a negative prefix length:
        // 33 bits in IPv4 would be /-1.
        if (bits > w)
            refuse(ip::cidr_text(parent) + " is not large enough for " +
                   subnet::counted(r.hosts, "host") + ".");
        // With 9 host bits, IPv4 gets 32 - 9 = /23; IPv6 would get /119, which min turns into the
        // LAN's /64. A count needing more than 64 bits still gets its larger block.
        r.prefix = parent.version == 6 ? std::min(w - bits, LAN_PREFIX) : w - bits;
    }
    // Recorded before rounding, so that asked and prefix differ exactly where the nibble step
    // changed the length.
    r.asked = r.prefix;
    // Rounding down makes the block larger, so the request still fits in it: /61 becomes /60, /59
    // becomes /56.
    if (nibble && parent.version == 6) r.prefix -= r.prefix % 4;
    // A shorter prefix than the parent's cannot fit even in an empty parent. Asked /59 in a /58
    // parent would fit, but its rounded /56 does not, so the message blames the rounding; an asked
    // /57 is too large by itself and is reported as asked.
    if (r.prefix < parent.prefix) {
        // The rounding is named where it is what makes the block too large.
        const bool rounded = r.asked >= parent.prefix;
        refuse(excerpt(r.name) + " needs a /" + std::to_string(rounded ? r.prefix : r.asked) +
               (rounded ? " after rounding to nibble boundaries" : "") + ", larger than " +
               ip::cidr_text(parent) + ".");
    }
    return r;
}

std::vector<Request> read_requests(std::string_view requests, const ip::Network& parent,
                                   bool nibble) {
    return read_lines(
        requests, MOST_REQUESTS,
        [] {
            return "At most " + subnet::grouped(MOST_REQUESTS) +
                   " requests are planned at once; this list has more.";
        },
        [&](std::string_view text, int line, std::size_t index) {
            // The index starts at 0, while "Subnet N" names count from 1.
            return read_request(text, line, index + 1, parent, nibble);
        });
}

// ---- Free space

std::vector<Interval> free_intervals(const ip::Network& parent, std::vector<Interval> used) {
    const auto by_first = [](const Interval& a, const Interval& b) { return a.first < b.first; };
    // The gaps are found in one pass over intervals ascending by first address. The check is
    // linear and spares input already in order the sort; the vector is the function's own, so
    // sorting it does not touch the caller's.
    if (!std::is_sorted(used.begin(), used.end(), by_first))
        std::sort(used.begin(), used.end(), by_first);
    std::vector<Interval> out;
    for_each_gap(
        interval_of(parent),
        [&](auto&& visit) {
            for (const Interval& i : used)
                visit(i);
        },
        [&](const Interval& gap) { out.push_back(gap); });
    return out;
}

FreeBlocks::FreeBlocks(const ip::Network& parent, std::vector<Interval> used)
    : _parent(ip::masked(parent)) {
    for (const Interval& gap : free_intervals(_parent, std::move(used)))
        for_each_block(gap, _parent.version, [&](U128 first, int prefix) {
            // Gaps and the blocks within them come in ascending order, so each new start belongs
            // at the end of its set, and the hint makes the insert constant time.
            auto& starts = _starts[static_cast<std::size_t>(prefix)];
            starts.insert(starts.end(), first);
        });
}

void FreeBlocks::_split(U128 first, int from, int to) {
    const int w = ip::width(_parent.version);
    for (int k = from + 1; k <= to; ++k) {
        const U128 half = ip::network_address({first, _parent.version, k});
        _starts[static_cast<std::size_t>(k)].insert(half ^ (ONE << (w - k)));
    }
}

bool FreeBlocks::take(U128 first, int prefix) {
    // A free block holding the wanted one has a prefix between the parent's and the wanted one's,
    // and starts at `first` masked to that length, so one lookup per length is enough. Blocks of a
    // longer prefix are not tried: a wanted block with only a part free is refused.
    for (int q = _parent.prefix; q <= prefix; ++q) {
        auto& starts = _starts[static_cast<std::size_t>(q)];
        const auto it = starts.find(ip::network_address({first, _parent.version, q}));
        if (it == starts.end()) continue;
        starts.erase(it);
        _split(first, q, prefix);
        return true;
    }
    return false;
}

// Picks the lowest start among free blocks large enough. A block's start is aligned to its own
// size and so to any smaller one, which means the wanted block can sit right there. With .0/26 and
// .128/25 free, a /25 goes to .128 and a /26 to .0. Nothing is changed when no block fits.
std::optional<U128> FreeBlocks::take_lowest(int prefix) {
    int from = -1;
    for (int q = _parent.prefix; q <= prefix; ++q) {
        const auto& starts = _starts[static_cast<std::size_t>(q)];
        if (!starts.empty() &&
            (from < 0 || *starts.begin() < *_starts[static_cast<std::size_t>(from)].begin()))
            from = q;
    }
    if (from < 0) return std::nullopt;
    auto& starts = _starts[static_cast<std::size_t>(from)];
    const U128 first = *starts.begin();
    starts.erase(starts.begin());
    _split(first, from, prefix);
    return first;
}

int FreeBlocks::largest() const {
    // A shorter prefix is a larger block, so the first length with a free block is the answer; -1
    // means the parent is full.
    for (int q = _parent.prefix; q <= ip::width(_parent.version); ++q)
        if (!_starts[static_cast<std::size_t>(q)].empty()) return q;
    return -1;
}

std::vector<ip::Network> FreeBlocks::blocks() const {
    std::vector<ip::Network> out;
    for (int q = 0; q <= 128; ++q)
        for (const U128& first : _starts[static_cast<std::size_t>(q)])
            out.push_back({first, _parent.version, q});
    // The sets are ordered only within one length; the sort puts blocks of different lengths into
    // one sequence.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<U128> place_requests(const std::vector<Request>& wanted, std::span<const Block> taken,
                                 FreeBlocks& free) {
    const ip::Network& parent = free.parent();
    const auto network_of = [&](std::size_t i) {
        return ip::Network{wanted[i].at, parent.version, wanted[i].prefix};
    };
    // Indexed like `wanted`, so the answers stay in line order whatever order the placing takes.
    std::vector<U128> starts(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].size != Size::network) continue;
        const ip::Network net = network_of(i);
        // Exact blocks go first, as they have only one possible address, which a sized request
        // might otherwise be given.
        if (free.take(net.address, net.prefix)) {
            starts[i] = net.address;
            continue;
        }
        // The first block it meets: of those taken before, else of the requests before it.
        std::string other;
        // `taken` serves only to name the block in the way; its space is expected to be gone from
        // `free` already.
        for (const Block& b : taken)
            if (overlap(b.network, net)) {
                other = block_name(b.name, b.network);
                break;
            }
        // Only earlier lines are searched, since later exact blocks have not been placed yet.
        for (std::size_t j = 0; j < i && other.empty(); ++j)
            if (wanted[j].size == Size::network && overlap(network_of(j), net))
                other = block_name(wanted[j].name, network_of(j));
        refuse_on_line(wanted[i].line, ip::cidr_text(net) + " overlaps " + other);
    }

    // Largest first, ties in line order.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i].size != Size::network) order.push_back(i);
    // Placing large blocks first keeps small ones from breaking up the aligned space they need. In
    // a /24, requests for /26, /25 and /26 all fit: the /25 takes .0, the two /26 take .128 and
    // .192. Stability keeps equal sizes in line order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return wanted[a].prefix < wanted[b].prefix;
    });
    for (std::size_t i : order) {
        const std::optional<U128> first = free.take_lowest(wanted[i].prefix);
        if (first) {
            starts[i] = *first;
            continue;
        }
        const int largest = free.largest();
        refuse_on_line(wanted[i].line, "no free block of /" + std::to_string(wanted[i].prefix) +
                                           " is left in " + ip::cidr_text(parent) +
                                           (largest < 0 ? "; no space is left"
                                                        : "; the largest free block is a /" +
                                                              std::to_string(largest)));
    }
    return starts;
}

// ---- The kit's own CSV tables

std::optional<std::size_t> CsvTable::field(std::string_view key) const {
    for (std::size_t f = 0; f < keys.size(); ++f)
        if (keys[f] == key) return f;
    return std::nullopt;
}

const CsvTable* csv_table(std::string_view line) {
    // Built once, on the first call, from the tables the report code writes, so the headers
    // recognised here follow the writer's. The pointers returned stay valid, as the vector never
    // changes afterwards.
    static const std::vector<CsvTable> tables = [] {
        // The tables as the kit writes them, and the key of the column that
        // holds each row's network.
        struct Written {
            CsvKind kind;
            report::Table table;
            std::string_view network;
        };
        static const Plan no_plan;
        static const Document no_document{};
        const Written written[] = {
            {CsvKind::records, report::records_table({}), "cidr"},
            {CsvKind::blocks, report::blocks_table({}, false), "network"},
            {CsvKind::plan, report::plan_table(no_plan), "network"},
            {CsvKind::document, report::document_table(no_document, {}), "network"},
        };
        std::vector<CsvTable> out;
        for (const Written& w : written) {
            // The header is copied into a string because first_line returns a view into the
            // temporary that csv_header gives.
            CsvTable t{w.kind, std::string(first_line(report::csv_header(w.table))), {}, 0};
            for (const report::Column& column : w.table.columns)
                t.keys.push_back(column.key);
            t.network = *t.field(w.network);
            out.push_back(std::move(t));
        }
        return out;
    }();
    // The whole line must match exactly, without its line ending; first_line strips that, CR
    // included.
    for (const CsvTable& t : tables)
        if (t.header == line) return &t;
    return nullptr;
}

std::string_view first_line(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

void for_each_csv_record(
    std::string_view text,
    const std::function<void(int line, std::span<const std::string> fields, int lines)>& take) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    int line = 1;
    // Text up to the next comma or line break, as it stands; the CR of a CR LF is not the field's.
    const auto plain = [&](std::string& field) {
        // Without a comma or line break ahead, find_first_of gives npos, and min turns it into the
        // end of the text.
        const std::size_t end = std::min(text.find_first_of(",\n", at), text.size());
        std::string_view run = text.substr(at, end - at);
        if (end < text.size() && text[end] == '\n' && run.ends_with('\r')) run.remove_suffix(1);
        field += run;
        at = end;
    };
    while (at < text.size()) {
        fields.clear();
        int lines = 1;
        for (;;) {
            std::string& field = fields.emplace_back();
            if (at < text.size() && text[at] == '"') {
                ++at;
                for (;;) {
                    const std::size_t quote = text.find('"', at);
                    if (quote == std::string_view::npos)
                        refuse_on_line(line, "a quoted field is not closed");
                    const std::string_view run = text.substr(at, quote - at);
                    lines += static_cast<int>(std::count(run.begin(), run.end(), '\n'));
                    field += run;
                    at = quote + 1;
                    // A quote right after a quote stands for one literal quote, so "a""b" reads as
                    // a"b; anything else closes the field.
                    if (at == text.size() || text[at] != '"') break;
                    field += '"';
                    ++at;
                }
            }
            // Runs for quoted fields too: it takes in whatever follows the closing quote and moves
            // `at` to the comma or line break that the checks below expect.
            plain(field);
            // The ' that the kit's CSV writer puts before what a spreadsheet
            // would take for a formula.
            if (field.starts_with('\'') &&
                report::is_formula_like(std::string_view(field).substr(1)))
                field.erase(0, 1);
            if (at == text.size() || text[at] == '\n') break;
            ++at;  // the comma
        }
        // Checked by subtraction, since line + lines could itself overflow an int.
        if (line > INT_MAX - lines) refuse_too_many_lines();
        take(line, fields, lines);
        line += lines;
        // A line feed at the very end of the text brings `at` to the end, so no empty record
        // follows it.
        if (at < text.size()) ++at;  // the line feed
    }
}

void for_each_csv_row(
    std::string_view text, const CsvTable& table,
    const std::function<void(int line, std::span<const std::string> fields, int lines)>& take) {
    for_each_csv_record(text, [&](int line, std::span<const std::string> fields, int lines) {
        // The first record is the header. A blank line arrives as one empty field and is skipped
        // rather than refused for its field count.
        if (line == 1 || (fields.size() == 1 && fields[0].empty())) return;
        // Refused before `take` sees the row, so a callback can index fields by the table's column
        // positions.
        if (fields.size() != table.keys.size())
            refuse_on_line(line, "the row has " + subnet::counted(fields.size(), "field") +
                                     "; the header line has " + subnet::grouped(table.keys.size()));
        take(line, fields, lines);
    });
}

std::optional<Count> read_digits(std::string_view text) {
    constexpr std::size_t MOST_DIGITS = 39;  // 2^128 has 39
    if (text.empty() || text.size() > MOST_DIGITS ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Up to 19 digits in a machine word; more, in a count.
    std::uint64_t word = 0;
    std::size_t at = 0;
    // 19 digits make at most 9999999999999999999, which is below 2^64; a 20th could overflow the
    // word.
    for (; at < text.size() && at < 19; ++at)
        word = word * 10 + static_cast<std::uint64_t>(text[at] - '0');
    Count n = word;
    for (; at < text.size(); ++at)
        n = n * 10 + (text[at] - '0');
    // The digit limit alone is not enough, as 39 nines exceed 2^128. The bound itself is allowed:
    // it is the number of addresses in ::/0.
    if (n > Count(1) << 128) return std::nullopt;
    return n;
}

}  // namespace tarnkit::plan::detail
