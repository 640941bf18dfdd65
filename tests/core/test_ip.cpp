// The address layer: reading and printing addresses, masks, networks, subnet
// enumeration, membership and the quoting of user text in messages.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "refusal.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/subnet.hpp"

namespace ip = tarnkit::ip;

namespace {

// Gives the address the full prefix of its family, 32 or 128. The refusal tests use it for its
// call to parse_address, whose exception passes straight through.
ip::Network read_address_as_network(std::string_view text) {
    const ip::Address a = ip::parse_address(text);
    return {a.value, a.version, ip::width(a.version)};
}

TEST(IpPrint, FollowsRfc5952) {
    struct Case {
        const char* typed;
        const char* printed;
    };
    const Case cases[] = {
        {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
        {"2001:DB8::Ab:1", "2001:db8::ab:1"},
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // a lone zero group stays
        {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},           // the longest run
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // the first run on a tie
        {"0:0:0:0:0:0:0:0", "::"},
        {"::1", "::1"},
        {"1::", "1::"},
        {"1:0:1:0:1:0:1:0", "1:0:1:0:1:0:1:0"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {"fe80::0001:0:0:00", "fe80::1:0:0:0"},
        {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
        {"::192.0.2.1", "::c000:201"},  // IPv4-compatible: not mapped, so hex
        {"::ffff:c000:201", "::ffff:192.0.2.1"},
        {"0:0:0:0:0:FFFF:192.0.2.1", "::ffff:192.0.2.1"},
        {"::ffff:0:0", "::ffff:0.0.0.0"},
        {"::fffe:0:0", "::fffe:0:0"},
        {"1::ffff:0:0", "1::ffff:0:0"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"192.168.10.1", "192.168.10.1"},
    };
    for (const auto& c : cases) {
        const ip::Address a = ip::parse_address(c.typed);
        EXPECT_EQ(ip::address_text(a.value, a.version), c.printed) << c.typed;
    }
}

TEST(IpPrint, MasksAreAlwaysPlainHex) {
    // The /80 host mask has the bits of an IPv4-mapped address.
    EXPECT_EQ(ip::mask_text(ip::hostmask(6, 80), 6), "::ffff:ffff:ffff");
    // The same value through address_text comes out dotted: the low 48 bits are ones, so the sixth
    // group is ffff below five zero groups. A mask must go through mask_text to avoid this.
    EXPECT_EQ(ip::address_text(ip::hostmask(6, 80), 6), "::ffff:255.255.255.255");
    EXPECT_EQ(ip::mask_text(ip::hostmask(6, 96), 6), "::ffff:ffff");
    EXPECT_EQ(ip::mask_text(ip::netmask(6, 64), 6), "ffff:ffff:ffff:ffff::");
    EXPECT_EQ(ip::mask_text(ip::netmask(6, 0), 6), "::");
    EXPECT_EQ(ip::mask_text(ip::netmask(6, 128), 6), "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
    // Twenty one-bits fill two octets and half of the third, and 11110000 is 240.
    EXPECT_EQ(ip::mask_text(ip::netmask(4, 20), 4), "255.255.240.0");
    // The host mask of /0 covers the whole address. The private test further down relies on this
    // to get a mask as wide as the family.
    EXPECT_EQ(ip::mask_text(ip::hostmask(4, 0), 4), "255.255.255.255");
    EXPECT_EQ(ip::binary_text(ip::netmask(4, 20)), "11111111.11111111.11110000.00000000");
}

TEST(IpRead, NetworkForms) {
    struct Case {
        const char* text;
        int version;
        int prefix;
        const char* network;
    };
    const Case cases[] = {
        {"10.0.0.5", 4, 32, "10.0.0.5"},
        {"10.0.0.5/24", 4, 24, "10.0.0.0"},
        {"10.0.0.5/255.255.255.0", 4, 24, "10.0.0.0"},
        {"10.0.0.5/0.0.0.0", 4, 0, "0.0.0.0"},
        {"10.0.0.5/255.255.255.255", 4, 32, "10.0.0.5"},
        {"10.0.0.5/0", 4, 0, "0.0.0.0"},
        {"10.0.0.5/024", 4, 24, "10.0.0.0"},
        {"10.0.0.5/00", 4, 0, "0.0.0.0"},
        {"2001:db8::1/000000064", 6, 64, "2001:db8::"},
        {"2001:db8::1/64", 6, 64, "2001:db8::"},
        {"2001:db8::1", 6, 128, "2001:db8::1"},
        {"::/0", 6, 0, "::"},
        {"::ffff:192.0.2.77/120", 6, 120, "::ffff:192.0.2.0"},
    };
    for (const auto& c : cases) {
        const ip::Network net = ip::parse_network(c.text);
        EXPECT_EQ(net.version, c.version) << c.text;
        EXPECT_EQ(net.prefix, c.prefix) << c.text;
        // The parsed network keeps its host bits, so network_address has to clear them before the
        // text is compared.
        EXPECT_EQ(ip::address_text(ip::network_address(net), net.version), c.network) << c.text;
    }
}

TEST(IpRead, RefusalsSayWhatAndWhere) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48."},
        {"10.0.300.1", "300 is not a number from 0 to 255 (in 10.0.300.1)."},
        {"10.0.0.010", "010 has a leading zero; leading zeros are not allowed (in 10.0.0.010)."},
        {"10.0.0", "An IPv4 address has four numbers joined by dots, not 3 (in 10.0.0)."},
        {"1.2.3.4.5", "An IPv4 address has four numbers joined by dots, not 5 (in 1.2.3.4.5)."},
        {"10..0.1", "A number is missing between the dots (in 10..0.1)."},
        {"10.0.0.", "A number is missing between the dots (in 10.0.0.)."},
        {"10.0.0.+1", "+1 is not a number from 0 to 255 (in 10.0.0.+1)."},
        {"0x0a.0.0.1", "0x0a is not a number from 0 to 255 (in 0x0a.0.0.1)."},
        {"10.0.0.1000", "1000 is not a number from 0 to 255 (in 10.0.0.1000)."},
        {"hello", "hello is not an IPv4 or IPv6 address."},
        {"167772161", "167772161 is not an IPv4 or IPv6 address."},
        {"10.0.0.0 /24",
         "A network cannot contain white space; write it as 10.0.0.0/24 or 10.0.0.0/255.255.255.0 "
         "(in 10.0.0.0 /24)."},
        {"10.0.0.0/33", "An IPv4 prefix length is 0 to 32, not 33."},
        {"::/129", "An IPv6 prefix length is 0 to 128, not 129."},
        {"::/99999999999", "An IPv6 prefix length is 0 to 128, not 99999999999."},
        {"10.0.0.0/0033", "An IPv4 prefix length is 0 to 32, not 0033."},
        {"10.0.0.0/", "The prefix length is missing after \"/\" (in 10.0.0.0/)."},
        {"/24", "The address is missing before \"/\" (in /24)."},
        {"10.0.0.0/24/25", "A network has one \"/\", not more (in 10.0.0.0/24/25)."},
        {"10.0.0.0/-1",
         "The prefix length must be a whole number from 0 to 32, not -1 (in 10.0.0.0/-1)."},
        {"::/x", "The prefix length must be a whole number from 0 to 128, not x (in ::/x)."},
        {"10.0.0.5/0.0.0.255",
         "0.0.0.255 is a host (wildcard) mask; use the netmask 255.255.255.0 instead (in "
         "10.0.0.5/0.0.0.255)."},
        {"10.0.0.5/0.0.255.255",
         "0.0.255.255 is a host (wildcard) mask; use the netmask 255.255.0.0 instead (in "
         "10.0.0.5/0.0.255.255)."},
        {"10.0.0.0/255.0.255.0",
         "255.0.255.0 is not a netmask: its one-bits must come first, with no gaps (in "
         "10.0.0.0/255.0.255.0)."},
        {"10.0.0.0/255.255.255.256", "256 is not a number from 0 to 255 (in 255.255.255.256)."},
        {"2001:db8::/ffff::",
         "An IPv6 network takes a prefix length after \"/\", not a mask (in 2001:db8::/ffff::)."},
        {"fe80::1%eth0",
         "A zone index such as %eth0 has no place in a network; leave it out (in fe80::1%eth0)."},
        {"fe80::1%eth0/64",
         "A zone index such as %eth0 has no place in a network; leave it out (in "
         "fe80::1%eth0/64)."},
        {"1::2::3", "\"::\" may appear only once in an IPv6 address (in 1::2::3)."},
        {":::", "\"::\" may appear only once in an IPv6 address (in :::)."},
        {"1:2:3:4:5:6:7",
         "An IPv6 address has eight groups of hex digits or a \"::\", not 7 groups (in "
         "1:2:3:4:5:6:7)."},
        {"1:2:3:4:5:6:7:8:9",
         "An IPv6 address has eight groups of hex digits or a \"::\", not more than eight groups "
         "(in 1:2:3:4:5:6:7:8:9)."},
        {"1:2:3:4::5:6:7:8",
         "An IPv6 address with \"::\" has at most seven other groups (in 1:2:3:4::5:6:7:8)."},
        {"1:2:3:4:5:6::1.2.3.4",
         "An IPv6 address with \"::\" has at most seven other groups (in 1:2:3:4:5:6::1.2.3.4)."},
        {"12345::", "12345 has more than four hex digits (in 12345::)."},
        {"12g4::", "12g4 is not a group of one to four hex digits (in 12g4::)."},
        {":1::", "A single \":\" cannot start or end an IPv6 address (in :1::)."},
        {"1::2:", "A single \":\" cannot start or end an IPv6 address (in 1::2:)."},
        {"1.2.3.4::", "A dotted IPv4 part can only end an IPv6 address (in 1.2.3.4::)."},
        {"::1.2.3", "An IPv4 address has four numbers joined by dots, not 3 (in ::1.2.3)."},
        {"::ffff:1.2.3.04",
         "04 has a leading zero; leading zeros are not allowed (in ::ffff:1.2.3.04)."},
    };
    // A text that is wrongly accepted shows up as "(accepted)", which matches no message in the
    // table. An exception other than InputError is not caught by refusal and fails the test by
    // itself.
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { ip::parse_network(c.text); }), c.message) << c.text;
}

TEST(IpRead, AddressRefusals) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A "/" part is refused here, even /24, which parse_network would accept. The empty text also
    // gets its own wording, with addresses as the examples and not networks.
    const Case cases[] = {
        {"", "The address is empty: type one such as 10.1.2.3 or 2001:db8::1."},
        {"10.0.0.1/24", "Give a single address here, without a \"/\" part (in 10.0.0.1/24)."},
        {"10.0.0. 1", "An address cannot contain white space (in 10.0.0. 1)."},
        {"fe80::1%1",
         "A zone index such as %1 has no place in a network; leave it out (in fe80::1%1)."},
    };
    // The helper's network is thrown away, as the refusal comes from the parse_address call on its
    // first line.
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { read_address_as_network(c.text); }), c.message) << c.text;
}

TEST(IpExcerpt, CutsLongAndStrangeText) {
    // Forty characters is the last length shown whole; from 41 on, the first forty are kept and an
    // ellipsis is added after them, so a cut text shows 41 characters.
    EXPECT_EQ(tarnkit::excerpt(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(tarnkit::excerpt(std::string(41, 'a')), std::string(40, 'a') + "…");
    EXPECT_EQ(tarnkit::excerpt(std::string(10000, '9')), std::string(40, '9') + "…");
    // Forty characters, not forty bytes, and never half a character.
    std::string dashes;
    for (int i = 0; i < 41; ++i)
        dashes += "—";
    // A dash takes three bytes in UTF-8, so forty of them are the first 120 bytes of the 123.
    EXPECT_EQ(tarnkit::excerpt(dashes), dashes.substr(0, 40 * 3) + "…");
    EXPECT_EQ(tarnkit::excerpt("a\tb\nc"), "a\\u0009b\\u000ac");
    // The literal is split because a \x escape takes in as many hex digits as follow, and the b
    // would become part of it. The broken bytes are replaced one by one: one mark for ff, and two
    // for the unfinished sequence e2 80.
    EXPECT_EQ(tarnkit::excerpt("a\xff"
                               "b\xe2\x80"),
              "a\uFFFDb\uFFFD\uFFFD");
    // The length is given because a string built from the bare literal would end at the zero byte.
    EXPECT_EQ(tarnkit::excerpt(std::string("a\0b", 3)), "a\\u0000b");
}

// A pasted text can neither reorder the message that quotes it nor hide
// characters in it: controls, zero-width and bidirectional formatting
// characters show as escapes, each counted as one character of the forty.
TEST(IpExcerpt, ShowsHiddenCharactersAsEscapes) {
    // The unchanged characters pin the edges of the ranges: U+00A0 follows U+009F, U+200A comes
    // before U+200B, U+2010 follows U+200F, U+2065 sits between U+2064 and U+2066, U+206A follows
    // U+2069, and U+202F follows U+202E. Widening a range by one character would break this case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10.0.0.0\u202e42/", "10.0.0.0\\u202e42/"},
        {"\u200b\u200f\u2066\u2069\u2060\u2064\u061c\ufeff",
         "\\u200b\\u200f\\u2066\\u2069\\u2060\\u2064\\u061c\\ufeff"},
        {"\x7f\u0085\u009f", "\\u007f\\u0085\\u009f"},
        // Neighbours of the escaped ranges stay as they are.
        {"\u00a0\u200a\u2010\u2065\u206a\u202f", "\u00a0\u200a\u2010\u2065\u206a\u202f"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(tarnkit::excerpt(text), shown) << shown;
    std::string overrides;
    for (int i = 0; i < 41; ++i)
        overrides += "\u202e";
    std::string escapes;
    for (int i = 0; i < 40; ++i)
        escapes += "\\u202e";
    // The limit counts characters of the input and not of the output: forty escapes of six
    // characters make 240 before the ellipsis.
    EXPECT_EQ(tarnkit::excerpt(overrides), escapes + "…");
    // Through a refusal, the message quotes the escaped text.
    EXPECT_EQ(refusal([] { tarnkit::refuse("Not a network", "1.2.3.4\u202e/8"); }),
              "Not a network (in 1.2.3.4\\u202e/8).");
}

TEST(IpNetworks, MembershipAndEnumeration) {
    const ip::Network net = ip::parse_network("10.0.0.5/8");
    EXPECT_TRUE(ip::contains(net, ip::parse_address("10.255.255.255")));
    EXPECT_TRUE(ip::contains(net, ip::parse_address("10.0.0.0")));
    EXPECT_FALSE(ip::contains(net, ip::parse_address("11.0.0.0")));
    EXPECT_FALSE(ip::contains(net, ip::parse_address("::a00:1")));  // the other family
    EXPECT_TRUE(ip::contains(ip::parse_network("::/0"), ip::parse_address("ffff::1")));

    // Subnets carry into the high word and stop at the network's end.
    const auto six = ip::subnets(ip::parse_network("2001:db8:0:ffff::/63"), 65);
    // Going from /63 to /65 adds two bits, hence four subnets. The /63 clears the lowest bit of
    // the fourth group, so they start at fffe and not ffff. Each step is 2^63, half of the low
    // 64-bit word, so the third subnet carries into the high word.
    ASSERT_EQ(six.count, 4u);
    const char* expected[] = {"2001:db8:0:fffe::", "2001:db8:0:fffe:8000::", "2001:db8:0:ffff::",
                              "2001:db8:0:ffff:8000::"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ip::address_text(six[i].address, 6), expected[i]);
    // One added bit halves the whole IPv6 space, and the second half starts at the top bit,
    // 8000::.
    const auto whole = ip::subnets(ip::parse_network("::/0"), 1);
    ASSERT_EQ(whole.count, 2u);
    EXPECT_EQ(ip::address_text(whole[1].address, 6), "8000::");
    // Sixteen added bits give 65,536 subnets, a number that is still accepted. The last has index
    // 65,535, which is ffff.
    const auto low = ip::subnets(ip::parse_network("::/112"), 128);
    ASSERT_EQ(low.count, 65536u);
    EXPECT_EQ(ip::address_text(low[65535].address, 6), "::ffff");
    // Asking for a network's own prefix length adds no bits and gives one subnet, the network
    // itself.
    EXPECT_EQ(ip::subnets(ip::parse_network("0.0.0.0/0"), 0).count, 1u);
    // From /8 to /25 is 17 bits, or 131,072 subnets, twice the number accepted above. The next two
    // are refused for their prefix: /7 is shorter than the network's own /8, and /33 is longer
    // than an IPv4 address.
    EXPECT_THROW(ip::subnets(ip::parse_network("10.0.0.0/8"), 25), tarnkit::InputError);
    EXPECT_THROW(ip::subnets(ip::parse_network("10.0.0.0/8"), 7), tarnkit::InputError);
    EXPECT_THROW(ip::subnets(ip::parse_network("10.0.0.0/8"), 33), tarnkit::InputError);
}

}  // namespace

namespace {

// With `inside` true, the entry holds the whole network and `blocks` is 0. With it false, `blocks`
// counts the registry blocks that the network holds, and an entry is expected when that count is
// exactly 1.
struct RegistryCase {
    const char* network;
    const char* name;  // null: no entry
    const char* rfc;
    bool inside;
    int blocks;
};

// The most specific entry that holds the whole network; else the blocks it holds.
TEST(IpRegistry, NamesTheEntryThatHoldsTheNetwork) {
    const RegistryCase cases[] = {
        {"192.0.2.0/24", "Documentation (TEST-NET-1)", "RFC 5737", true, 0},
        {"192.0.2.128/25", "Documentation (TEST-NET-1)", "RFC 5737", true, 0},
        {"203.0.113.7", "Documentation (TEST-NET-3)", "RFC 5737", true, 0},
        // Nested entries: the innermost that holds both ends.
        {"192.0.0.9", "Port Control Protocol Anycast", "RFC 7723", true, 0},
        {"192.0.0.0/30", "IPv4 Service Continuity Prefix", "RFC 7335", true, 0},
        {"192.0.0.0/24", "IETF Protocol Assignments", "RFC 6890", true, 0},
        {"192.0.0.64/26", "IETF Protocol Assignments", "RFC 6890", true, 0},
        {"255.255.255.255/32", "Limited Broadcast", "RFC 919", true, 0},
        {"255.255.255.254/31", "Reserved", "RFC 1112", true, 0},
        {"0.0.0.0/32", "This host on this network", "RFC 1122", true, 0},
        {"100.64.1.0/24", "Shared Address Space", "RFC 6598", true, 0},
        // Holding one block (with the entries nested in it), lying in none.
        {"192.0.2.0/23", "Documentation (TEST-NET-1)", "RFC 5737", false, 1},
        {"192.0.0.0/23", "IETF Protocol Assignments", "RFC 6890", false, 1},
        // Holding several.
        {"192.0.0.0/16", nullptr, nullptr, false, 2},
        {"0.0.0.0/0", nullptr, nullptr, false, 17},
        {"192.0.0.0/8", nullptr, nullptr, false, 7},
        // Touching none.
        {"8.8.8.0/24", nullptr, nullptr, false, 0},
        {"192.0.1.0/24", nullptr, nullptr, false, 0},
        {"2001:db8:1::/48", "Documentation", "RFC 3849", true, 0},
        {"3fff:123::/32", "Documentation", "RFC 9637", true, 0},
        {"2001:1::3", "DNS-SD Service Registration Protocol Anycast", "RFC 9665", true, 0},
        {"2001::/32", "TEREDO", "RFC 4380", true, 0},
        {"2001:1::/120", "IETF Protocol Assignments", "RFC 2928", true, 0},
        {"::ffff:10.0.0.0/104", "IPv4-mapped Address", "RFC 4291", true, 0},
        {"fd12:3456::/32", "Unique-Local", "RFC 4193", true, 0},
        {"::", "Unspecified Address", "RFC 4291", true, 0},
        {"2620:4f::/32", "Direct Delegation AS112 Service", "RFC 7534", false, 1},
        {"2001::/16", nullptr, nullptr, false, 2},
        {"2000::/3", nullptr, nullptr, false, 5},
        {"::/0", nullptr, nullptr, false, 14},
        {"2606:4700::/32", nullptr, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        const ip::RegistryMatch match = ip::registry_entry(ip::parse_network(c.network));
        EXPECT_EQ(match.inside, c.inside);
        EXPECT_EQ(match.blocks, c.blocks);
        // A null name stands for two situations, several blocks held or none touched. The count
        // checked just before tells them apart.
        if (c.name == nullptr) {
            EXPECT_EQ(match.entry, nullptr);
        } else {
            // An assertion that ends the test, because the lines after it read through the
            // pointer.
            ASSERT_NE(match.entry, nullptr);
            EXPECT_EQ(match.entry->name, c.name);
            EXPECT_EQ(match.entry->rfc, c.rfc);
        }
    }
}

// The lists the private test read before it read the registry; it must give
// the same answer for every network near any of their ends.
constexpr std::string_view old_private[2][13] = {
    {"0.0.0.0/8", "10.0.0.0/8", "127.0.0.0/8", "169.254.0.0/16", "172.16.0.0/12", "192.0.0.0/24",
     "192.0.2.0/24", "192.168.0.0/16", "198.18.0.0/15", "198.51.100.0/24", "203.0.113.0/24",
     "240.0.0.0/4", "255.255.255.255/32"},
    {"::1/128", "::/128", "::ffff:0:0/96", "64:ff9b:1::/48", "100::/64", "2001::/23",
     "2001:db8::/32", "3fff::/20", "5f00::/16", "fc00::/7", "fe80::/10"},
};
constexpr std::string_view old_global[2][7] = {
    {"192.0.0.9/32", "192.0.0.10/32"},
    {"2001:1::1/128", "2001:1::2/128", "2001:1::3/128", "2001:3::/32", "2001:4:112::/48",
     "2001:20::/28", "2001:30::/28"},
};

bool old_is_private(const ip::Network& net) {
    const std::size_t f = net.version == 4 ? 0 : 1;
    const ip::U128 first = ip::network_address(net), last = ip::last_address(net);
    // Compares bare values without looking at the version, so the block must be of the network's
    // own family. Choosing the table row with `f` ensures that.
    const auto in = [](std::string_view block, ip::U128 value) {
        const ip::Network b = ip::parse_network(block);
        return ip::network_address(b) <= value && value <= ip::last_address(b);
    };
    bool in_one = false, global = false;
    for (auto block : old_private[f])
        in_one = in_one || (!block.empty() && in(block, first) && in(block, last));
    // One end in an exception is enough here, unlike in the loop above, which needs both.
    for (auto block : old_global[f])
        global = global || (!block.empty() && (in(block, first) || in(block, last)));
    return in_one && !global;
}

// A label is the kind of every network its block holds, and names the RFC
// the registry gives for the block; every block the private test counts has
// one, except those that an earlier test of the kind names.
TEST(IpRegistry, LabelsNameTheirBlocksAndTheirRfcs) {
    for (int version : {4, 6})
        for (const auto& entry : ip::registry(version)) {
            SCOPED_TRACE(entry.block);
            // Describes the block itself, so `kind` is what a user would see for the entry's whole
            // range.
            const auto d = tarnkit::subnet::describe(entry.block);
            if (entry.label.empty()) {
                // An entry may go without a label if its reachability is something other than
                // `no`, or if its kind is loopback or link-local, the two kinds named by an
                // earlier test.
                EXPECT_TRUE(entry.global != ip::Reachable::no || d.kind == "loopback" ||
                            d.kind == "link-local")
                    << d.kind;
                continue;
            }
            EXPECT_EQ(d.kind, entry.label);
            // "unique local" is the one label that carries no RFC; the others must end with it in
            // brackets, in the form " (RFC 5737)".
            if (entry.label != "unique local") {
                EXPECT_TRUE(entry.label.ends_with(" (" + std::string(entry.rfc) + ")"));
            }
        }
}

TEST(IpRegistry, PrivateTestGivesTheSameAnswersAsBefore) {
    int checked = 0;
    for (int version : {4, 6}) {
        // Takes the blocks of the registry and of the old list together, so that a block found in
        // just one of them is tried too. Duplicates merely repeat some checks.
        std::vector<std::string_view> blocks;
        for (const auto& entry : ip::registry(version))
            blocks.push_back(entry.block);
        for (auto block : old_private[version == 4 ? 0 : 1])
            if (!block.empty()) blocks.push_back(block);
        // Ones over the width of the family, 32 or 128 bits. Sums are cut with it so that they
        // wrap within the family and an IPv4 value does not grow past 32 bits.
        const ip::U128 all = ip::hostmask(version, 0);
        const ip::U128 minus_one = ip::U128{~0ULL, ~0ULL} & all;
        for (auto block : blocks) {
            const ip::Network b = ip::parse_network(block);
            // Tries both ends of the block, each with the address just below and just above it, at
            // every prefix length from 0 to the full width. Answers can change at these edges.
            for (ip::U128 end : {ip::network_address(b), ip::last_address(b)})
                for (ip::U128 address :
                     {end, (end + minus_one) & all, (end + ip::U128{0, 1}) & all})
                    for (int prefix = 0; prefix <= ip::width(version); ++prefix) {
                        // Host bits stay in the value, so both tests have to work out the ends of
                        // the network from the prefix themselves.
                        const ip::Network net{address, version, prefix};
                        ASSERT_EQ(ip::is_private(net), old_is_private(net)) << ip::cidr_text(net);
                        ++checked;
                    }
        }
    }
    // Fails if the loops ran over too little to prove anything. The old lists alone account for 13
    // blocks × 6 addresses × 33 prefixes and 11 × 6 × 129, together 11,088 checks.
    EXPECT_GT(checked, 10000);
}

}  // namespace

namespace {

TEST(IpNetworks, ValuesOrderByFamilyThenAddressThenPrefix) {
    const std::vector<std::string> sorted_texts = {
        "0.0.0.0/0", "10.0.0.0/8", "10.0.0.0/24", "10.0.0.1/32", "255.255.255.255/32",
        // Every IPv6 network after every IPv4 one, though ::/0's value is the smallest.
        "::/0", "::/128", "::a00:0/104", "2001:db8::/32", "2001:db8::/48"};
    std::vector<ip::Network> networks;
    for (const std::string& text : sorted_texts)
        networks.push_back(ip::parse_network(text));
    // Compares neighbours only, so a new text must be inserted at its sorted place. Writing i + 1
    // < size() avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < networks.size(); ++i) {
        EXPECT_LT(networks[i], networks[i + 1]) << sorted_texts[i];
        EXPECT_NE(networks[i], networks[i + 1]) << sorted_texts[i];
    }
    // Host bits count in the value: 10.0.0.5/24 is not the network 10.0.0.0/24.
    EXPECT_NE(ip::parse_network("10.0.0.5/24"), ip::parse_network("10.0.0.0/24"));
    EXPECT_EQ(ip::masked(ip::parse_network("10.0.0.5/24")), ip::parse_network("10.0.0.0/24"));
}

TEST(IpNetworks, MakeNetworkClearsHostBitsAndChecks) {
    EXPECT_EQ(ip::make_network({0, 0x0a000005}, 4, 24), ip::parse_network("10.0.0.0/24"));
    EXPECT_EQ(ip::make_network({~0ULL, ~0ULL}, 6, 0), ip::parse_network("::/0"));
    EXPECT_EQ(ip::make_network({0, 0xffffffff}, 4, 32), ip::parse_network("255.255.255.255"));
    // Arguments out of range throw and are not adjusted: an unknown version, a prefix beyond the
    // width, a negative prefix and, in the last line, 2^32, one more than the largest IPv4 value.
    EXPECT_THROW(ip::make_network({}, 5, 0), std::invalid_argument);
    EXPECT_THROW(ip::make_network({}, 4, 33), std::invalid_argument);
    EXPECT_THROW(ip::make_network({}, 6, -1), std::invalid_argument);
    EXPECT_THROW(ip::make_network({0, 0x100000000}, 4, 8), std::invalid_argument);
}

TEST(IpPrint, WriteCidrMatchesCidrText) {
    // The full IPv6 text with /128 is the longest here: 32 digits, 7 colons and 4 characters of
    // prefix make 43, and the buffer has to hold them.
    for (const char* text : {"0.0.0.0/0", "255.255.255.255/32", "10.9.8.7/13",
                             "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128", "::ffff:1.2.3.4/128",
                             "2001:db8:1:2:3:4:5:6/64"}) {
        const ip::Network net = ip::parse_network(text);
        char buffer[ip::max_cidr_text];
        // The string is bounded by what write_cidr returns, so the buffer needs no terminating
        // zero, and a wrong end would show as missing or extra characters.
        EXPECT_EQ(std::string(buffer, ip::write_cidr(buffer, net)), ip::cidr_text(net)) << text;
    }
}

}  // namespace

namespace {

// The network reader's one-pass paths for the common forms take exactly what
// the full reading takes: the address as parse_address reads it, then the
// prefix length as parse_prefix_length reads it.
std::optional<ip::Network> read_in_full(std::string_view text) {
    try {
        const std::size_t slash = text.find('/');
        // Without a slash, find gives npos and substr takes the whole text. Otherwise the address
        // ends at the first slash, and a second slash is left for the prefix reader to refuse.
        const ip::Address a = ip::parse_address(text.substr(0, slash));
        if (slash == std::string_view::npos)
            return ip::Network{a.value, a.version, ip::width(a.version)};
        // A slash at the very end leaves an empty text for the prefix reader, since substr accepts
        // a start equal to the size.
        return ip::Network{a.value, a.version,
                           ip::parse_prefix_length(text.substr(slash + 1), a.version)};
    } catch (const tarnkit::InputError&) {
        return std::nullopt;
    }
}

// Turns a refusal into an empty result, as read_in_full does, so that the two readings can be
// compared. Other exceptions pass through and fail the test.
std::optional<ip::Network> read(std::string_view text) {
    try {
        return ip::parse_network(text);
    } catch (const tarnkit::InputError&) {
        return std::nullopt;
    }
}

TEST(IpRead, QuickPathsTakeWhatTheFullReadingTakes) {
    // Chosen around the limits of the short forms: prefixes at, just past and ten times the
    // maximum, leading zeros, seven to nine groups with and without "::", and single colons at
    // either end.
    std::vector<std::string> texts = {"1.2.3.4/08",
                                      "01.2.3.4",
                                      "1.2.3.4/",
                                      "1.2.3.4/33",
                                      "255.255.255.255",
                                      "1.2.3.4.5",
                                      "::",
                                      ":::",
                                      "::/0",
                                      "::/00",
                                      "::/128",
                                      "::/129",
                                      "::/1280",
                                      "1::",
                                      "1::/64",
                                      ":1::",
                                      "1:",
                                      "1:2:3:4:5:6:7:8",
                                      "1:2:3:4:5:6:7:8:9",
                                      "1:2:3:4:5:6:7::",
                                      "1:2:3:4:5:6:7:8::",
                                      "::1:2:3:4:5:6:7",
                                      "::1:2:3:4:5:6:7:8",
                                      "1::2::3",
                                      "12345::",
                                      "abcd:ef01::/32",
                                      "2001:db8::/032",
                                      "::ffff:1.2.3.4",
                                      "fe80::1%eth0"};
    // The seed is fixed and mt19937 gives the same sequence everywhere, so a text that fails will
    // fail again on the next run.
    std::mt19937 random(17);
    // Narrow alphabets make valid or nearly valid texts likelier than random bytes would. The
    // second has one capital letter, to try mixed case, and no dot, so dotted tails are covered by
    // the list above.
    const std::string v4 = "0123456789./", v6 = "0123456789abcdefA:/";
    for (int i = 0; i < 100000; ++i) {
        const std::string& alphabet = i % 2 == 0 ? v4 : v6;
        std::string s;
        // Lengths run from 0 to 23, so the empty text is tried as well.
        for (std::size_t n = random() % 24; n > 0; --n)
            s += alphabet[random() % alphabet.size()];
        texts.push_back(s);
    }
    for (const std::string& text : texts) {
        if (text.find('/') != std::string::npos &&
            text.find('.', text.find('/')) != std::string::npos)
            continue;  // a mask, which the prefix length reader does not read
        const auto full = read_in_full(text);
        const auto got = read(text);
        // Checks that both readings accept or both refuse. The messages are not compared, because
        // the helpers drop them.
        ASSERT_EQ(got.has_value(), full.has_value()) << text;
        // The check above has shown that both hold a value or neither does, so testing one is
        // enough before reading both.
        if (got) {
            ASSERT_EQ(*got, *full) << text;
        }
    }
}

}  // namespace
