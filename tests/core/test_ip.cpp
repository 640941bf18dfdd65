// The address layer: reading and printing addresses, masks, networks, subnet
// enumeration, membership and the quoting of user text in messages.
#include <gtest/gtest.h>

#include <string>

#include "refusal.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/subnet.hpp"

namespace ip = tarnkit::ip;

namespace {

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
    EXPECT_EQ(ip::address_text(ip::hostmask(6, 80), 6), "::ffff:255.255.255.255");
    EXPECT_EQ(ip::mask_text(ip::hostmask(6, 96), 6), "::ffff:ffff");
    EXPECT_EQ(ip::mask_text(ip::netmask(6, 64), 6), "ffff:ffff:ffff:ffff::");
    EXPECT_EQ(ip::mask_text(ip::netmask(6, 0), 6), "::");
    EXPECT_EQ(ip::mask_text(ip::netmask(6, 128), 6), "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
    EXPECT_EQ(ip::mask_text(ip::netmask(4, 20), 4), "255.255.240.0");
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
        EXPECT_EQ(ip::address_text(ip::network_address(net), net.version), c.network) << c.text;
    }
}

TEST(IpRead, RefusalsSayWhatAndWhere) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48"},
        {"10.0.300.1", "300 is not a number from 0 to 255 (in 10.0.300.1)"},
        {"10.0.0.010", "010 has a leading zero; leading zeros are not allowed (in 10.0.0.010)"},
        {"10.0.0", "An IPv4 address has four numbers joined by dots, not 3 (in 10.0.0)"},
        {"1.2.3.4.5", "An IPv4 address has four numbers joined by dots, not 5 (in 1.2.3.4.5)"},
        {"10..0.1", "A number is missing between the dots (in 10..0.1)"},
        {"10.0.0.", "A number is missing between the dots (in 10.0.0.)"},
        {"10.0.0.+1", "+1 is not a number from 0 to 255 (in 10.0.0.+1)"},
        {"0x0a.0.0.1", "0x0a is not a number from 0 to 255 (in 0x0a.0.0.1)"},
        {"10.0.0.1000", "1000 is not a number from 0 to 255 (in 10.0.0.1000)"},
        {"hello", "hello is not an IPv4 or IPv6 address"},
        {"167772161", "167772161 is not an IPv4 or IPv6 address"},
        {"10.0.0.0 /24",
         "A network cannot contain white space; write it as 10.0.0.0/24 or 10.0.0.0/255.255.255.0 "
         "(in 10.0.0.0 /24)"},
        {"10.0.0.0/33", "An IPv4 prefix length is 0 to 32, not 33"},
        {"::/129", "An IPv6 prefix length is 0 to 128, not 129"},
        {"::/99999999999", "An IPv6 prefix length is 0 to 128, not 99999999999"},
        {"10.0.0.0/0033", "An IPv4 prefix length is 0 to 32, not 0033"},
        {"10.0.0.0/", "The prefix length is missing after \"/\" (in 10.0.0.0/)"},
        {"/24", "The address is missing before \"/\" (in /24)"},
        {"10.0.0.0/24/25", "A network has one \"/\", not more (in 10.0.0.0/24/25)"},
        {"10.0.0.0/-1",
         "The prefix length must be a whole number from 0 to 32, not -1 (in 10.0.0.0/-1)"},
        {"::/x", "The prefix length must be a whole number from 0 to 128, not x (in ::/x)"},
        {"10.0.0.5/0.0.0.255",
         "0.0.0.255 is a host (wildcard) mask; use the netmask 255.255.255.0 instead (in "
         "10.0.0.5/0.0.0.255)"},
        {"10.0.0.5/0.0.255.255",
         "0.0.255.255 is a host (wildcard) mask; use the netmask 255.255.0.0 instead (in "
         "10.0.0.5/0.0.255.255)"},
        {"10.0.0.0/255.0.255.0",
         "255.0.255.0 is not a netmask: its one-bits must come first, with no gaps (in "
         "10.0.0.0/255.0.255.0)"},
        {"10.0.0.0/255.255.255.256", "256 is not a number from 0 to 255 (in 255.255.255.256)"},
        {"2001:db8::/ffff::",
         "An IPv6 network takes a prefix length after \"/\", not a mask (in 2001:db8::/ffff::)"},
        {"fe80::1%eth0",
         "A zone index such as %eth0 has no place in a network; leave it out (in fe80::1%eth0)"},
        {"fe80::1%eth0/64",
         "A zone index such as %eth0 has no place in a network; leave it out (in "
         "fe80::1%eth0/64)"},
        {"1::2::3", "\"::\" may appear only once in an IPv6 address (in 1::2::3)"},
        {":::", "\"::\" may appear only once in an IPv6 address (in :::)"},
        {"1:2:3:4:5:6:7",
         "An IPv6 address has eight groups of hex digits or a \"::\", not 7 groups (in "
         "1:2:3:4:5:6:7)"},
        {"1:2:3:4:5:6:7:8:9",
         "An IPv6 address has eight groups of hex digits or a \"::\", not more than eight groups "
         "(in 1:2:3:4:5:6:7:8:9)"},
        {"1:2:3:4::5:6:7:8",
         "An IPv6 address with \"::\" has at most seven other groups (in 1:2:3:4::5:6:7:8)"},
        {"1:2:3:4:5:6::1.2.3.4",
         "An IPv6 address with \"::\" has at most seven other groups (in 1:2:3:4:5:6::1.2.3.4)"},
        {"12345::", "12345 has more than four hex digits (in 12345::)"},
        {"12g4::", "12g4 is not a group of one to four hex digits (in 12g4::)"},
        {":1::", "A single \":\" cannot start or end an IPv6 address (in :1::)"},
        {"1::2:", "A single \":\" cannot start or end an IPv6 address (in 1::2:)"},
        {"1.2.3.4::", "A dotted IPv4 part can only end an IPv6 address (in 1.2.3.4::)"},
        {"::1.2.3", "An IPv4 address has four numbers joined by dots, not 3 (in ::1.2.3)"},
        {"::ffff:1.2.3.04",
         "04 has a leading zero; leading zeros are not allowed (in ::ffff:1.2.3.04)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { ip::parse_network(c.text); }), c.message) << c.text;
}

TEST(IpRead, AddressRefusals) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "The address is empty: type one such as 10.1.2.3 or 2001:db8::1"},
        {"10.0.0.1/24", "Give a single address here, without a \"/\" part (in 10.0.0.1/24)"},
        {"10.0.0. 1", "An address cannot contain white space (in 10.0.0. 1)"},
        {"fe80::1%1",
         "A zone index such as %1 has no place in a network; leave it out (in fe80::1%1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { read_address_as_network(c.text); }), c.message) << c.text;
}

TEST(IpExcerpt, CutsLongAndStrangeText) {
    EXPECT_EQ(tarnkit::excerpt(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(tarnkit::excerpt(std::string(41, 'a')), std::string(40, 'a') + "…");
    EXPECT_EQ(tarnkit::excerpt(std::string(10000, '9')), std::string(40, '9') + "…");
    // Forty characters, not forty bytes, and never half a character.
    std::string dashes;
    for (int i = 0; i < 41; ++i)
        dashes += "—";
    EXPECT_EQ(tarnkit::excerpt(dashes), dashes.substr(0, 40 * 3) + "…");
    EXPECT_EQ(tarnkit::excerpt("a\tb\nc"), "a b c");
    EXPECT_EQ(tarnkit::excerpt("a\xff"
                               "b\xe2\x80"),
              "a\uFFFDb\uFFFD\uFFFD");
    EXPECT_EQ(tarnkit::excerpt(std::string("a\0b", 3)), "a b");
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
    ASSERT_EQ(six.count, 4u);
    const char* expected[] = {"2001:db8:0:fffe::", "2001:db8:0:fffe:8000::", "2001:db8:0:ffff::",
                              "2001:db8:0:ffff:8000::"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ip::address_text(six[i].address, 6), expected[i]);
    const auto whole = ip::subnets(ip::parse_network("::/0"), 1);
    ASSERT_EQ(whole.count, 2u);
    EXPECT_EQ(ip::address_text(whole[1].address, 6), "8000::");
    const auto low = ip::subnets(ip::parse_network("::/112"), 128);
    ASSERT_EQ(low.count, 65536u);
    EXPECT_EQ(ip::address_text(low[65535].address, 6), "::ffff");
    EXPECT_EQ(ip::subnets(ip::parse_network("0.0.0.0/0"), 0).count, 1u);
    EXPECT_THROW(ip::subnets(ip::parse_network("10.0.0.0/8"), 25), tarnkit::InputError);
    EXPECT_THROW(ip::subnets(ip::parse_network("10.0.0.0/8"), 7), tarnkit::InputError);
    EXPECT_THROW(ip::subnets(ip::parse_network("10.0.0.0/8"), 33), tarnkit::InputError);
}

}  // namespace
