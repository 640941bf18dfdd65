// Address planning over lists of networks, addresses and ranges: the fewest
// blocks that hold a list, the blocks of a range, the space a parent network
// has left, and blocks for named requests packed into a parent.
//
// A list has one entry a line (LF, or CR LF); white space around an entry,
// blank lines and everything from "#" to the end of a line are ignored. An
// entry is a network (host bits cleared), a single address, or a range
// "first-last" (a hyphen or an en dash, with or without spaces around it).
// A bad line throws InputError "Line N: " and the reader's message.
//
// A list whose first line is the header line of one of the kit's own CSV
// tables (report.hpp: descriptions, blocks, a plan, a plan document) is read
// as the list of each row's network ("cidr" for descriptions), the rows of
// free blocks left out; as a range list, as the ranges of those networks.
// Line numbers are the CSV's, a quoted line break counted.
//
// A list's findings come in this order: the warnings "Outside the parent"
// and "Overlapping entries", then the notices "Duplicate entries", "Host bits
// set" and "Inside another entry"; a plan's, the notices "Rounded to nibble
// boundaries", then "Duplicate names". Each lists every line it is about; its
// detail names the first three cases and counts the lines it leaves out.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/ip.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnkit::plan {

using Count = subnet::Count;

// At most this many entries or requests go in; more is refused. Answers have
// no such bound: every block a job finds comes out.
inline constexpr std::size_t MOST_ENTRIES = 10'000'000;
inline constexpr std::size_t MOST_REQUESTS = 100'000;

// What a finding is about; finding_about gives each kind's words.
enum class FindingKind {
    outside_parent,
    overlapping,
    duplicate,
    host_bits,
    inside,
    nibble_rounded,   // a plan's request rounded to a nibble boundary
    duplicate_names,  // two or more of a plan's requests with one name
};

struct FindingAbout {
    std::string_view severity;  // a word of the kit's SEVERITY table: "warning", "notice" or "info"
    std::string_view title;     // "Overlapping entries"
    std::string_view fix;       // what to do about it, a sentence; empty where nothing helps
};
const FindingAbout& finding_about(FindingKind kind);

struct Finding {
    FindingKind kind;
    std::string severity;    // finding_about(kind).severity
    std::string title;       // finding_about(kind).title
    std::string detail;      // a plain sentence naming the entries
    std::vector<int> lines;  // the 1-based lines of the list it is about, ascending
};

struct Summary {
    std::vector<ip::Network> networks;  // fewest CIDR blocks holding exactly the listed addresses:
                                        // IPv4 first, then IPv6, ascending
    Count v4_addresses;
    Count v6_addresses;
    std::vector<Finding> findings;
};
Summary summarise(std::string_view list);

// The fewest blocks that cover exactly `first` to `last`, ascending.
std::vector<ip::Network> range_to_cidrs(std::string_view first, std::string_view last);

// One range of a list of ranges: the line it is on and its two ends.
struct AddressRange {
    int line;
    ip::Address first;
    ip::Address last;
};
// A list with one range a line, "first-last", "first - last" (a hyphen or an
// en dash) or "first last", with the comments and blank lines of a list. A
// bad line throws InputError "Line N: " and the reader's message.
std::vector<AddressRange> read_ranges(std::string_view list);
// The fewest blocks that cover exactly a range, ascending.
std::vector<ip::Network> range_blocks(const AddressRange& range);

struct FreeSpace {
    std::vector<ip::Network> free;  // fewest CIDR blocks holding the parent's addresses that no
                                    // entry uses, ascending
    Count free_addresses;
    std::vector<Finding> findings;
};
// `used` is a list; an entry, or the part of one, outside `parent` is a
// finding and counts for nothing.
FreeSpace free_space(std::string_view parent, std::string_view used);

struct Allocation {
    std::string name;
    Count hosts;                       // as asked; for a "/len" request, the usable count of
                                       // the length asked, before any rounding; for an exact
                                       // block, its usable count
    subnet::NetworkDescription block;  // as describe() gives it
};
struct Plan {
    std::vector<Allocation> allocations;  // in the order of the request lines
    std::vector<ip::Network> free;        // what is left of the parent, as free_space gives it;
                                          // with `nibble` in IPv6, in nibble-aligned blocks
    std::vector<Finding> findings;        // "Rounded to nibble boundaries", "Duplicate names"
};
// One request a line, with the comments and blank lines of a list: "name
// hosts", "hosts" alone (named "Subnet N", the Nth request), "name /len", or
// "name NETWORK", an exact block (the last word a network or an address, as
// parse_network reads it, where it holds a ":" or more than one "."). Exact blocks are
// taken first, in line order: one with host bits set, outside the parent,
// overlapping one taken before or, with `nibble` in IPv6, of a length that
// is not a multiple of 4 is refused naming its line. The others are
// sized as fit sizes them, in IPv6 at least a /64 for a host count (a "/len"
// request keeps its length), and placed largest first, ties in line order,
// each at the lowest free address aligned to its size.
//
// With `nibble`, an IPv6 block's prefix length is rounded down to a multiple
// of 4, each rounded line a case of "Rounded to nibble boundaries", and the
// free blocks are the fewest whose lengths are multiples of 4. A request or a
// plan too large for the parent only once rounded is refused with "after
// rounding to nibble boundaries" in its message.
//
// Requests of one name (after trimming, byte for byte) are cases of
// "Duplicate names"; a typed name counts with the "Subnet N" it repeats.
Plan allocate(std::string_view parent, std::string_view requests, bool nibble = false);

// The parent network of free_space and allocate, as they read it: trimmed,
// host bits cleared.
ip::Network read_parent(std::string_view text);

// The addresses that blocks hold, all told.
Count block_addresses(std::span<const ip::Network> blocks);

}  // namespace tarnkit::plan
