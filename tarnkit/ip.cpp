/*
 * Reads IPv4 and IPv6 addresses and networks from text, writes them back in several notations, and
 * tells which special-purpose blocks a network falls in. Both families travel as a U128, with an
 * IPv4 address in its low 32 bits, so a value means little without the version carried beside it.
 * Network text goes first to one-pass readers that give nothing when unsure, then to full readers
 * that refuse bad input through refuse(). Writers fill a buffer the caller provides and return the
 * end of what they wrote, without a terminator; the functions returning strings wrap them. The
 * registry tables are parsed by the same parse_network on first use and then kept, so the parsing
 * path must not itself ask for those lists.
 */
#include "tarnkit/ip.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "tarnkit/error.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnkit::ip {

namespace {

// The registry lists, one table each: IANA IPv4 and IPv6 Special-Purpose
// Address Registries and the IPv6 Address Space registry.
constexpr std::string_view ipv4_loopback[] = {"127.0.0.0/8"};
constexpr std::string_view ipv6_loopback[] = {"::1/128"};
constexpr std::string_view ipv4_link_local[] = {"169.254.0.0/16"};
constexpr std::string_view ipv6_link_local[] = {"fe80::/10"};
constexpr std::string_view ipv4_multicast[] = {"224.0.0.0/4"};
constexpr std::string_view ipv6_multicast[] = {"ff00::/8"};
constexpr std::string_view ipv4_reserved[] = {"240.0.0.0/4"};
// Reserved by the IETF, except the deprecated site-local fec0::/10.
constexpr std::string_view ipv6_reserved[] = {
    "::/8",     "100::/8",  "200::/7",  "400::/6",  "800::/5",  "1000::/4", "4000::/3", "6000::/3",
    "8000::/3", "a000::/3", "c000::/3", "e000::/4", "f000::/5", "f800::/6", "fe00::/9"};
// The IANA IPv4 and IPv6 Special-Purpose Address Registries (2025). The
// private test reads them: a block not globally reachable is private unless
// it is marked not counted, and the globally reachable entries are the public
// exceptions inside such blocks. Entries marked "n/a" by IANA are neither.
// The kind names a network by the label of the most specific labelled entry
// that holds it.
using enum Reachable;
constexpr RegistryEntry ipv4_registry[] = {
    {"0.0.0.0/8", "This network", "RFC 791", no, true, "this network (RFC 791)"},
    {"0.0.0.0/32", "This host on this network", "RFC 1122", no, true, "this host (RFC 1122)"},
    {"10.0.0.0/8", "Private-Use", "RFC 1918", no, true, "private (RFC 1918)"},
    // Carrier-grade NAT space: not private, yet named for what it is.
    {"100.64.0.0/10", "Shared Address Space", "RFC 6598", no, false,
     "shared address space (RFC 6598)"},
    {"127.0.0.0/8", "Loopback", "RFC 1122", no},
    {"169.254.0.0/16", "Link Local", "RFC 3927", no},
    {"172.16.0.0/12", "Private-Use", "RFC 1918", no, true, "private (RFC 1918)"},
    {"192.0.0.0/24", "IETF Protocol Assignments", "RFC 6890", no, true,
     "IETF protocol assignments (RFC 6890)"},
    {"192.0.0.0/29", "IPv4 Service Continuity Prefix", "RFC 7335", no, true,
     "IPv4 service continuity (RFC 7335)"},
    {"192.0.0.8/32", "IPv4 dummy address", "RFC 7600", no, true, "dummy address (RFC 7600)"},
    {"192.0.0.9/32", "Port Control Protocol Anycast", "RFC 7723", yes},
    {"192.0.0.10/32", "Traversal Using Relays around NAT Anycast", "RFC 8155", yes},
    {"192.0.0.170/32", "NAT64/DNS64 Discovery", "RFC 8880", no, true,
     "NAT64/DNS64 discovery (RFC 8880)"},
    {"192.0.0.171/32", "NAT64/DNS64 Discovery", "RFC 8880", no, true,
     "NAT64/DNS64 discovery (RFC 8880)"},
    {"192.0.2.0/24", "Documentation (TEST-NET-1)", "RFC 5737", no, true,
     "documentation (RFC 5737)"},
    {"192.31.196.0/24", "AS112-v4", "RFC 7535", yes},
    {"192.52.193.0/24", "AMT", "RFC 7450", yes},
    {"192.88.99.0/24", "Deprecated (6to4 Relay Anycast)", "RFC 7526", not_applicable},
    {"192.168.0.0/16", "Private-Use", "RFC 1918", no, true, "private (RFC 1918)"},
    {"192.175.48.0/24", "Direct Delegation AS112 Service", "RFC 7534", yes},
    {"198.18.0.0/15", "Benchmarking", "RFC 2544", no, true, "benchmarking (RFC 2544)"},
    {"198.51.100.0/24", "Documentation (TEST-NET-2)", "RFC 5737", no, true,
     "documentation (RFC 5737)"},
    {"203.0.113.0/24", "Documentation (TEST-NET-3)", "RFC 5737", no, true,
     "documentation (RFC 5737)"},
    {"240.0.0.0/4", "Reserved", "RFC 1112", no, true, "reserved (RFC 1112)"},
    {"255.255.255.255/32", "Limited Broadcast", "RFC 919", no, true, "limited broadcast (RFC 919)"},
};
// The same rules hold as for the IPv4 table. Nesting matters here too: 2001:1::1/128 is a
// reachable exception inside 2001::/23, while 2001::/32 is neither private nor an exception.
constexpr RegistryEntry ipv6_registry[] = {
    {"::1/128", "Loopback Address", "RFC 4291", no},
    {"::/128", "Unspecified Address", "RFC 4291", no, true, "unspecified (RFC 4291)"},
    {"::ffff:0:0/96", "IPv4-mapped Address", "RFC 4291", no, true, "IPv4-mapped (RFC 4291)"},
    {"64:ff9b::/96", "IPv4-IPv6 Translat.", "RFC 6052", yes},
    {"64:ff9b:1::/48", "IPv4-IPv6 Translat.", "RFC 8215", no, true,
     "local-use translation (RFC 8215)"},
    {"100::/64", "Discard-Only Address Block", "RFC 6666", no, true, "discard-only (RFC 6666)"},
    {"2001::/23", "IETF Protocol Assignments", "RFC 2928", no, true,
     "IETF protocol assignments (RFC 2928)"},
    {"2001::/32", "TEREDO", "RFC 4380", not_applicable},
    {"2001:1::1/128", "Port Control Protocol Anycast", "RFC 7723", yes},
    {"2001:1::2/128", "Traversal Using Relays around NAT Anycast", "RFC 8155", yes},
    {"2001:1::3/128", "DNS-SD Service Registration Protocol Anycast", "RFC 9665", yes},
    {"2001:2::/48", "Benchmarking", "RFC 5180", no, true, "benchmarking (RFC 5180)"},
    {"2001:3::/32", "AMT", "RFC 7450", yes},
    {"2001:4:112::/48", "AS112-v6", "RFC 7535", yes},
    {"2001:10::/28", "Deprecated (previously ORCHID)", "RFC 4843", not_applicable},
    {"2001:20::/28", "ORCHIDv2", "RFC 7343", yes},
    {"2001:30::/28", "Drone Remote ID Protocol Entity Tags (DETs) Prefix", "RFC 9374", yes},
    {"2001:db8::/32", "Documentation", "RFC 3849", no, true, "documentation (RFC 3849)"},
    {"2002::/16", "6to4", "RFC 3056", not_applicable},
    {"2620:4f:8000::/48", "Direct Delegation AS112 Service", "RFC 7534", yes},
    {"3fff::/20", "Documentation", "RFC 9637", no, true, "documentation (RFC 9637)"},
    {"5f00::/16", "Segment Routing (SRv6) SIDs", "RFC 9602", no, true, "SRv6 SIDs (RFC 9602)"},
    {"fc00::/7", "Unique-Local", "RFC 4193", no, true, "unique local"},
    {"fe80::/10", "Link-Local Unicast", "RFC 4291", no},
};

// IPv6 blocks whose addresses carry an IPv4 address in the 32 bits from
// `from` (counted from the top bit).
struct Carrier {
    std::string_view block;
    std::string_view name;
    // At most 96, so that the 32 bits fit in the address. With 16 the IPv4 address fills bits 16
    // to 47, and a /48 already fixes all of it.
    int from;
};
// These blocks do not overlap, so a network lies within one of them at most.
constexpr Carrier ipv4_carriers[] = {
    {"::ffff:0:0/96", "IPv4-mapped", 96},  // RFC 4291
    {"64:ff9b::/96", "NAT64", 96},         // RFC 6052, the well-known prefix
    {"2002::/16", "6to4", 16},             // RFC 3056
};
// Teredo (RFC 4380): the server's IPv4 address in bits 32 to 63, the client's
// UDP port in bits 80 to 95 and its IPv4 address in the last 32 bits, both
// inverted.
constexpr std::string_view teredo_block = "2001::/32";
// ISATAP interface identifiers (RFC 5214): these 32 bits, then an IPv4 address.
constexpr std::uint32_t isatap_markers[] = {0x00005efe, 0x02005efe};

// Lower-case hex digits, as every address text writes them.
constexpr char hex_digits[] = "0123456789abcdef";

// Compares with the ASCII digits directly, so the locale has no say and a negative char is simply
// not a digit.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Calls take(part) for each part of `text` between `separator`s, in order,
// until it returns false.
template <class Take>
void for_each_part(std::string_view text, char separator, Take&& take) {
    // Empty parts are passed on too: "1..2" gives "1", "" and "2", and an empty text gives one
    // empty part. The callers rely on this to report a missing number.
    for (;;) {
        const std::size_t end = text.find(separator);
        if (!take(text.substr(0, end)) || end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// One more than the separators, which matches the number of parts for_each_part hands out when it
// is not stopped early.
std::size_t part_count(std::string_view text, char separator) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)) + 1;
}

// One of the four numbers of a dotted quad.
std::uint32_t parse_octet(std::string_view part, std::string_view whole) {
    if (part.empty()) refuse("A number is missing between the dots", whole);
    // The limit of three characters comes before the sum below, so the value can reach 999 at most
    // and cannot overflow.
    if (!std::all_of(part.begin(), part.end(), is_digit) || part.size() > 3)
        refuse(excerpt(part) + " is not a number from 0 to 255", whole);
    // A lone "0" passes. "010" does not, because some programs read a leading zero as octal and
    // would take it for 8.
    if (part.size() > 1 && part[0] == '0')
        refuse(excerpt(part) + " has a leading zero; leading zeros are not allowed", whole);
    std::uint32_t value = 0;
    for (char c : part)
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 255) refuse(excerpt(part) + " is not a number from 0 to 255", whole);
    return value;
}

// A dotted quad; `whole` is the text quoted in messages.
std::uint32_t parse_ipv4(std::string_view text, std::string_view whole) {
    const std::size_t parts = part_count(text, '.');
    if (parts != 4)
        refuse("An IPv4 address has four numbers joined by dots, not " + std::to_string(parts),
               whole);
    std::uint32_t value = 0;
    for_each_part(text, '.', [&](std::string_view part) {
        value = (value << 8) | parse_octet(part, whole);
        return true;
    });
    return value;
}

// One to four hex digits.
std::uint16_t parse_group(std::string_view group, std::string_view whole) {
    // The "::" has been cut out before the groups are read, so an empty group can only come from a
    // single ":" at an edge, as in ":1::2" or "1::2:".
    if (group.empty()) refuse("A single \":\" cannot start or end an IPv6 address", whole);
    if (!std::all_of(group.begin(), group.end(), [](char c) { return utf8::hex_value(c) >= 0; }))
        refuse(excerpt(group) + " is not a group of one to four hex digits", whole);
    if (group.size() > 4) refuse(excerpt(group) + " has more than four hex digits", whole);
    std::uint16_t value = 0;
    for (char c : group)
        value = static_cast<std::uint16_t>((value << 4) | utf8::hex_value(c));
    return value;
}

// The 16-bit groups read from one side of "::": room for the eight of an
// address and the two of a dotted part past them, which the caller refuses.
struct Groups {
    // Ten is the exact worst case: parse_groups goes on while eight groups are held, and a dotted
    // part then adds two.
    std::array<std::uint16_t, 10> values{};
    std::size_t size = 0;

    // Does not check for room; parse_groups keeps the size within the array by stopping once it is
    // past eight.
    void push(std::uint16_t value) { values[size++] = value; }
};

// The groups of one side of "::" (or of the whole address), appended to `out`;
// a dotted quad is allowed as the last part when `may_end` is set.
void parse_groups(std::string_view side, bool may_end, std::string_view whole, Groups& out) {
    // Nothing stands before the "::" of "::1" or after that of "fe80::". Without this return, the
    // one empty part would be refused as a stray ":".
    if (side.empty()) return;
    const std::size_t count = part_count(side, ':');
    std::size_t i = 0;
    for_each_part(side, ':', [&](std::string_view group) {
        if (out.size > 8) return false;  // too many already; the caller says so
        const bool last = ++i == count;
        if (group.find('.') != std::string_view::npos) {
            // The side before "::" is read with `may_end` unset, since a dotted part there would
            // not be at the end of the address even when it is the last part of its side.
            if (!may_end || !last) refuse("A dotted IPv4 part can only end an IPv6 address", whole);
            const std::uint32_t v4 = parse_ipv4(group, whole);
            out.push(static_cast<std::uint16_t>(v4 >> 16));
            out.push(static_cast<std::uint16_t>(v4 & 0xffff));
        } else {
            out.push(parse_group(group, whole));
        }
        return true;
    });
}

U128 parse_ipv6(std::string_view text) {
    // The second search starts one character after the first match, not two, so ":::" counts as
    // two overlapping "::" and is refused.
    const std::size_t gap = text.find("::");
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
        refuse("\"::\" may appear only once in an IPv6 address", text);
    Groups head, tail;
    if (gap == std::string_view::npos) {
        parse_groups(text, true, text, head);
        // Reading stops once there are more than eight groups, so beyond that the exact number is
        // not known and the message does not give one.
        if (head.size != 8)
            refuse("An IPv6 address has eight groups of hex digits or a \"::\", not " +
                       std::string(head.size > 8 ? "more than eight" : std::to_string(head.size)) +
                       " groups",
                   text);
    } else {
        parse_groups(text.substr(0, gap), false, text, head);
        parse_groups(text.substr(gap + 2), true, text, tail);
        // Each side is read on its own, so only the sum can be checked. Seven is the limit because
        // "::" stands for at least one group of zeros.
        if (head.size + tail.size > 7)
            refuse("An IPv6 address with \"::\" has at most seven other groups", text);
    }
    std::array<std::uint16_t, 8> groups{};
    // The head goes to the front and the tail to the back, leaving zeros where "::" stood:
    // 2001:db8::1 fills groups 0, 1 and 7. The size checks above keep both copies within the eight
    // groups.
    std::copy_n(head.values.begin(), head.size, groups.begin());
    std::copy_n(tail.values.begin(), tail.size,
                groups.end() - static_cast<std::ptrdiff_t>(tail.size));
    U128 value;
    for (int i = 0; i < 4; ++i)
        value.hi = (value.hi << 16) | groups[static_cast<std::size_t>(i)];
    for (int i = 4; i < 8; ++i)
        value.lo = (value.lo << 16) | groups[static_cast<std::size_t>(i)];
    return value;
}

// The common forms "a.b.c.d" and "a.b.c.d/len", read in one pass, which is
// most of what long lists hold. Whatever else the reader takes or refuses
// (masks, leading zeros, IPv6) gives nothing here and is read in full.
std::optional<Network> quick_ipv4(std::string_view text) {
    // What this reader accepts must mean the same to the full reader, as parse_network returns its
    // result without a second look. It never refuses, so the wording of errors stays in one place.
    const char* p = text.data();
    const char* const end = p + text.size();
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && (p == end || *p++ != '.')) return std::nullopt;
        if (p == end || !is_digit(*p)) return std::nullopt;
        unsigned octet = static_cast<unsigned>(*p++ - '0');
        // A first digit of 0 ends the number at once. In "010" the next character is then still a
        // digit, the test below gives up, and the full reader words the refusal. Otherwise at most
        // three digits are taken, so the octet stays below 1000.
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
    return Network{{0, value}, 4, prefix};
}

// The common IPv6 forms, lower-case hex groups with at most one "::" and
// an optional "/len", read in one pass like quick_ipv4's. Anything else
// (upper case, a dotted part, a zone, leading zeros in the length) gives
// nothing here and is read in full.
std::optional<Network> quick_ipv6(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto lower_hex = [](char c) {
        return is_digit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::array<std::uint16_t, 8> groups{};
    std::size_t n = 0;
    std::ptrdiff_t gap = -1;  // where "::" stands among the groups
    // A leading ":" is valid only as half of "::". Taking both here lets the loop below start at a
    // group each time round.
    if (p != end && *p == ':') {
        if (end - p < 2 || p[1] != ':') return std::nullopt;
        p += 2;
        gap = 0;
    }
    while (p != end && *p != '/') {
        unsigned value = 0;
        int digits = 0;
        // Goes on to a fifth digit on purpose, so that the check below can tell a group that is
        // too long from one of four digits.
        for (; p != end && digits <= 4 && lower_hex(*p) >= 0; ++p, ++digits)
            value = value << 4 | static_cast<unsigned>(lower_hex(*p));
        // No digit means a character this reader does not know, or a third ":" in a row. The test
        // of `n` keeps a ninth group from being written past the array.
        if (digits == 0 || digits > 4 || n == groups.size()) return std::nullopt;
        groups[n++] = static_cast<std::uint16_t>(value);
        if (p == end || *p == '/') break;
        if (*p++ != ':') return std::nullopt;
        if (p != end && *p == ':') {
            if (gap >= 0) return std::nullopt;
            // Records how many groups came before the "::". A text that ends right after it, such
            // as "fe80::", leaves the loop normally with an empty tail.
            gap = static_cast<std::ptrdiff_t>(n);
            ++p;
        } else if (p == end || *p == '/') {
            return std::nullopt;  // a single ":" at the end
        }
    }
    // Also turns away an empty text, which has no groups and no gap.
    if (gap < 0 ? n != 8 : n > 7) return std::nullopt;
    if (gap >= 0) {
        const std::size_t tail = n - static_cast<std::size_t>(gap);
        // Moves the groups after the gap to the end, from the back because the ranges may overlap,
        // then clears what they left. For 2001:db8::1 there are 3 groups and the gap is 2: group 2
        // moves to place 7 and places 2 to 6 become zero.
        std::copy_backward(groups.begin() + gap, groups.begin() + static_cast<std::ptrdiff_t>(n),
                           groups.end());
        std::fill_n(groups.begin() + gap, 8 - static_cast<std::size_t>(gap) - tail, 0);
    }
    int prefix = 128;
    if (p != end) {
        ++p;  // the "/"
        // A lone "0" is accepted, but "064" is left to the full reader. At most three digits
        // remain, so the sum below cannot overflow.
        if (p == end || (*p == '0' && end - p > 1) || end - p > 3) return std::nullopt;
        prefix = 0;
        for (; p != end; ++p) {
            if (!is_digit(*p)) return std::nullopt;
            prefix = prefix * 10 + (*p - '0');
        }
        if (prefix > 128) return std::nullopt;
    }
    U128 value;
    for (std::size_t i = 0; i < 4; ++i) {
        value.hi = value.hi << 16 | groups[i];
        value.lo = value.lo << 16 | groups[i + 4];
    }
    return Network{value, 6, prefix};
}

// Refuses "fe80::1%eth0": a zone names an interface, which no network has.
void refuse_zone(std::string_view text) {
    // When no "/" follows, find gives npos and the large count that results makes substr run to
    // the end of the text. For "fe80::1%eth0/64" the message quotes "%eth0" alone. A "%" in a text
    // without ":" is left to the later checks.
    const std::size_t percent = text.find('%');
    if (percent != std::string_view::npos && text.find(':') != std::string_view::npos)
        refuse("A zone index such as " +
                   excerpt(text.substr(percent, text.find('/', percent) - percent)) +
                   " has no place in a network; leave it out",
               text);
}

bool is_netmask(U128 mask, int version, int& prefix) {
    for (int p = 0; p <= width(version); ++p)
        if (netmask(version, p) == mask) {
            prefix = p;
            return true;
        }
    return false;
}

// The part after "/" of an IPv4 network written with a dotted mask.
int parse_mask(std::string_view mask, std::string_view whole) {
    // The mask is passed as the whole text as well, so a bad number in it is reported with the
    // mask quoted rather than the network.
    const U128 value{0, parse_ipv4(mask, mask)};
    int prefix = 0;
    if (is_netmask(value, 4, prefix)) return prefix;
    if (is_netmask(U128{0, value.lo ^ 0xffffffffU}, 4, prefix))
        refuse(excerpt(mask) + " is a host (wildcard) mask; use the netmask " +
                   mask_text(netmask(4, prefix), 4) + " instead",
               whole);
    refuse(excerpt(mask) + " is not a netmask: its one-bits must come first, with no gaps", whole);
}

int parse_prefix(std::string_view text, int version, std::string_view whole) {
    const std::string_view family = version == 4 ? "IPv4" : "IPv6";
    // Must come first: an empty text would pass the all-digits test, and the length minus one used
    // below would wrap round.
    if (text.empty()) refuse("The prefix length is missing after \"/\"", whole);
    if (version == 6 && text.find_first_of(".:") != std::string_view::npos)
        refuse("An IPv6 network takes a prefix length after \"/\", not a mask", whole);
    if (!std::all_of(text.begin(), text.end(), is_digit))
        refuse("The prefix length must be a whole number from 0 to " +
                   std::to_string(width(version)) + ", not " + excerpt(text),
               whole);
    // Leading zeros change nothing in a prefix length: /024 is /24.
    std::string_view digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    int prefix = 0;
    // A longer run of digits is not summed, as it could overflow an int; the next check refuses it
    // by its length. A text of zeros alone has kept its last "0" and gives 0.
    if (digits.size() <= 3)
        for (char c : digits)
            prefix = prefix * 10 + (c - '0');
    if (digits.size() > 3 || prefix > width(version))
        refuse("An " + std::string(family) + " prefix length is 0 to " +
               std::to_string(width(version)) + ", not " + excerpt(text));
    return prefix;
}

// Blocks as first and last address, read once from a registry table.
struct Block {
    // Both ends belong to the block, so a single address has `first` equal to `last`.
    U128 first;
    U128 last;
};

std::vector<Block> blocks(std::span<const std::string_view> table) {
    std::vector<Block> out;
    for (auto text : table) {
        const Network net = parse_network(text);
        out.push_back({network_address(net), last_address(net)});
    }
    return out;
}

// A registry entry's block, read once.
struct EntryBlock {
    Block block;
    // Kept so that lookups can prefer the most specific entry without parsing its text again.
    int prefix;
    const RegistryEntry* entry;
};

struct Lists {
    // in_range() uses the value of Range as the first index, so the order of these lists must
    // follow the order of its enumerators. In this and the other members the index for the family
    // comes from family_index().
    std::vector<Block> ranges[4][2];  // by Range, then IPv4 and IPv6
    std::vector<EntryBlock> registry[2];
    std::vector<Block> private_blocks[2];
    std::vector<Block> global[2];
    std::vector<EntryBlock> labelled[2];
};

// Stores the address of each entry, so the loop must run by reference and the table must outlive
// the result.
std::vector<EntryBlock> entry_blocks(std::span<const RegistryEntry> table) {
    std::vector<EntryBlock> out;
    for (const RegistryEntry& entry : table) {
        const Network net = parse_network(entry.block);
        out.push_back({{network_address(net), last_address(net)}, net.prefix, &entry});
    }
    return out;
}

// The blocks of the registry entries that `keep` picks.
template <class Keep>
std::vector<Block> picked(const std::vector<EntryBlock>& registry, Keep keep) {
    std::vector<Block> out;
    for (const EntryBlock& e : registry)
        if (keep(*e.entry)) out.push_back(e.block);
    return out;
}

Lists read_lists() {
    Lists all{
        {{blocks(ipv4_loopback), blocks(ipv6_loopback)},
         {blocks(ipv4_link_local), blocks(ipv6_link_local)},
         {blocks(ipv4_multicast), blocks(ipv6_multicast)},
         {blocks(ipv4_reserved), blocks(ipv6_reserved)}},
        {entry_blocks(ipv4_registry), entry_blocks(ipv6_registry)},
        {},
        {},
        {},
    };
    for (std::size_t f = 0; f < 2; ++f) {
        all.private_blocks[f] = picked(
            all.registry[f], [](const RegistryEntry& e) { return e.global == no && e.counted; });
        all.global[f] =
            picked(all.registry[f], [](const RegistryEntry& e) { return e.global == yes; });
        for (const EntryBlock& e : all.registry[f])
            if (!e.entry->label.empty()) all.labelled[f].push_back(e);
    }
    return all;
}

// Read from the tables above on first use.
const Lists& lists() {
    // A static local is initialised once even when several threads arrive together. Reading the
    // tables calls parse_network, which never calls lists(); if it did, the initialisation would
    // enter itself.
    static const Lists all = read_lists();
    return all;
}

std::size_t family_index(int version) {
    return version == 4 ? 0 : 1;
}

bool inside(const Block& block, U128 value) {
    return block.first <= value && value <= block.last;
}

bool holds(const Block& outer, const Block& inner) {
    return outer.first <= inner.first && inner.last <= outer.last;
}

bool in_any(const std::vector<Block>& list, U128 value) {
    return std::any_of(list.begin(), list.end(), [&](const Block& b) { return inside(b, value); });
}

// One number from 0 to 255 (an octet or a prefix length) in decimal.
char* write_octet(char* out, unsigned value) {
    if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
    // Dividing before taking the remainder keeps an inner zero: 105 is written as 1, 0 and 5.
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

char* write_ipv4(char* out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out = write_octet(out, (value >> shift) & 0xff);
        if (shift != 0) *out++ = '.';
    }
    return out;
}

char* write_ipv6(char* out, U128 value, bool mixed) {
    // IPv4-mapped addresses end in a dotted quad when `mixed` is set, so 0:0:0:0:0:ffff:c000:201
    // becomes ::ffff:192.0.2.1.
    if (mixed && value.hi == 0 && (value.lo >> 32) == 0xffff) {
        out = std::copy_n("::ffff:", 7, out);
        return write_ipv4(out, static_cast<std::uint32_t>(value.lo));
    }
    std::array<unsigned, 8> groups{};
    for (int i = 0; i < 4; ++i) {
        groups[static_cast<std::size_t>(i)] =
            static_cast<unsigned>(value.hi >> (48 - 16 * i)) & 0xffff;
        groups[static_cast<std::size_t>(i + 4)] =
            static_cast<unsigned>(value.lo >> (48 - 16 * i)) & 0xffff;
    }
    // The longest run of two or more zero groups, the first on a tie.
    int best = -1, best_length = 1;
    // The record starts at one, so a lone zero group is never shortened, and the strict comparison
    // keeps the first of equal runs: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[static_cast<std::size_t>(j)] == 0)
            ++j;
        if (j - i > best_length) {
            best = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            *out++ = ':';
            *out++ = ':';
            // Stops on the last group of the run, as the loop's own step then moves past it.
            i += best_length - 1;
            continue;
        }
        // The group after the run needs no ":", because the second one of "::" already separates
        // it.
        if (i != 0 && i != best + best_length) *out++ = ':';
        const unsigned g = groups[static_cast<std::size_t>(i)];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (g >> shift) & 0xf;
            // Skips leading zeros but writes the last digit regardless, so a zero group outside
            // the run appears as "0".
            if (digit != 0 || started || shift == 0) {
                *out++ = hex_digits[digit];
                started = true;
            }
        }
    }
    return out;
}

char* write(char* out, U128 value, int version, bool mixed) {
    return version == 4 ? write_ipv4(out, static_cast<std::uint32_t>(value.lo))
                        : write_ipv6(out, value, mixed);
}

std::string text(U128 value, int version, bool mixed) {
    // Must have room for 39 characters: eight groups of four digits and seven colons.
    char buffer[max_text];
    return std::string(buffer, write(buffer, value, version, mixed));
}

}  // namespace

// Throws std::invalid_argument, which a handler for InputError does not catch. The version is
// checked first because width() depends on it. Unlike parse_network, this passes the result
// through masked().
Network make_network(U128 address, int version, int prefix) {
    if (version != 4 && version != 6)
        throw std::invalid_argument("An address family is 4 or 6, not " + std::to_string(version));
    if (prefix < 0 || prefix > width(version))
        throw std::invalid_argument("An IPv" + std::to_string(version) + " prefix length is 0 to " +
                                    std::to_string(width(version)) + ", not " +
                                    std::to_string(prefix));
    if (version == 4 && (address.hi != 0 || address.lo > 0xffffffffU))
        throw std::invalid_argument("An IPv4 address has 32 bits");
    return masked({address, version, prefix});
}

bool contains(const Network& net, const Address& address) {
    return address.version == net.version &&
           (address.value & netmask(net.version, net.prefix)) == network_address(net);
}

Address parse_address(std::string_view text) {
    if (text.empty()) refuse("The address is empty: type one such as 10.1.2.3 or 2001:db8::1");
    if (std::any_of(text.begin(), text.end(), utf8::is_space))
        refuse("An address cannot contain white space", text);
    if (text.find('/') != std::string_view::npos)
        refuse("Give a single address here, without a \"/\" part", text);
    refuse_zone(text);
    if (text.find(':') != std::string_view::npos) return {parse_ipv6(text), 6};
    if (text.find('.') != std::string_view::npos) return {U128{0, parse_ipv4(text, text)}, 4};
    refuse(excerpt(text) + " is not an IPv4 or IPv6 address");
}

Network parse_network(std::string_view text) {
    // Neither quick reader throws, and both give nothing for an empty text, so the checks below
    // decide how each refusal is worded.
    if (const auto quick = quick_ipv4(text)) return *quick;
    if (const auto quick = quick_ipv6(text)) return *quick;
    if (text.empty()) refuse("The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48");
    // White space and zones are looked for in the whole text before it is divided, so these
    // refusals quote all that was typed, not just the address.
    if (std::any_of(text.begin(), text.end(), utf8::is_space))
        refuse(
            "A network cannot contain white space; write it as 10.0.0.0/24 or "
            "10.0.0.0/255.255.255.0",
            text);
    refuse_zone(text);
    const std::size_t slash = text.find('/');
    const std::string_view address_part = text.substr(0, slash);
    if (address_part.empty()) refuse("The address is missing before \"/\"", text);
    const Address address = parse_address(address_part);
    // An address alone is a network of one: /32 for IPv4, /128 for IPv6.
    if (slash == std::string_view::npos)
        return {address.value, address.version, width(address.version)};
    const std::string_view suffix = text.substr(slash + 1);
    if (suffix.find('/') != std::string_view::npos)
        refuse("A network has one \"/\", not more", text);
    // A dotted suffix is a mask only after an IPv4 address. After an IPv6 address it goes to
    // parse_prefix, which has its own refusal for it.
    const int prefix = address.version == 4 && suffix.find('.') != std::string_view::npos
                           ? parse_mask(suffix, text)
                           : parse_prefix(suffix, address.version, text);
    return {address.value, address.version, prefix};
}

int parse_prefix_length(std::string_view text, int version) {
    // The text is the number alone; "/24" with its slash is refused as not being digits.
    return parse_prefix(text, version, text);
}

Network read_network(std::string_view text) {
    // Only white space at the ends is forgiven; parse_network still refuses any inside.
    return parse_network(utf8::trim(text));
}

char* write_address(char* out, U128 value, int version) {
    return write(out, value, version, true);
}

std::string address_text(U128 value, int version) {
    return text(value, version, true);
}

char* write_cidr(char* out, const Network& net) {
    out = write_address(out, network_address(net), net.version);
    *out++ = '/';
    return write_octet(out, static_cast<unsigned>(net.prefix));
}

std::string cidr_text(const Network& net) {
    char buffer[max_cidr_text];
    return std::string(buffer, write_cidr(buffer, net));
}

std::string mask_text(U128 value, int version) {
    // Not mixed, so a value such as ::ffff:ffff:ffff, the host mask of a /80, stays in hex instead
    // of turning into ::ffff:255.255.255.255.
    return text(value, version, false);
}

std::string binary_text(U128 mask) {
    // Exactly 32 digits and three dots. Only the low 32 bits are written, so this suits IPv4
    // masks.
    char buffer[35];
    char* out = buffer;
    for (int bit = 31; bit >= 0; --bit) {
        *out++ = (mask.lo >> bit) & 1 ? '1' : '0';
        if (bit % 8 == 0 && bit != 0) *out++ = '.';
    }
    return std::string(buffer, out);
}

std::string arpa_text(U128 value) {
    char buffer[32];
    char* out = buffer;
    for (int shift = 0; shift <= 24; shift += 8) {
        out = write_octet(out, static_cast<unsigned>(value.lo >> shift) & 0xff);
        *out++ = '.';
    }
    out = std::copy_n("in-addr.arpa", 12, out);
    return std::string(buffer, out);
}

std::vector<std::string> reverse_zones(const Network& net) {
    const U128 start = network_address(net);
    const int p = net.prefix;
    if (p == 0) return {net.version == 4 ? "in-addr.arpa" : "ip6.arpa"};
    // The labels of a zone name: octets or nibbles of the address, the last
    // fixed one first.
    const int label_bits = net.version == 4 ? 8 : 4;
    const int w = width(net.version);
    // Room for the longest name: 32 nibbles and their dots, then ip6.arpa.
    char buffer[80];
    // The name of the zone of `bits` bits that holds `value`, written at
    // `out` inside `buffer`, with what the buffer holds before it.
    const auto zone = [&](U128 value, int bits, char* out) {
        for (int end = bits; end > 0; end -= label_bits) {
            // The octet or nibble whose last bit is bit `end` from the top.
            if (net.version == 4) {
                out = write_octet(out, static_cast<unsigned>(value.lo >> (32 - end)) & 0xff);
            } else {
                // Bits 1 to 64 lie in the high half and the rest in the low one. Choosing the half
                // by `end` keeps each shift between 0 and 63.
                const std::uint64_t word =
                    end <= 64 ? value.hi >> (64 - end) : value.lo >> (128 - end);
                *out++ = hex_digits[word & 0xf];
            }
            *out++ = '.';
        }
        const std::string_view suffix = net.version == 4 ? "in-addr.arpa" : "ip6.arpa";
        out = std::copy(suffix.begin(), suffix.end(), out);
        return std::string(buffer, out);
    };
    if (net.version == 4 && p > 24) {
        // A single address gets the /24 zone that holds its record, without a classless label.
        if (p == 32) return {zone(start, 24, buffer)};
        // RFC 2317: the first address's last octet and the prefix length name
        // the classless zone inside the /24 zone.
        char* out = write_octet(buffer, static_cast<unsigned>(start.lo & 0xff));
        *out++ = '/';
        out = write_octet(out, static_cast<unsigned>(p));
        *out++ = '.';
        return {zone(start, 24, out)};
    }
    // Rounds the prefix up to a whole label, since zones are cut only there. An IPv4 /20 becomes
    // 24 bits and so 16 zones; an IPv6 /33 becomes 36 bits and 8 zones. There are at most 128
    // zones for IPv4 and 8 for IPv6.
    const int length = (p + label_bits - 1) / label_bits * label_bits;
    const std::size_t count = std::size_t{1} << (length - p);
    std::vector<std::string> zones;
    zones.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        zones.push_back(zone(start + (U128{0, i} << (w - length)), length, buffer));
    return zones;
}

namespace {

// The blocks of the carriers, read once; a split asks for thousands.
struct CarrierBlocks {
    // In the order of ipv4_carriers: embedded_text() uses one index for both.
    Network carriers[std::size(ipv4_carriers)];
    Network teredo;
};

const CarrierBlocks& carrier_blocks() {
    static const CarrierBlocks blocks = [] {
        CarrierBlocks out{};
        for (std::size_t i = 0; i < std::size(ipv4_carriers); ++i)
            out.carriers[i] = parse_network(ipv4_carriers[i].block);
        out.teredo = parse_network(teredo_block);
        return out;
    }();
    return blocks;
}

bool within(const Network& net, const Network& block) {
    // The block's address is compared without being masked, so it must have no bits set past its
    // prefix, as is true of the carrier and Teredo blocks.
    return net.version == block.version && net.prefix >= block.prefix &&
           (net.address & netmask(block.version, block.prefix)) == block.address;
}

// The 32 bits of `value` from bit `from`, counted from the top.
std::uint32_t bits_32(U128 value, int from) {
    // Shifting left brings bit `from` to the top, where the upper half of `hi` holds the wanted
    // bits. For 2002:c000:201:: and 16 this gives c0000201, which is 192.0.2.1.
    return static_cast<std::uint32_t>((value << from).hi >> 32);
}

void add_part(std::string& out, std::string_view part) {
    if (!out.empty()) out += "; ";
    out += part;
}

}  // namespace

std::string embedded_text(const Network& net) {
    std::string out;
    if (net.version != 6) return out;
    const Network n = masked(net);
    const bool whole = n.prefix == 128;
    // Whether a block in front has taken the interface identifier for itself.
    bool interface_taken = false;
    const CarrierBlocks& blocks = carrier_blocks();
    for (std::size_t i = 0; i < std::size(ipv4_carriers); ++i) {
        const Carrier& c = ipv4_carriers[i];
        if (!within(n, blocks.carriers[i])) continue;
        // The interface identifier is the low 64 bits. NAT64 and mapped addresses keep their IPv4
        // address there, while that of 6to4 ends at bit 48, so a 6to4 address may still reveal a
        // MAC or ISATAP address further down.
        interface_taken = c.from + 32 > 64;
        if (n.prefix >= c.from + 32)
            out = std::string(c.name) + ": IPv4 " + text({0, bits_32(n.address, c.from)}, 4, false);
    }
    if (within(n, blocks.teredo)) {
        interface_taken = true;
        if (n.prefix >= 64) {
            out = "Teredo: server " + text({0, bits_32(n.address, 32)}, 4, false);
            // The client fills the last 32 bits, so it is known only for a single address.
            // Inverting undoes the inversion in the address: 3fff:fdd2 gives 192.0.2.45.
            if (whole) out += ", client " + text({0, ~bits_32(n.address, 96)}, 4, false);
            // Bits 80 to 95 are bits 32 to 47 of the low half, and they are fixed from /96 on. A
            // stored 63bf inverts to 9c40, port 40000.
            if (n.prefix >= 96) out += ", port " + std::to_string(~(n.address.lo >> 32) & 0xffff);
        }
    }
    // The forms below need every bit of the interface identifier, so a network shorter than /128
    // stops here with what its prefix has shown.
    if (!whole || interface_taken) return out;
    const std::uint64_t id = n.address.lo;
    const auto marker = static_cast<std::uint32_t>(id >> 32);
    if (std::find(std::begin(isatap_markers), std::end(isatap_markers), marker) !=
        std::end(isatap_markers))
        add_part(out, "ISATAP: IPv4 " + text({0, id & 0xffffffff}, 4, false));
    // Modified EUI-64 (RFC 4291 appendix A): ff:fe between the MAC address's
    // halves, its universal/local bit inverted.
    if (((id >> 24) & 0xffff) == 0xfffe) {
        // Joins the outer three bytes on each side, dropping ff:fe, and flips the bit of value 2
        // in the first byte: 0211:22ff:fe33:4455 gives 00:11:22:33:44:55.
        const std::uint64_t mac = (((id >> 40) << 24) | (id & 0xffffff)) ^ (std::uint64_t{2} << 40);
        char buffer[18];
        char* p = buffer;
        for (int shift = 40; shift >= 0; shift -= 8) {
            const unsigned byte = static_cast<unsigned>(mac >> shift) & 0xff;
            *p++ = hex_digits[byte >> 4];
            *p++ = hex_digits[byte & 0xf];
            if (shift != 0) *p++ = ':';
        }
        add_part(out, "from MAC " + std::string(buffer, p));
    }
    return out;
}

Subnets subnets(const Network& net, int new_prefix) {
    const int w = width(net.version);
    const std::string family = net.version == 4 ? "IPv4" : "IPv6";
    if (new_prefix > w)
        refuse("An " + family + " network has no prefix longer than /" + std::to_string(w) +
               ", so it cannot be split into /" + std::to_string(new_prefix));
    // The checks build on one another: once this one has passed, the difference below is not
    // negative, and the limit on it keeps the final shift in range.
    if (new_prefix < net.prefix)
        refuse("A /" + std::to_string(net.prefix) + " cannot be split into the shorter /" +
               std::to_string(new_prefix));
    if (new_prefix - net.prefix > max_split_bits)
        refuse("A split gives at most " + std::to_string(1 << max_split_bits) + " subnets");
    // Describes the split without listing the subnets. A /24 cut into /26 gives the first /26, 6
    // address bits in each subnet and a count of 4.
    return {{network_address(net), net.version, new_prefix},
            w - new_prefix,
            std::size_t{1} << (new_prefix - net.prefix)};
}

bool in_range(Range range, const Network& net) {
    const auto& list = lists().ranges[static_cast<int>(range)][family_index(net.version)];
    // The two ends are looked up separately and may lie in different blocks: 4000::/2 is found in
    // the reserved list with one end in 4000::/3 and the other in 6000::/3.
    return in_any(list, network_address(net)) && in_any(list, last_address(net));
}

bool is_private(const Network& net) {
    const std::size_t f = family_index(net.version);
    const U128 first = network_address(net), last = last_address(net);
    const Lists& all = lists();
    // Here, unlike in in_range(), a single block must hold both ends.
    const bool in_one =
        std::any_of(all.private_blocks[f].begin(), all.private_blocks[f].end(),
                    [&](const Block& b) { return inside(b, first) && inside(b, last); });
    return in_one && !in_any(all.global[f], first) && !in_any(all.global[f], last);
}

const RegistryEntry* labelled_entry(const Network& net) {
    const Block whole{network_address(net), last_address(net)};
    const RegistryEntry* best = nullptr;
    int best_prefix = -1;
    for (const EntryBlock& e : lists().labelled[family_index(net.version)])
        if (e.prefix > best_prefix && holds(e.block, whole)) {
            best = e.entry;
            best_prefix = e.prefix;
        }
    return best;
}

std::span<const RegistryEntry> registry(int version) {
    if (version == 4) return ipv4_registry;
    return ipv6_registry;
}

RegistryMatch registry_entry(const Network& net) {
    const std::vector<EntryBlock>& table = lists().registry[family_index(net.version)];
    const Block whole{network_address(net), last_address(net)};
    RegistryMatch match;
    int inside_prefix = -1;
    // First looks for the most specific entry that holds the whole network, one equal to it
    // included. Only when there is none does the second pass count the entries inside it.
    for (const EntryBlock& e : table)
        if (holds(e.block, whole) && e.prefix > inside_prefix) {
            match = {e.entry, true, 0};
            inside_prefix = e.prefix;
        }
    if (match.inside) return match;
    // Blocks are aligned, so an entry that meets the network and does not
    // hold it lies inside it; count those that lie in no other such entry.
    for (const EntryBlock& e : table) {
        if (!holds(whole, e.block)) continue;
        const bool nested = std::any_of(table.begin(), table.end(), [&](const EntryBlock& other) {
            return other.prefix < e.prefix && holds(whole, other.block) &&
                   holds(other.block, e.block);
        });
        if (nested) continue;
        ++match.blocks;
        match.entry = e.entry;
    }
    if (match.blocks != 1) match.entry = nullptr;
    return match;
}

}  // namespace tarnkit::ip
