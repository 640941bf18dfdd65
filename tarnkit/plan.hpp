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
// Findings come in this order: the warnings "Outside the parent" and
// "Overlapping entries", then the notices "Duplicate entries", "Host bits
// set" and "Inside another entry". Each lists every line it is about; its
// detail names the first three cases and counts the lines it leaves out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/subnet.hpp"

namespace tarnkit::plan {

using Count = subnet::Count;

// At most this many blocks come out of one job, and this many entries or
// requests go in; more is refused.
inline constexpr std::size_t MOST_BLOCKS = 1'000'000;
inline constexpr std::size_t MOST_ENTRIES = 10'000'000;
inline constexpr std::size_t MOST_REQUESTS = 100'000;

struct Finding {
    std::string severity;    // a word of the kit's SEVERITY table: "warning", "notice" or "info"
    std::string title;       // one of the titles listed above
    std::string detail;      // a plain sentence naming the entries
    std::vector<int> lines;  // the 1-based lines of the list it is about, ascending
};

struct Summary {
    std::vector<std::string> networks;  // fewest CIDR blocks holding exactly the listed addresses:
                                        // IPv4 first, then IPv6, ascending
    Count v4_addresses;
    Count v6_addresses;
    std::vector<Finding> findings;
};
Summary summarise(std::string_view list);

// The fewest blocks that cover exactly `first` to `last`, ascending.
std::vector<std::string> range_to_cidrs(std::string_view first, std::string_view last);

struct FreeSpace {
    std::vector<std::string> free;  // fewest CIDR blocks holding the parent's addresses that no
                                    // entry uses, ascending
    Count free_addresses;
    std::vector<Finding> findings;
};
// `used` is a list; an entry, or the part of one, outside `parent` is a
// finding and counts for nothing.
FreeSpace free_space(std::string_view parent, std::string_view used);

struct Allocation {
    std::string name;
    Count hosts;                       // as asked; for a "/len" request, the block's usable count
    subnet::NetworkDescription block;  // as describe() gives it
};
struct Plan {
    std::vector<Allocation> allocations;  // in the order of the request lines
    std::vector<std::string> free;        // what is left of the parent, as free_space gives it
};
// One request a line, with the comments and blank lines of a list: "name
// hosts", "hosts" alone (named "Subnet N", the Nth request), or "name /len".
// Blocks are sized as fit sizes them and packed largest first, ties in line
// order, each at the lowest free address aligned to its size. With `nibble`,
// an IPv6 block's prefix length is rounded down to a multiple of 4.
Plan allocate(std::string_view parent, std::string_view requests, bool nibble = false);

}  // namespace tarnkit::plan
