// The subnet module: describe, split, fit, contains, eui64_address and grouped.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "refusal.hpp"
#include "tarnkit/subnet.hpp"

namespace sn = tarnkit::subnet;
using sn::Count;

namespace {

// The number of addresses in ::/0, one more than a 128-bit unsigned integer can hold, so Count has
// to be wider than that. The shift starts from Count(1) because shifting a plain int by 128 is
// undefined.
const Count two_128 = Count(1) << 128;

// Compares field by field with EXPECT, so one run reports each field that differs. The input text
// is compared too, so a caller that compares two spellings has to level that field first. A field
// added to NetworkDescription must be added here by hand, or the tests of split and fit that rely
// on this helper will not notice a difference in it. Failures point at these lines, so callers set
// a SCOPED_TRACE that names the case.
void expect_same(const sn::NetworkDescription& a, const sn::NetworkDescription& b) {
    EXPECT_EQ(a.input, b.input);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.network, b.network);
    EXPECT_EQ(a.prefix, b.prefix);
    EXPECT_EQ(a.cidr, b.cidr);
    EXPECT_EQ(a.netmask, b.netmask);
    EXPECT_EQ(a.wildcard, b.wildcard);
    EXPECT_EQ(a.broadcast, b.broadcast);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.usable, b.usable);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.is_private, b.is_private);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.binary_mask, b.binary_mask);
    EXPECT_EQ(a.arpa, b.arpa);
    EXPECT_EQ(a.reverse_zones, b.reverse_zones);
    EXPECT_EQ(a.embedded, b.embedded);
}

// One plain IPv4 network and one IPv6 network with host bits set, with the values written out by
// hand. The reverse zones and the embedded address have tables of their own further down.
TEST(Describe, FillsEveryField) {
    const auto d = sn::describe("192.168.1.0/24");
    EXPECT_EQ(d.input, "192.168.1.0/24");
    EXPECT_EQ(d.version, 4);
    EXPECT_EQ(d.network, "192.168.1.0");
    EXPECT_EQ(d.prefix, 24);
    EXPECT_EQ(d.cidr, "192.168.1.0/24");
    EXPECT_EQ(d.netmask, "255.255.255.0");
    // The wildcard is the netmask with each bit inverted: 255 becomes 0 and the last 0 becomes
    // 255.
    EXPECT_EQ(d.wildcard, "0.0.0.255");
    EXPECT_EQ(d.broadcast, "192.168.1.255");
    // An IPv4 network of this size keeps its lowest address for the network and its highest for
    // the broadcast. The hosts therefore run from .1 to .254, and usable is 256 - 2 = 254.
    EXPECT_EQ(d.first, "192.168.1.1");
    EXPECT_EQ(d.last, "192.168.1.254");
    EXPECT_EQ(d.total, 256);
    EXPECT_EQ(d.usable, 254);
    // This field keeps the address as it was typed, while the network field has the host bits
    // cleared. The two agree here only because the text already names the start of the network;
    // the IPv6 half below shows them apart.
    EXPECT_EQ(d.address, "192.168.1.0");
    EXPECT_TRUE(d.is_private);
    EXPECT_EQ(d.kind, "private (RFC 1918)");
    EXPECT_EQ(d.binary_mask, "11111111.11111111.11111111.00000000");
    EXPECT_EQ(d.arpa, "0.1.168.192.in-addr.arpa");

    const auto six = sn::describe("2001:db8::1/64");
    EXPECT_EQ(six.version, 6);
    EXPECT_EQ(six.cidr, "2001:db8::/64");
    EXPECT_EQ(six.netmask, "ffff:ffff:ffff:ffff::");
    EXPECT_EQ(six.wildcard, "::ffff:ffff:ffff:ffff");
    // IPv6 has no broadcast address, so nothing is held back at either end: first is the network
    // itself and last has all 64 host bits set.
    EXPECT_EQ(six.first, "2001:db8::");
    EXPECT_EQ(six.last, "2001:db8::ffff:ffff:ffff:ffff");
    EXPECT_EQ(six.address, "2001:db8::1");
    // 2 to the power 64 is one more than a 64-bit unsigned integer can hold, so a narrower count
    // would wrap to 0 here.
    EXPECT_EQ(six.total, Count(1) << 64);
    // For this IPv6 network both fields are left without a value, not set to an empty string, so a
    // reader of the description has to test them before use.
    EXPECT_FALSE(six.binary_mask.has_value());
    EXPECT_FALSE(six.arpa.has_value());
}

// Different spellings must give the same description apart from the input field, which keeps a
// tidied form of what was typed. That field is checked on its own against the table, and the rest
// against one reference.
TEST(Describe, WrittenFormsOfOneNetwork) {
    struct Case {
        const char* text;
        const char* input;
    };
    const Case cases[] = {
        {"10.0.0.5/24", "10.0.0.5/24"},
        {"10.0.0.5 255.255.255.0", "10.0.0.5/255.255.255.0"},
        {"10.0.0.5/255.255.255.0", "10.0.0.5/255.255.255.0"},
        {"  10.0.0.5\\24 \t", "10.0.0.5/24"},
        {"10.0.0.5 \t  255.255.255.0", "10.0.0.5/255.255.255.0"},
        {"10.0.0.5 24", "10.0.0.5/24"},
        // Pasted text: no-break, ideographic and other Unicode spaces at the ends.
        {"\u00a010.0.0.5/24\u00a0", "10.0.0.5/24"},
        {"\u300010.0.0.5/24\u2009\u0085\x1f", "10.0.0.5/24"},
    };
    const auto reference = sn::describe("10.0.0.5/24");
    EXPECT_EQ(reference.cidr, "10.0.0.0/24");
    EXPECT_EQ(reference.address, "10.0.0.5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto d = sn::describe(c.text);
        EXPECT_EQ(d.input, c.input);
        // The input was checked just above and differs between spellings, so it is overwritten
        // before the full comparison. This is why d is not const.
        d.input = reference.input;
        expect_same(d, reference);
    }
}

// The edges of the host count, where the rule of total minus two stops holding, along with the
// widest networks of both families.
TEST(Describe, RangesAndCounts) {
    struct Case {
        const char* text;
        const char* cidr;
        const char* broadcast;
        const char* first;
        const char* last;
        Count total;
        Count usable;
    };
    const Case cases[] = {
        {"10.0.0.5", "10.0.0.5/32", "—", "10.0.0.5", "10.0.0.5", 1, 1},
        {"10.0.0.7/31", "10.0.0.6/31", "—", "10.0.0.6", "10.0.0.7", 2, 2},
        {"10.0.0.0/30", "10.0.0.0/30", "10.0.0.3", "10.0.0.1", "10.0.0.2", 4, 2},
        {"0.0.0.0/0", "0.0.0.0/0", "255.255.255.255", "0.0.0.1", "255.255.255.254", Count(1) << 32,
         (Count(1) << 32) - 2},
        {"::/0", "::/0", "—", "::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", two_128, two_128},
        {"2001:db8::/127", "2001:db8::/127", "—", "2001:db8::", "2001:db8::1", 2, 2},
        {"::1", "::1/128", "—", "::1", "::1", 1, 1},
        {"::ffff:192.0.2.1/120", "::ffff:192.0.2.0/120", "—", "::ffff:192.0.2.0",
         "::ffff:192.0.2.255", 256, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = sn::describe(c.text);
        EXPECT_EQ(d.cidr, c.cidr);
        EXPECT_EQ(d.broadcast, c.broadcast);
        EXPECT_EQ(d.first, c.first);
        EXPECT_EQ(d.last, c.last);
        EXPECT_EQ(d.total, c.total);
        EXPECT_EQ(d.usable, c.usable);
    }
    // Addresses inside ::ffff:0:0/96 are written with a dotted IPv4 tail. The mask and the
    // wildcard are values outside that block, so they keep the plain hexadecimal form, even though
    // the wildcard's low 32 bits are all set.
    const auto mapped = sn::describe("::ffff:0:0/96");
    EXPECT_EQ(mapped.network, "::ffff:0.0.0.0");
    EXPECT_EQ(mapped.netmask, "ffff:ffff:ffff:ffff:ffff:ffff::");
    EXPECT_EQ(mapped.wildcard, "::ffff:ffff");
    EXPECT_EQ(mapped.last, "::ffff:255.255.255.255");
}

TEST(Describe, Classification) {
    struct Case {
        const char* text;
        const char* kind;
        bool is_private;
    };
    const Case cases[] = {
        {"0.0.0.0/0", "public", false},
        {"0.0.0.0/1", "public", false},  // ends in two different private blocks
        {"10.0.0.0/7", "public", false},
        {"8.8.8.8", "public", false},
        {"100.64.0.0/10", "shared address space (RFC 6598)", false},
        {"10.1.0.0/16", "private (RFC 1918)", true},
        {"172.16.0.0/12", "private (RFC 1918)", true},
        {"172.16.0.0/11", "public", false},
        {"127.0.0.0/8", "loopback", true},
        {"127.0.0.1", "loopback", true},
        {"169.254.1.0/24", "link-local", true},
        {"224.0.0.0/4", "multicast", false},
        {"239.255.255.255", "multicast", false},
        {"240.0.0.0/4", "reserved (RFC 1112)", true},
        {"250.1.2.3/16", "reserved (RFC 1112)", true},
        {"255.255.255.255", "limited broadcast (RFC 919)", true},
        {"192.0.0.0/24", "IETF protocol assignments (RFC 6890)", true},
        {"192.0.0.9", "public", false},
        {"192.0.0.10/32", "public", false},
        {"192.0.0.8/31", "public", false},
        {"192.0.0.11", "IETF protocol assignments (RFC 6890)", true},
        {"198.18.0.0/15", "benchmarking (RFC 2544)", true},
        {"::1", "loopback", true},
        {"::", "unspecified (RFC 4291)", true},
        {"::/8", "reserved", false},
        {"fe80::1/64", "link-local", true},
        {"febf::/16", "link-local", true},
        {"ff02::1", "multicast", false},
        {"ff00::/8", "multicast", false},
        {"fc00::/7", "unique local", true},
        {"fd12:3456::/48", "unique local", true},
        {"2001:db8::/32", "documentation (RFC 3849)", true},
        {"2001::/23", "IETF protocol assignments (RFC 2928)", true},
        {"2001:1::1", "public", false},
        {"2001:3::/32", "public", false},
        {"2001:4:112::/48", "public", false},
        {"2001:20::/28", "public", false},
        {"2001:1::4", "IETF protocol assignments (RFC 2928)", true},
        {"2002::/16", "public", false},
        {"fec0::/10", "public", false},
        {"4000::/3", "reserved", false},
        {"4000::/2", "reserved", false},  // two reserved blocks, one at each end
        {"fe00::/9", "reserved", false},
        {"100::/64", "discard-only (RFC 6666)", true},
        {"100::/8", "reserved", false},
        {"5f00::/16", "SRv6 SIDs (RFC 9602)", true},
        {"2606:4700::/32", "public", false},
        {"::/0", "public", false},
        {"::ffff:10.0.0.1", "IPv4-mapped (RFC 4291)", true},
        {"::ffff:8.8.8.8/120", "IPv4-mapped (RFC 4291)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = sn::describe(c.text);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.is_private, c.is_private);
    }
}

// The private test's label names the most specific registry block that holds
// both ends: each block's first and last address, a network that reaches
// across two blocks, and one that holds a smaller block inside its own.
TEST(Describe, LabelsNameTheBlockThatHoldsTheNetwork) {
    // The same three columns as in the classification table, used here for block edges: an
    // off-by-one in a block's first or last address changes the label of a row.
    struct Case {
        const char* text;
        const char* kind;
        bool is_private;
    };
    const Case cases[] = {
        {"10.0.0.0", "private (RFC 1918)", true},
        {"10.255.255.255", "private (RFC 1918)", true},
        {"172.16.0.0", "private (RFC 1918)", true},
        {"172.31.255.255", "private (RFC 1918)", true},
        {"192.168.0.0", "private (RFC 1918)", true},
        {"192.168.255.255", "private (RFC 1918)", true},
        {"192.168.1.0/24", "private (RFC 1918)", true},
        {"0.0.0.0", "this host (RFC 1122)", true},
        {"0.0.0.1", "this network (RFC 791)", true},
        {"0.255.255.255", "this network (RFC 791)", true},
        {"0.0.0.0/8", "this network (RFC 791)", true},  // holds 0.0.0.0/32
        {"192.0.0.0", "IPv4 service continuity (RFC 7335)", true},
        {"192.0.0.7", "IPv4 service continuity (RFC 7335)", true},
        {"192.0.0.0/29", "IPv4 service continuity (RFC 7335)", true},
        {"192.0.0.8", "dummy address (RFC 7600)", true},
        {"192.0.0.170", "NAT64/DNS64 discovery (RFC 8880)", true},
        {"192.0.0.171", "NAT64/DNS64 discovery (RFC 8880)", true},
        {"192.0.0.170/31", "IETF protocol assignments (RFC 6890)", true},  // across two blocks
        {"192.0.0.255", "IETF protocol assignments (RFC 6890)", true},
        {"192.0.2.0", "documentation (RFC 5737)", true},
        {"192.0.2.255", "documentation (RFC 5737)", true},
        {"198.51.100.0", "documentation (RFC 5737)", true},
        {"198.51.100.255", "documentation (RFC 5737)", true},
        {"203.0.113.0", "documentation (RFC 5737)", true},
        {"203.0.113.255/32", "documentation (RFC 5737)", true},
        {"192.0.2.0/23", "public", false},  // one end outside every block
        {"198.18.0.0", "benchmarking (RFC 2544)", true},
        {"198.19.255.255", "benchmarking (RFC 2544)", true},
        {"198.18.0.0/16", "benchmarking (RFC 2544)", true},
        {"240.0.0.0", "reserved (RFC 1112)", true},
        {"255.255.255.254", "reserved (RFC 1112)", true},
        {"255.255.255.254/31", "reserved (RFC 1112)", true},  // holds 255.255.255.255/32
        {"100.64.0.0", "shared address space (RFC 6598)", false},
        {"100.127.255.255", "shared address space (RFC 6598)", false},
        {"100.63.255.255", "public", false},
        {"100.128.0.0", "public", false},
        {"100.64.0.0/9", "public", false},
        {"::/128", "unspecified (RFC 4291)", true},
        {"::/127", "reserved", false},  // :: and ::1, two blocks
        {"::ffff:0.0.0.0", "IPv4-mapped (RFC 4291)", true},
        {"::ffff:255.255.255.255", "IPv4-mapped (RFC 4291)", true},
        {"::ffff:0:0/96", "IPv4-mapped (RFC 4291)", true},
        {"64:ff9b:1::", "local-use translation (RFC 8215)", true},
        {"64:ff9b:1:ffff:ffff:ffff:ffff:ffff", "local-use translation (RFC 8215)", true},
        {"100::", "discard-only (RFC 6666)", true},
        {"100::ffff:ffff:ffff:ffff", "discard-only (RFC 6666)", true},
        {"100::/63", "reserved", false},
        {"2001::", "IETF protocol assignments (RFC 2928)", true},
        {"2001::4242", "IETF protocol assignments (RFC 2928)", true},
        {"2001:1ff:ffff:ffff:ffff:ffff:ffff:ffff", "IETF protocol assignments (RFC 2928)", true},
        {"2001:2::", "benchmarking (RFC 5180)", true},
        {"2001:2:0:ffff:ffff:ffff:ffff:ffff", "benchmarking (RFC 5180)", true},
        {"2001:2::/47", "IETF protocol assignments (RFC 2928)", true},  // holds 2001:2::/48
        {"2001:db8::", "documentation (RFC 3849)", true},
        {"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", "documentation (RFC 3849)", true},
        {"2001:db8::/31", "public", false},
        {"3fff::1", "documentation (RFC 9637)", true},
        {"3fff:fff:ffff:ffff:ffff:ffff:ffff:ffff", "documentation (RFC 9637)", true},
        {"3fff:1000::", "public", false},
        {"5f00::1", "SRv6 SIDs (RFC 9602)", true},
        {"5f00:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "SRv6 SIDs (RFC 9602)", true},
        {"fc00::", "unique local", true},
        {"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "unique local", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = sn::describe(c.text);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.is_private, c.is_private);
    }
}

// The zones at each boundary of the prefix length's rules: how many, the
// first and the last.
TEST(Describe, ReverseZones) {
    // The count is kept apart from the two names, since a list of the right length can still start
    // at the wrong zone. For a single zone, first and last are the same text.
    struct Case {
        const char* text;
        std::size_t count;
        const char* first;
        const char* last;
    };
    // IPv4 zones are cut at whole octets up to /24: the prefix is rounded up to a multiple of 8,
    // so /12 gives 2^(16-12) = 16 zones and /17 gives 2^(24-17) = 128. From /25 to /31 there is
    // one zone, named by the network's last octet and prefix, and a /32 gets the zone of its /24.
    // IPv6 rounds up to a multiple of 4, one hex digit: /29 gives 2^(32-29) = 8 zones, digits 8 to
    // f.
    const Case cases[] = {
        {"0.0.0.0/0", 1, "in-addr.arpa", "in-addr.arpa"},
        {"128.0.0.0/1", 128, "128.in-addr.arpa", "255.in-addr.arpa"},
        {"10.0.0.0/7", 2, "10.in-addr.arpa", "11.in-addr.arpa"},
        {"10.0.0.0/8", 1, "10.in-addr.arpa", "10.in-addr.arpa"},
        {"10.0.0.0/9", 128, "0.10.in-addr.arpa", "127.10.in-addr.arpa"},
        {"172.16.0.0/12", 16, "16.172.in-addr.arpa", "31.172.in-addr.arpa"},
        {"10.128.0.0/16", 1, "128.10.in-addr.arpa", "128.10.in-addr.arpa"},
        {"10.0.128.0/17", 128, "128.0.10.in-addr.arpa", "255.0.10.in-addr.arpa"},
        {"192.168.10.0/23", 2, "10.168.192.in-addr.arpa", "11.168.192.in-addr.arpa"},
        {"192.168.10.0/24", 1, "10.168.192.in-addr.arpa", "10.168.192.in-addr.arpa"},
        {"192.168.1.128/25", 1, "128/25.1.168.192.in-addr.arpa", "128/25.1.168.192.in-addr.arpa"},
        {"192.168.1.64/26", 1, "64/26.1.168.192.in-addr.arpa", "64/26.1.168.192.in-addr.arpa"},
        {"192.168.1.7/31", 1, "6/31.1.168.192.in-addr.arpa", "6/31.1.168.192.in-addr.arpa"},
        {"192.168.1.7", 1, "1.168.192.in-addr.arpa", "1.168.192.in-addr.arpa"},
        {"::/0", 1, "ip6.arpa", "ip6.arpa"},
        {"8000::/1", 8, "8.ip6.arpa", "f.ip6.arpa"},
        {"2000::/4", 1, "2.ip6.arpa", "2.ip6.arpa"},
        {"2001:db8::/32", 1, "8.b.d.0.1.0.0.2.ip6.arpa", "8.b.d.0.1.0.0.2.ip6.arpa"},
        {"2001:db8::/29", 8, "8.b.d.0.1.0.0.2.ip6.arpa", "f.b.d.0.1.0.0.2.ip6.arpa"},
        {"2001:db8:0:4000::/50", 4, "4.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
         "7.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
        {"2001:db8::/61", 8, "0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
         "7.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
        {"2001:db8::/125", 8,
         "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
         "7.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
        {"2001:db8::abcd", 1,
         "d.c.b.a.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
         "d.c.b.a.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The list is taken by value, because the description it belongs to is a temporary that
        // ends with this statement.
        const auto zones = sn::describe(c.text).reverse_zones;
        // This has to be an ASSERT: front() and back() of an empty list are undefined. A wrong
        // count ends the whole test here, so the later cases are not run.
        ASSERT_EQ(zones.size(), c.count);
        EXPECT_EQ(zones.front(), c.first);
        EXPECT_EQ(zones.back(), c.last);
    }
    // In order, every one of them.
    const auto sixteen = sn::describe("172.16.0.0/12").reverse_zones;
    for (std::size_t i = 0; i < sixteen.size(); ++i)
        EXPECT_EQ(sixteen[i], std::to_string(16 + i) + ".172.in-addr.arpa");
}

// Each kind present, partly fixed by the prefix, and absent.
TEST(Describe, EmbeddedAddresses) {
    // An embedded part is written only when the prefix fixes all of its bits. In 6to4 the IPv4
    // address takes the 32 bits after the first 16, so a /48 shows it and a /40 does not. The
    // forms that use the last bits of the address need a /128.
    struct Case {
        const char* text;
        // An empty string means that nothing was recognised, or that the prefix leaves the part
        // open. When an address holds two kinds, both are written, joined by a semicolon.
        const char* embedded;
    };
    // Teredo stores the port and the client address inverted. In 8000:63bf:3fff:fdd2 the port is
    // 63bf with its bits flipped, 9c40 or 40000, and the client is 3fff:fdd2 flipped, c000:022d or
    // 192.0.2.45. The server, 4136:e378, is stored plainly as 65.54.227.120. The parts appear one
    // at a time as the prefix grows: the server at /64, the port at /96, the client at /128.
    const Case cases[] = {
        {"::ffff:192.0.2.1", "IPv4-mapped: IPv4 192.0.2.1"},
        {"::ffff:192.0.2.0/120", ""},
        {"::ffff:254.0.0.1", "IPv4-mapped: IPv4 254.0.0.1"},  // not an EUI-64 identifier
        {"64:ff9b::192.0.2.33", "NAT64: IPv4 192.0.2.33"},
        {"64:ff9b::/96", ""},
        {"2002:c000:204::/48", "6to4: IPv4 192.0.2.4"},
        {"2002:c000:204:1::1", "6to4: IPv4 192.0.2.4"},
        {"2002:c000:200::/40", ""},
        {"2002::/16", ""},
        {"2002:c000:204::211:22ff:fe33:4455", "6to4: IPv4 192.0.2.4; from MAC 00:11:22:33:44:55"},
        {"2001:0:4136:e378:8000:63bf:3fff:fdd2",
         "Teredo: server 65.54.227.120, client 192.0.2.45, port 40000"},
        {"2001:0:4136:e378:8000:63bf::/96", "Teredo: server 65.54.227.120, port 40000"},
        {"2001:0:4136:e378::/64", "Teredo: server 65.54.227.120"},
        {"2001:0:4136:e300::/56", ""},
        {"2001::/32", ""},
        {"2001:0:4136:e378:8000:63ff:fe00:1",  // ff:fe in the middle, yet Teredo's
         "Teredo: server 65.54.227.120, client 1.255.255.254, port 39936"},
        {"fe80::5efe:192.0.2.5", "ISATAP: IPv4 192.0.2.5"},
        {"2001:db8::200:5efe:c000:205", "ISATAP: IPv4 192.0.2.5"},
        {"fe80::5efe:0:0/96", ""},
        {"fe80::100:5efe:c000:205", ""},
        {"fe80::211:22ff:fe33:4455", "from MAC 00:11:22:33:44:55"},
        {"fe80::11:22ff:fe33:4455", "from MAC 02:11:22:33:44:55"},
        {"2001:db8::a8bb:ccff:fedd:eeff", "from MAC aa:bb:cc:dd:ee:ff"},
        {"2001:db8::211:22ff:fe33:4455/64", ""},
        {"fe80::211:22ff:fe33:4400/120", ""},
        {"fe80::211:22ff:fd33:4455", ""},
        {"2001:db8::1", ""},
        {"::/0", ""},
        {"192.0.2.4", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sn::describe(c.text).embedded, c.embedded) << c.text;
}

// Builds an address from a prefix and a MAC, then reads the result back through describe, so the
// two directions are held to the same layout.
TEST(Eui64, SlaacAddressOfAMac) {
    struct Case {
        const char* prefix;
        const char* mac;
        const char* address;
    };
    // The MAC is cut in half, ff:fe goes in the middle, and the 02 bit of the first byte is
    // flipped: 00:11:22:33:44:55 gives 0211:22ff:fe33:4455. The flip works both ways, so a MAC
    // that starts with 02 gives a first byte of 00 and the zeros fold into "::". Host bits in the
    // prefix, such as ::77, are dropped, and bits between a short prefix and the last 64 stay
    // zero.
    const Case cases[] = {
        {"2001:db8::/64", "00:11:22:33:44:55", "2001:db8::211:22ff:fe33:4455"},
        {"2001:db8::/64", "00-11-22-33-44-55", "2001:db8::211:22ff:fe33:4455"},
        {"2001:db8::/64", "0011.2233.4455", "2001:db8::211:22ff:fe33:4455"},
        {" 2001:db8:1:2::77/64 ", " AA:bb:CC:dd:EE:ff ", "2001:db8:1:2:a8bb:ccff:fedd:eeff"},
        {"2001:db8::/48", "02:00:5e:10:00:01", "2001:db8::5eff:fe10:1"},
        {"fe80::/10", "ffff.ffff.ffff", "fe80::fdff:ffff:feff:ffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mac);
        const auto a = sn::eui64_address(c.prefix, c.mac);
        EXPECT_EQ(a.version, 6);
        // The value is a bare number, so the version is passed along to have it written as IPv6.
        EXPECT_EQ(tarnkit::ip::address_text(a.value, 6), c.address);
        // The address reads back as the MAC it came from.
        EXPECT_NE(sn::describe(c.address).embedded, "");
    }
    // The loop asks only that some embedded address is found. This line pins the exact MAC, with
    // the flipped bit turned back from 02 to 00.
    EXPECT_EQ(sn::describe("2001:db8::211:22ff:fe33:4455").embedded, "from MAC 00:11:22:33:44:55");
}

// The messages are compared whole, so both the wording and the order of the checks are part of
// what is tested.
TEST(Eui64, Refusals) {
    // A well-formed MAC for the rows whose prefix is at fault, so that a refusal there can only
    // come from the prefix.
    const char* mac = "00:11:22:33:44:55";
    struct Case {
        const char* prefix;
        const char* mac;
        const char* message;
    };
    // A bare address counts as a /128, which is why 2001:db8::1 is refused for its length. In the
    // MAC, a group that is not hex is reported before a wrong number of groups: 00:11-22-33-44-55
    // is split at the colon, and its second part is named as the fault although there are only two
    // groups. An empty or short group gets the message about the layout.
    const Case cases[] = {
        {"2001:db8::/80", mac,
         "A SLAAC address needs a prefix of /64 or shorter, not /80: its interface identifier "
         "takes the last 64 bits."},
        {"2001:db8::1", mac,
         "A SLAAC address needs a prefix of /64 or shorter, not /128: its interface identifier "
         "takes the last 64 bits."},
        {"10.0.0.0/24", mac, "A SLAAC address needs an IPv6 prefix, and 10.0.0.0/24 is IPv4."},
        {"", mac, "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48."},
        {"2001:db8::/80", "bad",  // the prefix is read first
         "A SLAAC address needs a prefix of /64 or shorter, not /80: its interface identifier "
         "takes the last 64 bits."},
        {"2001:db8::/64", " ", "Enter a MAC address, for example 00:11:22:33:44:55."},
        {"2001:db8::/64", "001122334455",
         "Write a MAC address as 00:11:22:33:44:55, 00-11-22-33-44-55 or 0011.2233.4455 (in "
         "001122334455)."},
        {"2001:db8::/64", "00 11 22 33 44 55",
         "Write a MAC address as 00:11:22:33:44:55, 00-11-22-33-44-55 or 0011.2233.4455 (in 00 "
         "11 22 33 44 55)."},
        {"2001:db8::/64", "00:11:22:33:44",
         "A MAC address written with \":\" has six groups of two hex digits (in "
         "00:11:22:33:44)."},
        {"2001:db8::/64", "00:11:22:33:44:55:66",
         "A MAC address written with \":\" has six groups of two hex digits (in "
         "00:11:22:33:44:55:66)."},
        {"2001:db8::/64", "0:11:22:33:44:55",
         "A MAC address written with \":\" has six groups of two hex digits (in "
         "0:11:22:33:44:55)."},
        {"2001:db8::/64", "00-11-22-33-44-",
         "A MAC address written with \"-\" has six groups of two hex digits (in "
         "00-11-22-33-44-)."},
        {"2001:db8::/64", "0011.2233.445",
         "A MAC address written with \".\" has three groups of four hex digits (in "
         "0011.2233.445)."},
        {"2001:db8::/64", "00:11:22:33:44:5g",
         "5g is not a group of hex digits (in 00:11:22:33:44:5g)."},
        {"2001:db8::/64", "00:11-22-33-44-55",
         "11-22-33-44-55 is not a group of hex digits (in 00:11-22-33-44-55)."},
    };
    // The lambda runs inside refusal, which hands back the text of the error. The prefix and the
    // MAC are added to a failure because the same MAC serves several rows.
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { sn::eui64_address(c.prefix, c.mac); }), c.message)
            << c.prefix << " " << c.mac;
}

// White space inside the text, a mask of the wrong kind and a prefix out of range, each with the
// quote that the message carries.
TEST(Describe, Refusals) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Enter a network, for example 192.168.1.0/24"},
        {" \t\n ", "Enter a network, for example 192.168.1.0/24"},
        {"10.0.0.5\t255.255.255.0",
         "A network cannot contain white space; write it as 10.0.0.0/24 or 10.0.0.0/255.255.255.0 "
         "(in 10.0.0.5\\u0009255.255.255.0)."},
        {"10.0.0.5 /24",
         "A network cannot contain white space; write it as 10.0.0.0/24 or 10.0.0.0/255.255.255.0 "
         "(in 10.0.0.5 /24)."},
        {"10.0.0.5 255.255.255.0 x",
         "A network cannot contain white space; write it as 10.0.0.0/24 or 10.0.0.0/255.255.255.0 "
         "(in 10.0.0.5/255.255.255.0 x)."},
        {"10.0.0.5 0.0.0.255",
         "0.0.0.255 is a host (wildcard) mask; use the netmask 255.255.255.0 instead (in "
         "10.0.0.5/0.0.0.255)."},
        {"10.0.0.0/33", "An IPv4 prefix length is 0 to 32, not 33."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { sn::describe(c.text); }), c.message) << c.text;
}

// The new prefix is text, as a user types it, so its spellings are tested along with the
// arithmetic.
TEST(Split, ListsSubnetsInOrder) {
    struct Case {
        const char* text;
        const char* new_prefix;
        std::vector<const char*> cidrs;
    };
    const Case cases[] = {
        {"192.168.1.0/24",
         "26",
         {"192.168.1.0/26", "192.168.1.64/26", "192.168.1.128/26", "192.168.1.192/26"}},
        {"10.0.0.5/24", "25", {"10.0.0.0/25", "10.0.0.128/25"}},
        {" 10.0.0.5/24 ", " +25 ", {"10.0.0.0/25", "10.0.0.128/25"}},
        // The new prefix as it is written after a network.
        {"10.0.0.5/24", "/25", {"10.0.0.0/25", "10.0.0.128/25"}},
        {"10.0.0.5/24", " /25\u00a0", {"10.0.0.0/25", "10.0.0.128/25"}},
        {"10.0.0.0/31", "32", {"10.0.0.0/32", "10.0.0.1/32"}},
        {"::/0", "2", {"::/2", "4000::/2", "8000::/2", "c000::/2"}},
        {"2001:db8::/126", "127", {"2001:db8::/127", "2001:db8::2/127"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto subnets = sn::split(c.text, c.new_prefix);
        // Both lists are indexed together below, so their lengths must agree before the loop
        // starts. A mismatch ends the test here.
        ASSERT_EQ(subnets.size(), c.cidrs.size());
        for (std::size_t i = 0; i < subnets.size(); ++i)
            EXPECT_EQ(subnets[i].cidr, c.cidrs[i]);
    }
    // A /26 holds 64 addresses, less the network and the broadcast. This checks that the counts
    // belong to the parts and are not carried over from the /24, which has 254.
    for (const auto& d : sn::split("192.168.1.0/24", "26"))
        EXPECT_EQ(d.usable, 62);
}

// Each subnet is exactly what describe makes of its text, wherever the
// classification changes inside the network.
TEST(Split, EachSubnetIsItsOwnDescription) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.0.0/24", "32"},  // two globally reachable entries inside
        {"::ffff:192.0.2.0/120", "124"},
        {"2001::/16", "24"},
        {"10.0.0.0/8", "24"},
        {"10.0.0.0/15", "17"},  // 128 zones each
        {"172.16.0.0/24", "30"},
        {"2002:c000:204::/40", "48"},
        {"2001:0:4136:e378:8000:63bf:3fff:fd00/120", "128"},
    };
    for (const auto& [text, new_prefix] : cases) {
        SCOPED_TRACE(text);
        // The subnet's own cidr is fed back to describe. As the input field is compared too, split
        // must set it to that same cidr and not to the text it was given.
        for (const auto& d : sn::split(text, new_prefix))
            expect_same(d, sn::describe(d.cidr));
    }
    // From /8 to /24 is 2^16 = 65,536 subnets, and that many are still listed. The next power of
    // two, 131,072, is refused in the test below, so the limit lies between them.
    const auto big = sn::split("10.0.0.0/8", "24");
    ASSERT_EQ(big.size(), 65536u);
    EXPECT_EQ(big.front().cidr, "10.0.0.0/24");
    EXPECT_EQ(big.back().cidr, "10.255.255.0/24");
    EXPECT_EQ(big.back().input, "10.255.255.0/24");
}

// Covers both the faults in the new prefix and the order in which split looks for them, since many
// rows break more than one rule.
TEST(Split, Refusals) {
    // 4,001 digits, below the 4,300 that the number reader takes. The value is therefore read in
    // full, and the refusal comes from split itself.
    const std::string four_thousand_zeros = "1" + std::string(4000, '0');
    // The number of subnets is written out up to 2^4096. The row 4121 on a /24 gives 2^4097, the
    // first power past that, and gets this text instead of digits.
    const std::string beyond =
        "That would produce more than 2 to the power 4096 subnets, a number too long to write "
        "out. Pick a shorter prefix.";
    // These columns are std::string, unlike most other tables here, because some texts and
    // messages are put together when the test runs.
    struct Case {
        std::string text;
        std::string new_prefix;
        std::string message;
    };
    // The count is checked before the family's longest prefix. On a /24, 41 would make 2^17
    // subnets and is refused for the number, while 40 makes 2^16, passes that check and is refused
    // because IPv4 stops at /32. One leading slash is removed before reading, so "//25" is quoted
    // as /25. A backslash in the network is not turned into a slash here, as it is by describe.
    const Case cases[] = {
        {"10.0.0.0/24", "24",
         "The new prefix must be longer than /24 — a /24 does not divide into /24."},
        {"10.0.0.0/24", "-1",
         "The new prefix must be longer than /24 — a /24 does not divide into /-1."},
        {"10.0.0.0/24", "-0",
         "The new prefix must be longer than /24 — a /24 does not divide into /0."},
        {"10.0.0.0/24", "-" + four_thousand_zeros,
         "The new prefix must be longer than /24 — a /24 does not divide into /-" +
             four_thousand_zeros + "."},
        {"10.0.0.0/24", "/24",
         "The new prefix must be longer than /24 — a /24 does not divide into /24."},
        {"10.0.0.0/24", "/", "Enter the new prefix as a whole number, for example 26."},
        {"10.0.0.0/24", "//25",
         "The new prefix must be written with the digits 0 to 9, not / (in /25)."},
        {"10.0.0.0/24", "25/",
         "The new prefix must be written with the digits 0 to 9, not / (in 25/)."},
        {"10.0.0.0/24", "/41", "That would produce 131072 subnets. Pick a shorter prefix."},
        {"10.0.0.0/24", "41", "That would produce 131072 subnets. Pick a shorter prefix."},
        {"::/0", "17", "That would produce 131072 subnets. Pick a shorter prefix."},
        {"::/0", "128",
         "That would produce 340282366920938463463374607431768211456 subnets. Pick a shorter "
         "prefix."},
        {"10.0.0.0/24", "40",
         "An IPv4 network has no prefix longer than /32, so it cannot be split into /40."},
        {"10.0.0.0/32", "33",
         "An IPv4 network has no prefix longer than /32, so it cannot be split into /33."},
        {"::/120", "129",
         "An IPv6 network has no prefix longer than /128, so it cannot be split into /129."},
        {"10.0.0.0/24", "4121", beyond},
        {"10.0.0.0/24", four_thousand_zeros, beyond},
        {"10.0.0.5 255.255.255.0", "25",
         "A network cannot contain white space; write it as 10.0.0.0/24 or 10.0.0.0/255.255.255.0 "
         "(in 10.0.0.5 255.255.255.0)."},
        {"10.0.0.5\\24", "25", "5\\24 is not a number from 0 to 255 (in 10.0.0.5\\24)."},
        {"  ", "25", "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48."},
        {"bad", "x", "bad is not an IPv4 or IPv6 address."},  // the network is read first
    };
    // The new prefix can be 4,001 characters long, so only its first 20 go into a failure.
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { sn::split(c.text, c.new_prefix); }), c.message)
            << c.new_prefix.substr(0, 20);

    // The largest count written in full: 2^4096, 1,234 digits.
    const std::string full = refusal([] { sn::split("10.0.0.0/24", "4120"); });
    // rfind with position 0 can match only at the start, so this tests the opening of the message
    // without searching all of it.
    EXPECT_EQ(full.rfind("That would produce 1044388881413152506691752710716624382579964", 0), 0u);
    // The fixed words are measured with nothing between the two spaces where the number goes, and
    // the 1,234 digits are added. Together with the leading digits above, this pins the number
    // without writing it all out.
    EXPECT_EQ(full.size(),
              std::string("That would produce  subnets. Pick a shorter prefix.").size() + 1234);
}

// The block returned is the smallest that holds the hosts, placed at the start of the given
// network.
TEST(Fit, SizesABlockAtTheStart) {
    struct Case {
        const char* text;
        std::string hosts;
        const char* cidr;
        Count usable;
    };
    // Two addresses are added to the hosts and the sum is rounded up to a power of two: 500 + 2 =
    // 502 gives 512 = 2^9, so 32 - 9 = /23 with 510 usable. The same two are added for IPv6,
    // although all addresses there count as usable: 4 hosts need 6, which gives 8 addresses and a
    // /125. One host gives a /30, not a /31 or a /32.
    const Case cases[] = {
        {"10.0.0.0/16", "500", "10.0.0.0/23", 510},
        {"10.0.0.0/8", "1", "10.0.0.0/30", 2},
        {"10.0.0.0/8", "2", "10.0.0.0/30", 2},
        {"10.0.0.0/8", "3", "10.0.0.0/29", 6},
        {"10.1.2.3/8", " +0510 ", "10.0.0.0/23", 510},
        {"192.168.1.0/24", "254", "192.168.1.0/24", 254},
        {"0.0.0.0/0", "4294967294", "0.0.0.0/0", (Count(1) << 32) - 2},
        {"2001:db8::/64", "4", "2001:db8::/125", 8},
        {"2001:db8::/64", "1099511627776", "2001:db8::/87", Count(1) << 41},
        {"::/0", "340282366920938463463374607431768211454", "::/0", two_128},
        {"::ffff:10.0.0.0/104", "1000", "::ffff:10.0.0.0/118", 1024},
        {"\u00a010.0.0.0/16\u00a0", "\u2002500\u00a0", "10.0.0.0/23", 510},
    };
    for (const auto& c : cases) {
        // The inner brackets make a std::string first. Without them the expression would add two
        // character pointers, which does not compile.
        SCOPED_TRACE(c.text + (" for " + c.hosts));
        const auto d = sn::fit(c.text, c.hosts);
        EXPECT_EQ(d.cidr, c.cidr);
        EXPECT_EQ(d.usable, c.usable);
        // The result must equal a fresh description of its own cidr, so no field may still refer
        // to the larger network the user typed.
        expect_same(d, sn::describe(c.cidr));
    }
}

TEST(Fit, Refusals) {
    // The longest number the reader takes. It gets past the reader, so the row with ::/0 tests
    // fit's own comparison with a value far beyond 2^128.
    const std::string long_count(4300, '7');
    struct Case {
        const char* text;
        std::string hosts;
        std::string message;
    };
    const Case cases[] = {
        {"192.168.1.0/24", "500", "192.168.1.0/24 is not large enough for 500 hosts."},
        {"192.168.1.77/24", "255", "192.168.1.0/24 is not large enough for 255 hosts."},
        {"10.0.0.0/8", "0", "How many hosts?"},
        {"10.0.0.0/8", "-5", "How many hosts?"},
        {"10.0.0.0/8", " -0 ", "How many hosts?"},
        {"10.0.0.0/8", "-" + long_count, "How many hosts?"},
        {"10.0.0.0/32", "0", "How many hosts?"},
        {"10.0.0.4/31", "1", "10.0.0.4/31 is not large enough for 1 hosts."},
        {"10.0.0.4/32", "1", "10.0.0.4/32 is not large enough for 1 hosts."},
        {"2001:db8::/127", "1", "2001:db8::/127 is not large enough for 1 hosts."},
        {"2001:db8::/128", "2", "2001:db8::/128 is not large enough for 2 hosts."},
        {"0.0.0.0/0", "4294967295", "0.0.0.0/0 is not large enough for 4294967295 hosts."},
        {"::/0", "340282366920938463463374607431768211455",
         "::/0 is not large enough for 340282366920938463463374607431768211455 hosts."},
        {"::ffff:1.2.3.4/120", "300", "::ffff:1.2.3.0/120 is not large enough for 300 hosts."},
        {"::/0", long_count, "::/0 is not large enough for " + long_count + " hosts."},
        {"", "5", "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48."},
        {"10.0.0.0/8 x", "",
         "A network cannot contain white space; write it as 10.0.0.0/24 or "
         "10.0.0.0/255.255.255.0 (in 10.0.0.0/8 x)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { sn::fit(c.text, c.hosts); }), c.message) << c.text;
}

// The number reader, through fit's host count.
TEST(NumberReader, RefusesAnythingButAWholeNumber) {
    // The text is a std::string because two rows are thousands of digits long.
    struct Case {
        std::string text;
        std::string message;
    };
    // Each kind of fault has its own message, so a decimal point, a separator and a letter are
    // told apart. A character outside ASCII is quoted whole, not by its first byte, and a byte
    // that is not valid UTF-8 is shown as the replacement character. The length limit counts
    // digits and not size: 4,301 zeros are refused although their value is 0.
    const Case cases[] = {
        {"", "Enter the host count as a whole number, for example 500."},
        {" \t ", "Enter the host count as a whole number, for example 500."},
        {"+", "The host count has a sign but no digits (in +)."},
        {" - ", "The host count has a sign but no digits (in -)."},
        {"--5", "The host count may have one sign at most (in --5)."},
        {"+-5", "The host count may have one sign at most (in +-5)."},
        {"2.5", "The host count must be a whole number, without a decimal point (in 2.5)."},
        {"1,000", "The host count must be written without separators such as , or _ (in 1,000)."},
        {"1_000", "The host count must be written without separators such as , or _ (in 1_000)."},
        {"5 00", "The host count cannot contain white space (in 5 00)."},
        {"5x", "The host count must be written with the digits 0 to 9, not x (in 5x)."},
        {"1e3", "The host count must be written with the digits 0 to 9, not e (in 1e3)."},
        {"0x10", "The host count must be written with the digits 0 to 9, not x (in 0x10)."},
        {"\xd9\xa5",
         "The host count must be written with the digits 0 to 9, not \xd9\xa5 (in "
         "\xd9\xa5)."},  // ARABIC-INDIC DIGIT FIVE
        {"\xef\xbc\x95",
         "The host count must be written with the digits 0 to 9, not \xef\xbc\x95 "
         "(in \xef\xbc\x95)."},  // FULLWIDTH DIGIT FIVE
        {"5\xff",
         "The host count must be written with the digits 0 to 9, not \uFFFD (in 5\uFFFD)."},
        {std::string(4301, '1'),
         "The host count is too long: it has 4,301 digits, at most 4,300 are read."},
        {std::string(4301, '0'),
         "The host count is too long: it has 4,301 digits, at most 4,300 are read."},
    };
    // The network is valid and large in each row, so the refusal can only be about the count.
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { sn::fit("10.0.0.0/8", c.text); }), c.message) << c.text;

    // Exact at every length the reader takes.
    EXPECT_EQ(sn::fit("10.0.0.0/8", std::string(4299, '0') + "6").cidr, "10.0.0.0/29");
}

// Plain yes or no answers come first, then the errors, which are raised for text that cannot be
// read and not for an address that lies outside.
TEST(Contains, TestsMembership) {
    struct Case {
        const char* network;
        const char* address;
        bool inside;
    };
    const Case cases[] = {
        {"10.0.0.0/8", "10.1.2.3", true},
        {"10.0.0.0/8", "::1", false},
        {"10.0.0.0/8", "11.0.0.0", false},
        {" 10.9.9.9/8 ", " 10.255.255.255 ", true},
        {"10.0.0.0/255.0.0.0", "10.0.0.0", true},
        {"10.0.0.1", "10.0.0.1", true},
        {"::/0", "1.2.3.4", false},
        {"::ffff:0:0/96", "::ffff:1.2.3.4", true},
        {"2001:db8::/32", "2001:DB8:FFFF::1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sn::contains(c.network, c.address), c.inside) << c.network << " " << c.address;

    EXPECT_EQ(refusal([] { sn::contains("10.0.0.0/8", "10.0.0.256"); }),
              "256 is not a number from 0 to 255 (in 10.0.0.256).");
    EXPECT_EQ(refusal([] { sn::contains("10.0.0.0/8", "  "); }),
              "The address is empty: type one such as 10.1.2.3 or 2001:db8::1.");
    // A network is not accepted where a single address is asked for, even though it would lie
    // inside.
    EXPECT_EQ(refusal([] { sn::contains("10.0.0.0/8", "10.0.0.0/8"); }),
              "Give a single address here, without a \"/\" part (in 10.0.0.0/8).");
    EXPECT_EQ(refusal([] { sn::contains("", "10.0.0.1"); }),
              "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48.");
    // The space after the network is trimmed and causes no error of its own, so the message is
    // about the address.
    EXPECT_EQ(refusal([] { sn::contains("10.0.0.0/8 ", "bad"); }),
              "bad is not an IPv4 or IPv6 address.");
}

// Covers the places where grouping tends to slip: just below and at the first comma, a full
// leading group, a minus sign and values past 64 bits.
TEST(Grouped, WritesCommasEveryThreeDigits) {
    struct Case {
        Count n;
        const char* text;
    };
    // 123456 must not start with a comma, and the sign of -1000 is not counted as a digit. The
    // largest values are built from strings or by shifting, because 18446744073709551616 is too
    // large for a standard integer literal.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {-1000, "-1,000"},
        {Count("18446744073709551615"), "18,446,744,073,709,551,615"},
        {Count("18446744073709551616"), "18,446,744,073,709,551,616"},
        {two_128, "340,282,366,920,938,463,463,374,607,431,768,211,456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sn::grouped(c.n), c.text);
}

// The number is grouped with commas and the word is made to agree with it, either with an added
// "s" or with a plural that the caller supplies.
TEST(Counted, GroupsTheCountAndAgreesWithIt) {
    struct Case {
        Count n;
        const char* one;
        const char* many;  // null: the word with an "s"
        const char* text;
    };
    // Only exactly 1 takes the singular; 0 and -1 take the plural. An irregular plural has to be
    // given in full, as "addresses" is, because the default only adds an "s".
    const Case cases[] = {
        {0, "block", nullptr, "0 blocks"},
        {1, "block", nullptr, "1 block"},
        {2, "line", nullptr, "2 lines"},
        {1, "address", "addresses", "1 address"},
        {65536, "subnet", nullptr, "65,536 subnets"},
        {4194304, "subnet", nullptr, "4,194,304 subnets"},
        {1000, "usable address", "usable addresses", "1,000 usable addresses"},
        {-1, "host", nullptr, "-1 hosts"},
        {two_128, "address", "addresses",
         "340,282,366,920,938,463,463,374,607,431,768,211,456 addresses"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A null plural is passed as an empty string, which makes counted fall back to the added
        // "s". Handing the null on to a std::string would be undefined.
        EXPECT_EQ(sn::counted(c.n, c.one, c.many ? c.many : ""), c.text);
    }
    // The word alone, as in "Line 4" and "Lines 4 and 9".
    EXPECT_EQ(sn::noun(1, "Line"), "Line");
    EXPECT_EQ(sn::noun(2, "Line"), "Lines");
    EXPECT_EQ(sn::noun(1, "address", "addresses"), "address");
}

// Long and strange input ends in a short InputError, never a crash or a hang.
TEST(Robustness, LongAndStrangeInput) {
    // These grow to about 10,000 characters, the scale of the other texts, with thousands of
    // separators so that any splitting into parts has many parts to deal with.
    std::string repeated_dots, repeated_groups;
    for (int i = 0; i < 5000; ++i)
        repeated_dots += "1.";
    for (int i = 0; i < 3333; ++i)
        repeated_groups += "ab:";
    // Each text leans on one step of the reading: one character repeated, a huge prefix number, a
    // long zone after the percent sign, a long run of spaces before the slash. The string of zero
    // bytes is built with a count, since a C string would end at the first of them.
    const std::string texts[] = {
        std::string(10000, 'a'),
        std::string(10000, '1'),
        std::string(10000, ':'),
        std::string(10000, '.'),
        std::string(10000, '/'),
        std::string(10000, '\xff'),
        std::string(10000, '\0'),
        repeated_dots,
        repeated_groups,
        "::" + repeated_groups,
        "10.0.0.0/" + std::string(10000, '9'),
        "::/1" + std::string(9996, '0'),
        "10.0.0.0/" + repeated_dots,
        "fe80::1%" + std::string(10000, 'x'),
        "1.2.3.4" + std::string(10000, ' ') + "/8",
    };
    for (const auto& text : texts) {
        // Only the start of the text names the case, as a failure would otherwise print 10,000
        // characters.
        SCOPED_TRACE(text.substr(0, 20));
        // Each text goes into each argument in turn, while the other argument of the call is
        // valid. An error can then only come from the strange text.
        const std::string message[] = {
            refusal([&] { sn::describe(text); }),
            refusal([&] { sn::split(text, "24"); }),
            refusal([&] { sn::split("10.0.0.0/8", text); }),
            refusal([&] { sn::fit(text, "5"); }),
            refusal([&] { sn::fit("10.0.0.0/8", text); }),
            refusal([&] { sn::contains(text, "10.0.0.1"); }),
            refusal([&] { sn::contains("10.0.0.0/8", text); }),
        };
        // A quote holds at most 40 characters, each at most a six-byte escape
        // such as \u0000.
        for (const auto& m : message) {
            // This is the value to expect from refusal when the call raised no error, so each of
            // the texts must be turned down in each position.
            EXPECT_NE(m, "(accepted)");
            // Forty characters of six bytes make at most 240, which leaves 160 for the fixed
            // words. A message that quoted the whole input would be far over the limit.
            EXPECT_LT(m.size(), 400u) << m;
        }
    }
    // Only describe joins the mask form, whatever the run of white space.
    const auto joined = sn::describe("1.2.3.4 " + std::string(10000, ' ') + "255.0.0.0");
    // The whole run of 10,001 spaces becomes a single slash, so the length of the gap does not
    // matter to the result.
    EXPECT_EQ(joined.input, "1.2.3.4/255.0.0.0");
}

}  // namespace
