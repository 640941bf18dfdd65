// Subnet arithmetic: reading typed networks, describing and classifying them,
// listing their subnets, sizing blocks for host counts and testing membership.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/error.hpp"
#include "tarnkit/ip.hpp"

namespace tarnkit::subnet {

// Exact counts of addresses, hosts and subnets (2^128 and beyond).
using Count = boost::multiprecision::cpp_int;

struct NetworkDescription {
    ip::Network value;  // the network described, host bits clear
    std::string input;  // the text after trimming, slash and mask-form normalisation
    int version;        // 4 or 6
    std::string network;
    int prefix;
    std::string cidr;
    std::string netmask;
    std::string wildcard;
    std::string broadcast;  // "—" where a network has none
    std::string first;
    std::string last;
    Count total;
    Count usable;
    std::string address;  // as typed, host bits kept
    bool is_private;      // not globally reachable
    std::string kind;
    std::optional<std::string> binary_mask;  // IPv4 only
    std::optional<std::string> arpa;         // IPv4 only
    // The DNS zones that hold the network's PTR records, in order: at most 128.
    std::vector<std::string> reverse_zones;
    // What the network's bits carry besides itself, as a finished text:
    // "6to4: IPv4 192.0.2.4", "from MAC 00:11:22:33:44:55"; empty for nothing.
    std::string embedded;
};

NetworkDescription describe(std::string_view text);
// The description of a network the caller made, as if its cidr were typed.
NetworkDescription describe(const ip::Network& net);
std::vector<NetworkDescription> split(std::string_view text, std::string_view new_prefix);
NetworkDescription fit(std::string_view text, std::string_view hosts_needed);
// The host count as fit reads it: a decimal integer with white space around it
// and an optional sign. Throws InputError with the number reader's message.
Count host_count(std::string_view hosts_needed);
// The host bits of the block fit gives for `hosts` hosts: the fewest, at least
// 2, with 2 to their power, minus 2, at least `hosts`.
int host_bits(const Count& hosts);
bool contains(std::string_view network, std::string_view address);
// The SLAAC address (modified EUI-64, RFC 4291 appendix A) of a MAC address
// ("00:11:22:33:44:55", "00-11-22-33-44-55" or "0011.2233.4455") in an IPv6
// prefix of 64 bits or fewer. Throws InputError for anything else.
ip::Address eui64_address(std::string_view prefix, std::string_view mac);
std::string digits(const Count& n);   // the count in decimal digits: 1000 gives "1000"
std::string grouped(const Count& n);  // the comma-grouped count: 1000 gives "1,000"
// The word that counts n things: `one` for exactly 1, else `many`, or `one`
// with an "s" when `many` is empty. noun(1, "line") is "line", noun(0, "line")
// "lines", noun(2, "address", "addresses") "addresses".
std::string noun(const Count& n, std::string_view one, std::string_view many = {});
// The grouped count and its word: "1 address", "65,536 subnets", "0 blocks".
std::string counted(const Count& n, std::string_view one, std::string_view many = {});

}  // namespace tarnkit::subnet
