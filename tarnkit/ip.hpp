// The address layer: IPv4 and IPv6 addresses as 128-bit values, their text
// forms (RFC 4291 in, RFC 5952 out), masks, networks, subnet enumeration,
// membership and the special-purpose registry lookups.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnkit::ip {

// An unsigned 128-bit value in two words; an IPv4 address sits in the low 32 bits.
struct U128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    friend constexpr bool operator==(const U128&, const U128&) = default;
    // Numeric order: the high word, then the low one.
    friend constexpr std::strong_ordering operator<=>(const U128&, const U128&) = default;
};

constexpr U128 operator&(U128 a, U128 b) {
    return {a.hi & b.hi, a.lo & b.lo};
}
constexpr U128 operator|(U128 a, U128 b) {
    return {a.hi | b.hi, a.lo | b.lo};
}
constexpr U128 operator+(U128 a, U128 b) {
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}
// Bits pushed past the top are lost; 128 or more gives 0.
constexpr U128 operator<<(U128 a, int bits) {
    if (bits == 0) return a;
    if (bits >= 128) return {};
    if (bits >= 64) return {a.lo << (bits - 64), 0};
    return {(a.hi << bits) | (a.lo >> (64 - bits)), a.lo << bits};
}

// 32 for IPv4, 128 for IPv6.
constexpr int width(int version) {
    return version == 4 ? 32 : 128;
}

struct Address {
    U128 value;
    int version;  // 4 or 6
};

// An address with a prefix length; the address keeps its host bits as typed,
// except where a network is made by make_network or masked.
struct Network {
    U128 address;
    int version;
    int prefix;

    friend constexpr bool operator==(const Network&, const Network&) = default;
    // IPv4 before IPv6, then by address, then the shorter prefix first.
    friend constexpr std::strong_ordering operator<=>(const Network& a, const Network& b) {
        if (a.version != b.version) return a.version <=> b.version;
        if (a.address != b.address) return a.address <=> b.address;
        return a.prefix <=> b.prefix;
    }
};

// The netmask and the host (wildcard) mask of a prefix length, within the family's width.
constexpr U128 netmask(int version, int prefix) {
    constexpr std::uint64_t ones = ~std::uint64_t{0};
    if (version == 4)
        return {0, prefix == 0 ? 0 : (0xffffffffULL << (32 - prefix)) & 0xffffffffULL};
    if (prefix == 0) return {};
    if (prefix <= 64) return {ones << (64 - prefix), 0};
    return {ones, prefix == 128 ? ones : ones << (128 - prefix)};
}
constexpr U128 hostmask(int version, int prefix) {
    const U128 mask = netmask(version, prefix);
    if (version == 4) return {0, mask.lo ^ 0xffffffffULL};
    return {~mask.hi, ~mask.lo};
}

constexpr U128 network_address(const Network& net) {
    return net.address & netmask(net.version, net.prefix);
}
constexpr U128 last_address(const Network& net) {
    return network_address(net) | hostmask(net.version, net.prefix);
}
bool contains(const Network& net, const Address& address);

// The network with its host bits cleared.
constexpr Network masked(const Network& net) {
    return {network_address(net), net.version, net.prefix};
}
// The network of `prefix` bits that holds `address`, host bits cleared.
// Throws std::invalid_argument for a version other than 4 or 6, a prefix
// length outside 0 to the family's width, or an IPv4 value above 32 bits:
// values that no reader gives, so a caller's own mistake.
Network make_network(U128 address, int version, int prefix);

// Readers; every refusal throws tarnkit::InputError with a message for the user.
// Neither trims: white space anywhere is refused. Reading a valid text takes
// no memory from the heap.
Address parse_address(std::string_view text);
// An address, optionally followed by "/" and a decimal prefix length or (IPv4) a netmask.
Network parse_network(std::string_view text);
// A network as the kit's jobs read one that was typed or pasted (split, fit,
// contains, a parent network): trimmed of white space at both ends, Unicode's
// too, then parse_network.
Network read_network(std::string_view text);
// A prefix length alone, as parse_network reads the part after "/".
int parse_prefix_length(std::string_view text, int version);

// Address texts: IPv4 dotted decimal; IPv6 per RFC 5952, IPv4-mapped addresses
// in mixed notation (::ffff:192.0.2.1).
std::string address_text(U128 value, int version);
// address_text into `out`, which has room for max_text characters; returns the end.
inline constexpr int max_text = 46;
char* write_address(char* out, U128 value, int version);
// The network address, "/" and the prefix length: 192.168.1.0/24.
std::string cidr_text(const Network& net);
// cidr_text into `out`, which has room for max_cidr_text characters; returns the end.
inline constexpr int max_cidr_text = max_text + 4;
char* write_cidr(char* out, const Network& net);
// Masks: like address_text, but IPv6 always in plain hex.
std::string mask_text(U128 value, int version);
// IPv4 only: the mask as four groups of eight binary digits joined by ".".
std::string binary_text(U128 mask);
// IPv4 only: the reverse-lookup name, e.g. 0.1.168.192.in-addr.arpa.
std::string arpa_text(U128 value);
// The DNS zones that hold the PTR records of the network's addresses, in
// address order. IPv4: in-addr.arpa for /0; up to /24, the zones of the next
// whole octet (172.16.0.0/12 gives 16.172.in-addr.arpa to 31.172.in-addr.arpa);
// /25 to /31, the classless zone of RFC 2317 (64/26.1.168.192.in-addr.arpa);
// /32, its /24 zone. IPv6: ip6.arpa for /0, else the zones of the next whole
// nibble. At most 128 zones (an IPv4 /17).
std::vector<std::string> reverse_zones(const Network& net);
// What the network's fixed bits carry besides the network itself, as a text:
// an IPv4 address that an IPv6 prefix embeds ("6to4: IPv4 192.0.2.4", Teredo's
// server, client and port), one that an ISATAP interface identifier holds, the
// MAC address of a modified EUI-64 one ("from MAC 00:11:22:33:44:55"); only
// the parts the prefix fixes, joined by "; ". Empty for IPv4 and for nothing.
std::string embedded_text(const Network& net);

// The networks of length `new_prefix` inside `net`, in address order: `count`
// of them, the first at the network's start, each 2^host_bits after the one before.
struct Subnets {
    Network first;
    int host_bits;
    std::size_t count;

    Network operator[](std::size_t i) const {
        return {first.address + (U128{0, i} << host_bits), first.version, first.prefix};
    }
};
// Refuses a length shorter than the network's or longer than the family's
// width, and more than 2^max_split_bits subnets.
inline constexpr int max_split_bits = 16;
Subnets subnets(const Network& net, int new_prefix);

// Registry classes. A network is in a class when both its first and its last
// address lie in the class's blocks (not necessarily the same block).
enum class Range { loopback, link_local, multicast, reserved };
bool in_range(Range range, const Network& net);
// Not globally reachable: both ends in one and the same registry block that
// is not globally reachable (and counted), and neither end in a globally
// reachable entry.
bool is_private(const Network& net);

// The IANA special-purpose address registries, one table per family, in the
// registries' order.
enum class Reachable { yes, no, not_applicable };  // IANA's "Globally Reachable"
struct RegistryEntry {
    std::string_view block;  // "192.0.2.0/24"
    std::string_view name;   // "Documentation (TEST-NET-1)"
    std::string_view rfc;    // "RFC 5737"
    Reachable global;
    // Whether is_private counts the block when it is not globally reachable.
    bool counted = true;
    // The kind's label for networks inside the block: "documentation (RFC 5737)".
    std::string_view label = {};
};
std::span<const RegistryEntry> registry(int version);

// How a network meets its family's registry. Registry blocks and networks are
// aligned blocks, so each entry holds the whole network, lies inside it or
// misses it: no entry overlaps it in part.
struct RegistryMatch {
    // The most specific entry that holds the whole network (inside); or, when
    // the network holds exactly one block and lies in none, that block.
    const RegistryEntry* entry = nullptr;
    bool inside = false;
    // When the network lies in no entry: how many blocks it holds, each
    // counted once with the entries nested in it.
    int blocks = 0;
};
RegistryMatch registry_entry(const Network& net);
// The most specific entry with a label that holds the whole network, or nullptr.
const RegistryEntry* labelled_entry(const Network& net);

}  // namespace tarnkit::ip
