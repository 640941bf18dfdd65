// Address planning: summarise, range_to_cidrs, free_space and allocate, their
// findings and refusals, and a check of random lists against a plain
// address-by-address model.
#include <gtest/gtest.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <bitset>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "refusal.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/report.hpp"

namespace ip = tarnkit::ip;
namespace pl = tarnkit::plan;
namespace sn = tarnkit::subnet;
using sn::Count;
using Strings = std::vector<std::string>;

namespace {

// Counts here are of addresses, and a whole IPv6 space holds 2^128 of them, a number of 129 bits.
// The shift therefore starts from a Count, since a shift of a plain int by 32 or 128 is undefined
// in C++.
const Count two_32 = Count(1) << 32;
const Count two_128 = Count(1) << 128;
// Kept as a std::string so that the tables below can build entries with +, such as "::-" +
// ALL_ONES for the whole IPv6 space written as a range.
const std::string ALL_ONES = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";

// Networks as their cidr texts.
Strings texts(const std::vector<ip::Network>& networks) {
    // The order of the input is kept, so a comparison of two such lists also checks the order of
    // the blocks. Comparing texts rather than Network values makes a failed expectation readable.
    Strings out;
    for (const ip::Network& net : networks)
        out.push_back(ip::cidr_text(net));
    return out;
}

// The findings as "title: lines", in their order.
Strings finding_lines(const std::vector<pl::Finding>& findings) {
    Strings out;
    for (const pl::Finding& f : findings) {
        std::string s = f.title + ":";
        for (int line : f.lines)
            s.append(" ").append(std::to_string(line));
        out.push_back(s);
    }
    return out;
}

TEST(Summarise, MergesAndSplitsIntoBlocks) {
    struct Case {
        std::string list;
        Strings networks;
        Count v4;
        Count v6;
    };
    const Case cases[] = {
        {"", {}, 0, 0},
        {"# nothing but comments\n\n   \n\t# more\n", {}, 0, 0},
        {"10.0.0.0/24\n10.0.1.0/24", {"10.0.0.0/23"}, 512, 0},
        // Adjacent but not one aligned block.
        {"10.0.1.0/24\n10.0.2.0/24", {"10.0.1.0/24", "10.0.2.0/24"}, 512, 0},
        {"10.0.0.7", {"10.0.0.7/32"}, 1, 0},
        {"10.0.0.7-10.0.0.7", {"10.0.0.7/32"}, 1, 0},
        {"10.0.0.6 - 10.0.0.7", {"10.0.0.6/31"}, 2, 0},
        {"10.0.0.0 \u2013 10.0.0.255", {"10.0.0.0/24"}, 256, 0},
        {"10.0.0.1-10.0.0.6", {"10.0.0.1/32", "10.0.0.2/31", "10.0.0.4/31", "10.0.0.6/32"}, 6, 0},
        {"0.0.0.0-255.255.255.255", {"0.0.0.0/0"}, two_32, 0},
        {"0.0.0.0/1\n128.0.0.0/1", {"0.0.0.0/0"}, two_32, 0},
        {"::-" + ALL_ONES, {"::/0"}, 0, two_128},
        {"8000::/1\n::/1", {"::/0"}, 0, two_128},
        {"255.255.255.255\n255.255.255.254", {"255.255.255.254/31"}, 2, 0},
        {ALL_ONES + "\nffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe",
         {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/127"},
         0,
         2},
        // IPv4 first, then IPv6, each ascending, whatever the order of the lines.
        {"2001:db8:1::/48\n10.0.0.0/8\n2001:db8::/48\n9.0.0.0/8",
         {"9.0.0.0/8", "10.0.0.0/8", "2001:db8::/47"},
         Count(1) << 25,
         Count(1) << 81},
        // Host bits cleared, masks, CR LF, comments, white space of both kinds.
        {" 10.0.0.5/25 \r\n\t10.0.0.128/255.255.255.128 # the second half\r\n",
         {"10.0.0.0/24"},
         256,
         0},
        {"\u00a010.0.0.0/24\u3000", {"10.0.0.0/24"}, 256, 0},
        {"::ffff:10.0.0.0/120", {"::ffff:10.0.0.0/120"}, 0, 256},
        // An entry inside another adds nothing.
        {"10.0.0.0/16\n10.0.5.0/24\n10.0.0.0-10.0.0.9", {"10.0.0.0/16"}, 65536, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const pl::Summary s = pl::summarise(c.list);
        // The comparison is exact in number and order, so it would also catch a list that covers
        // the right addresses in more blocks than needed.
        EXPECT_EQ(texts(s.networks), c.networks);
        EXPECT_EQ(s.v4_addresses, c.v4);
        EXPECT_EQ(s.v6_addresses, c.v6);
    }
}

TEST(Summarise, Findings) {
    struct Case {
        const char* list;
        Strings findings;
    };
    const Case cases[] = {
        {"10.0.0.0/24\n10.0.1.0/24\n10.0.0.0-10.0.0.9\n10.0.0.10-10.0.0.20",
         {"Inside another entry: 3 4"}},
        {"10.0.0.0/24\n10.0.0.0/24", {"Duplicate entries: 1 2"}},
        // The same addresses written three ways are one block listed three times.
        {"10.0.0.0/24\n10.0.0.0-10.0.0.255\n10.0.0.77/255.255.255.0",
         {"Duplicate entries: 1 2 3", "Host bits set: 3"}},
        {"10.0.0.0/16\n10.0.5.0/24\n10.0.5.0/24",
         {"Duplicate entries: 2 3", "Inside another entry: 2 3"}},
        {"10.0.0.0-10.0.0.200\n10.0.0.100-10.0.1.0", {"Overlapping entries: 1 2"}},
        // Line 3 lies inside line 2 and still overlaps line 1 in part.
        {"10.0.0.0-10.0.0.10\n10.0.0.5-10.0.0.30\n10.0.0.6-10.0.0.20",
         {"Overlapping entries: 1 2 3", "Inside another entry: 3"}},
        // Touching ranges share nothing; families never meet.
        {"10.0.0.0-10.0.0.9\n10.0.0.10-10.0.0.20\n::/0\n0.0.0.0/0\n::ffff:10.0.0.0/104",
         {"Inside another entry: 1 2 5"}},
        {"10.0.0.5/24\n2001:db8::1/64", {"Host bits set: 1 2"}},
        // Every title at once, in the documented order.
        {"10.0.0.0-10.0.0.200\n10.0.0.100-10.0.1.0\n10.0.0.0/24\n10.0.0.0/24\n10.0.0.1/"
         "24\n10.0.0.4/30",
         {"Overlapping entries: 1 2 3 4 5", "Duplicate entries: 3 4 5", "Host bits set: 5",
          "Inside another entry: 1 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const pl::Summary s = pl::summarise(c.list);
        EXPECT_EQ(finding_lines(s.findings), c.findings);
        // An overlap in part is a warning and the other titles that a plain list can raise are
        // notices. The rule is checked on each finding of each case, since finding_lines leaves
        // the severity out.
        for (const pl::Finding& f : s.findings)
            EXPECT_EQ(f.severity, f.title == "Overlapping entries" ? "warning" : "notice");
    }
}

TEST(Summarise, FindingDetails) {
    struct Case {
        const char* list;
        const char* detail;  // of the first finding
    };
    const Case cases[] = {
        {"10.0.0.0/24\n10.0.0.0/24", "Listed more than once: 10.0.0.0/24 on lines 1 and 2."},
        {"1.2.3.4\n1.2.3.4\n1.2.3.4\n1.2.3.4\n5.6.7.8\n5.6.7.8",
         "Listed more than once: 1.2.3.4 on lines 1, 2, 3 and others; 5.6.7.8 on lines 5 and 6; "
         "and 1 more line."},
        {"10.0.0.0/16\n10.0.5.0/24",
         "Already held by a larger entry: 10.0.5.0/24 on line 2, inside 10.0.0.0/16 on line 1."},
        {"10.0.0.0-10.0.0.200\n10.0.0.100-10.0.1.0",
         "Sharing some addresses: 10.0.0.0-10.0.0.200 on line 1 with 10.0.0.100-10.0.1.0 on line "
         "2."},
        {"2001:db8::1/64",
         "Read without their host bits: 2001:db8::1/64 on line 1 as 2001:db8::/64."},
        // Three cases named, the rest counted.
        {"10.0.0.1/24\n10.0.1.1/24\n10.0.2.1/24\n10.0.3.1/24\n10.0.4.1/24",
         "Read without their host bits: 10.0.0.1/24 on line 1 as 10.0.0.0/24; 10.0.1.1/24 on "
         "line 2 as 10.0.1.0/24; 10.0.2.1/24 on line 3 as 10.0.2.0/24; and 2 more lines."},
    };
    for (const Case& c : cases) {
        const pl::Summary s = pl::summarise(c.list);
        // An assertion rather than an expectation, because the next line reads findings[0], which
        // an empty vector does not have.
        ASSERT_FALSE(s.findings.empty()) << c.list;
        EXPECT_EQ(s.findings[0].detail, c.detail);
    }
}

TEST(Summarise, RefusesTheFirstBadLine) {
    struct Case {
        const char* list;
        const char* message;
    };
    const Case cases[] = {
        {"10.0.0.0/24\nfoo\nbar", "Line 2: foo is not an IPv4 or IPv6 address."},
        {"10.0.0.0/24 # fine\n\n\n10.0.0.1/",
         "Line 4: The prefix length is missing after \"/\" (in 10.0.0.1/)."},
        {"10.0.0.1-::1",
         "Line 1: Both ends of a range must be of one family: 10.0.0.1 is IPv4, ::1 is IPv6."},
        {"10.0.0.9 - 10.0.0.1", "Line 1: The range runs backwards: 10.0.0.9 comes after 10.0.0.1."},
        {"10.0.0.1-", "Line 1: A range needs an address on each side of the dash (in 10.0.0.1-)."},
        {"10.0.0.0/24-10.0.1.0/24",
         "Line 1: Give a single address here, without a \"/\" part (in 10.0.0.0/24)."},
        {"1.2.3.4/33", "Line 1: An IPv4 prefix length is 0 to 32, not 33."},
        {"1.2.3.04", "Line 1: 04 has a leading zero; leading zeros are not allowed (in 1.2.3.04)."},
        {"10.0.0.1 10.0.0.2",
         "Line 1: A network cannot contain white space; write it as 10.0.0.0/24 or "
         "10.0.0.0/255.255.255.0 (in 10.0.0.1 10.0.0.2)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal([&] { pl::summarise(c.list); }), c.message) << c.list;
        // The parent here is valid, so the refusal can only come from the list. Both functions
        // must give the same words for the same list, with the same line number in front.
        EXPECT_EQ(refusal([&] { pl::free_space("10.0.0.0/8", c.list); }), c.message) << c.list;
    }
}

// The quick reader of plain IPv4 networks takes and refuses exactly what the
// network reader does.
TEST(Summarise, QuickReaderAgreesWithTheNetworkReader) {
    // Fixed texts for the edges that random strings seldom hit: leading zeros in a number and in
    // the length, lengths 32 and 33, a missing length, a mask, too few or too many numbers. The
    // test doesn't say which of them are valid, it asks that both readers agree.
    Strings texts = {
        "1.2.3.4/08", "1.2.3.4/8",  "01.2.3.4",        "1.2.3.4/",   "1.2.3.4/033",
        "1.2.3.4/32", "1.2.3.4/33", "255.255.255.255", "256.0.0.0",  "1.2.3",
        "1.2.3.4.5",  "1..2.3",     "0.0.0.0/0",       "0.0.0.0/00", "1.2.3.4/255.255.0.0",
        "999.1.1.1",  "1.2.3.4//8"};
    // A fixed seed gives the same strings on each run, so a failure can be repeated.
    std::mt19937 random(11);
    // Only characters that occur in an IPv4 network are drawn, which keeps the strings close to
    // valid ones. There is no dash, space or # among them, so no string turns into a range or a
    // comment, which a list would read differently from a single network.
    const std::string alphabet = "0123456789./";
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        for (std::size_t n = random() % 19; n > 0; --n)
            s += alphabet[random() % alphabet.size()];
        texts.push_back(s);
    }
    for (const std::string& text : texts) {
        if (text.empty()) continue;  // an empty list, not an empty network
        std::string expected;
        // The network reader sets the expectation. A valid text gives its cidr text, a refused one
        // gives the message.
        try {
            expected = ip::cidr_text(ip::parse_network(text));
        } catch (const tarnkit::InputError& e) {
            // The network reader knows nothing of lines, while summarise puts the line in front of
            // the same message. The prefix is added here so that the two can be compared word for
            // word.
            expected = std::string("Line 1: ") + e.what();
        }
        std::string got;
        try {
            const pl::Summary s = pl::summarise(text);
            // A text without line breaks is one entry, so its single network is the first. The
            // "(nothing)" stands for an empty result and makes the comparison fail instead of
            // reading an element that isn't there.
            got = s.networks.empty() ? "(nothing)" : ip::cidr_text(s.networks[0]);
        } catch (const tarnkit::InputError& e) {
            got = e.what();
        }
        ASSERT_EQ(got, expected) << text;
    }
}

TEST(Summarise, GivesEveryBlockHoweverMany) {
    // Every other address of 10.0.0.0/11, in descending order: 1,048,576
    // single-address blocks, more than any fixed bound would let through.
    std::string list;
    constexpr std::uint32_t n = 1u << 20;
    // The test i-- > 0 compares before it decrements, so the unsigned counter visits n - 1 down to
    // 0 and stops there without wrapping inside the loop. Going downwards gives the summary a list
    // it has to put in order.
    for (std::uint32_t i = n; i-- > 0;)
        list += ip::address_text({0, 0x0a000000u + 2 * i}, 4) + "\n";
    const pl::Summary s = pl::summarise(list);
    // The size must match before the loop below indexes s.networks up to n - 1.
    ASSERT_EQ(s.networks.size(), n);
    for (std::uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(s.networks[i], (ip::Network{{0, 0x0a000000u + 2 * i}, 4, 32})) << i;
    EXPECT_EQ(s.v4_addresses, n);
    EXPECT_TRUE(s.findings.empty());
}

TEST(RangeToCidrs, FewestBlocks) {
    struct Case {
        std::string first;
        std::string last;
        Strings blocks;
    };
    const Case cases[] = {
        {"10.0.0.0", "10.0.0.255", {"10.0.0.0/24"}},
        {"1.2.3.4", "1.2.3.4", {"1.2.3.4/32"}},
        {" 10.0.0.0 ", "\t10.0.0.1", {"10.0.0.0/31"}},
        {"10.0.0.1",
         "10.0.0.254",
         {"10.0.0.1/32", "10.0.0.2/31", "10.0.0.4/30", "10.0.0.8/29", "10.0.0.16/28",
          "10.0.0.32/27", "10.0.0.64/26", "10.0.0.128/26", "10.0.0.192/27", "10.0.0.224/28",
          "10.0.0.240/29", "10.0.0.248/30", "10.0.0.252/31", "10.0.0.254/32"}},
        {"0.0.0.0", "255.255.255.255", {"0.0.0.0/0"}},
        {"::", ALL_ONES, {"::/0"}},
        {"::", "::", {"::/128"}},
        {ALL_ONES, ALL_ONES, {ALL_ONES + "/128"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(pl::range_to_cidrs(c.first, c.last)), c.blocks) << c.first << " " << c.last;
    // The worst there is: 127 blocks up and 127 down.
    const Strings most =
        texts(pl::range_to_cidrs("::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"));
    // ::1 starts blocks of 2^0, 2^1 up to 2^126 addresses, 127 of them, which end just below
    // 8000::. The other half mirrors them, so index 127 is the first block of the way down,
    // 8000::/2.
    EXPECT_EQ(most.size(), 254u);
    EXPECT_EQ(most.front(), "::1/128");
    EXPECT_EQ(most[127], "8000::/2");
    EXPECT_EQ(pl::range_to_cidrs("0.0.0.1", "255.255.255.254").size(), 62u);
}

// The messages have no "Line N:" in front, because the two ends come as separate arguments and not
// from a list.
TEST(RangeToCidrs, Refusals) {
    struct Case {
        const char* first;
        const char* last;
        const char* message;
    };
    const Case cases[] = {
        {"10.0.0.1", "::1",
         "Both ends of a range must be of one family: 10.0.0.1 is IPv4, ::1 is IPv6."},
        {"10.0.0.9", "10.0.0.1", "The range runs backwards: 10.0.0.9 comes after 10.0.0.1."},
        {"x", "10.0.0.1", "x is not an IPv4 or IPv6 address."},
        {"10.0.0.0/24", "10.0.0.255",
         "Give a single address here, without a \"/\" part (in 10.0.0.0/24)."},
        {"", "10.0.0.1", "The address is empty: type one such as 10.1.2.3 or 2001:db8::1."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::range_to_cidrs(c.first, c.last); }), c.message) << c.first;
}

TEST(FreeSpace, WhatNoEntryUses) {
    struct Case {
        std::string parent;
        std::string used;
        Strings free;
        // The total is given apart from the blocks, so a wrong sum shows even when the blocks are
        // right. It reaches 2^128 for an unused ::/0.
        Count free_addresses;
    };
    // Several cases end at the last address of a family. After ffff:...:ffff there is no next
    // 128-bit address, so the search for the next free one must stop there and not go on from
    // zero.
    const Case cases[] = {
        {"10.0.0.0/24", "", {"10.0.0.0/24"}, 256},
        {"10.0.0.0/24", "10.0.0.0/24", {}, 0},
        {"10.0.0.0/24", "10.0.0.0/8", {}, 0},
        {"10.0.0.77/24", "10.0.0.0/25", {"10.0.0.128/25"}, 128},
        {"10.0.0.0/24", "10.0.0.128/25", {"10.0.0.0/25"}, 128},
        {"10.0.0.0/24",
         "10.0.0.1",
         {"10.0.0.0/32", "10.0.0.2/31", "10.0.0.4/30", "10.0.0.8/29", "10.0.0.16/28",
          "10.0.0.32/27", "10.0.0.64/26", "10.0.0.128/25"},
         255},
        {"10.0.0.0/24",
         "10.0.0.0-10.0.0.99\n10.0.0.100-10.0.0.127\n10.0.0.192/26",
         {"10.0.0.128/26"},
         64},
        {"255.255.255.252/30", "255.255.255.255", {"255.255.255.252/31", "255.255.255.254/32"}, 3},
        {"0.0.0.0/0", "0.0.0.0/1", {"128.0.0.0/1"}, two_32 / 2},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffc/126",
         ALL_ONES,
         {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffc/127",
          "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe/128"},
         3},
        {"::/0", "", {"::/0"}, two_128},
        {"::/0", "::/1", {"8000::/1"}, Count(1) << 127},
        {"::/0", "::-" + ALL_ONES, {}, 0},
        {"2001:db8::/126", "2001:db8::1\n10.0.0.0/8", {"2001:db8::/128", "2001:db8::2/127"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent + " | " + c.used);
        const pl::FreeSpace f = pl::free_space(c.parent, c.used);
        EXPECT_EQ(texts(f.free), c.free);
        EXPECT_EQ(f.free_addresses, c.free_addresses);
    }
}

TEST(FreeSpace, EntriesOutsideTheParent) {
    const pl::FreeSpace f = pl::free_space("10.0.0.0/24",
                                           "9.255.255.0-10.0.0.127\n10.0.1.0/24\n::1\n10.0.0.200\n"
                                           "10.0.0.200\n10.0.0.250-10.0.1.5");
    EXPECT_EQ(texts(f.free), (Strings{"10.0.0.128/26", "10.0.0.192/29", "10.0.0.201/32",
                                      "10.0.0.202/31", "10.0.0.204/30", "10.0.0.208/28",
                                      "10.0.0.224/28", "10.0.0.240/29", "10.0.0.248/31"}));
    EXPECT_EQ(f.free_addresses, 121);
    EXPECT_EQ(finding_lines(f.findings),
              (Strings{"Outside the parent: 1 2 3 6", "Overlapping entries: 2 6",
                       "Duplicate entries: 4 5"}));
    EXPECT_EQ(f.findings[0].severity, "warning");
    // "in part" marks an entry that is cut by the edge of the parent, so that a reader can tell it
    // from one lying wholly outside.
    EXPECT_EQ(f.findings[0].detail,
              "Not inside 10.0.0.0/24, so not counted as used: 9.255.255.0-10.0.0.127 on line 1, "
              "in part; 10.0.1.0/24 on line 2; ::1 on line 3; and 1 more line.");
}

// A bad parent is refused without a line number and a bad entry with one, so the message tells
// which of the two inputs to correct.
TEST(FreeSpace, Refusals) {
    EXPECT_EQ(refusal([] { pl::free_space("10.0.0.0/33", ""); }),
              "An IPv4 prefix length is 0 to 32, not 33.");
    EXPECT_EQ(refusal([] { pl::free_space("10.0.0.0/8", "10.0.0.0/24\n\nnope"); }),
              "Line 3: nope is not an IPv4 or IPv6 address.");
}

TEST(FreeSpace, GivesEveryBlockHoweverMany) {
    // ::/0 less scattered single addresses breaks into over a hundred blocks
    // around each: 20,000 of them leave more than 2,000,000 free blocks.
    std::string used;
    // The counter goes into the upper 64 bits, shifted by 40, so the addresses are 2^104 apart.
    // With 12345 in the lower half, none of them lies on the edge of a large block, and each one
    // breaks the space around it into many pieces.
    for (int i = 0; i < 20000; ++i)
        used += ip::address_text({static_cast<std::uint64_t>(i) << 40, 12345}, 6) + "\n";
    const pl::FreeSpace f = pl::free_space("::/0", used);
    EXPECT_GT(f.free.size(), 2'000'000u);
    // The expected blocks are too many to write down, so the result is checked by its properties:
    // the total is right, the blocks add up to that total, they are in order, and no two share an
    // address.
    EXPECT_EQ(f.free_addresses, two_128 - 20000);
    EXPECT_EQ(pl::block_addresses(f.free), f.free_addresses);
    EXPECT_TRUE(std::is_sorted(f.free.begin(), f.free.end()));
    // The predicate is turned round: adjacent_find looks for the first pair of neighbours where
    // the earlier block does not end before the later one begins. Reaching the end means that
    // there is no such pair.
    EXPECT_TRUE(std::adjacent_find(f.free.begin(), f.free.end(), [](const auto& a, const auto& b) {
                    return !(ip::last_address(a) < ip::network_address(b));
                }) == f.free.end());
}

// name, hosts, cidr of each allocation; then the free blocks.
struct Placed {
    Strings allocations;
    Strings free;
};

Placed placed(const pl::Plan& p) {
    Placed out;
    // The allocations stand in the order of the requests and not of their addresses, so the tables
    // below list them line by line even where a later line got a lower address.
    for (const pl::Allocation& a : p.allocations)
        out.allocations.push_back(a.name + " " + a.hosts.str() + " " + a.block.cidr);
    out.free = texts(p.free);
    return out;
}

// In the first case the sizes are 64, 16, 32, 4 and 128 addresses. Placed from the largest down,
// they start at offsets 0, 128, 192, 224 and 240, and the 12 addresses after 244 stay free as a
// /30 and a /29. The last word of a line is the size and the words before it are the name. A line
// without a name is called after its place among the requests: "20" is the third request, hence
// "Subnet 3".
TEST(Allocate, PacksLargestFirst) {
    struct Case {
        std::string parent;
        std::string requests;
        bool nibble;
        Strings allocations;
        Strings free;
    };
    const Case cases[] = {
        {"10.0.0.0/24",
         "Sales 50\n Office  12\n 20\n# a comment\n\nLink /30\nBig one 100",
         false,
         {"Sales 50 10.0.0.128/26", "Office 12 10.0.0.224/28", "Subnet 3 20 10.0.0.192/27",
          "Link 2 10.0.0.240/30", "Big one 100 10.0.0.0/25"},
         {"10.0.0.244/30", "10.0.0.248/29"}},
        // Ties keep the order of the lines.
        {"10.0.0.77/24",
         "A 10\nB 10\nC 10",
         false,
         {"A 10 10.0.0.0/28", "B 10 10.0.0.16/28", "C 10 10.0.0.32/28"},
         {"10.0.0.48/28", "10.0.0.64/26", "10.0.0.128/25"}},
        {"10.0.0.0/24", "A 126\nB 126", false, {"A 126 10.0.0.0/25", "B 126 10.0.0.128/25"}, {}},
        {"10.0.0.0/30", "2", false, {"Subnet 1 2 10.0.0.0/30"}, {}},
        {"10.0.0.0/24", "", false, {}, {"10.0.0.0/24"}},
        {"2001:db8::/120",
         "A /121\nB /126",
         false,
         {"A 128 2001:db8::/121", "B 4 2001:db8::80/126"},
         {"2001:db8::84/126", "2001:db8::88/125", "2001:db8::90/124", "2001:db8::a0/123",
          "2001:db8::c0/122"}},
        {"::/0", "All /0", false, {"All 340282366920938463463374607431768211456 ::/0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent + " | " + c.requests);
        const Placed p = placed(pl::allocate(c.parent, c.requests, c.nibble));
        EXPECT_EQ(p.allocations, c.allocations);
        EXPECT_EQ(p.free, c.free);
    }
}

// A nibble is 4 bits, one hexadecimal digit of an IPv6 address, so prefix lengths are lowered to a
// multiple of 4. B asks for a /63 and gets a /60, while A already has a /64. B is the larger block
// and therefore comes first, and A starts at the next /60, 2001:db8:0:10::.
TEST(Allocate, NibbleRoundsIpv6PrefixesDown) {
    const pl::Plan p = pl::allocate("2001:db8::/48", "A 100\nB /63", true);
    // Hosts as asked; for "/len", the usable count of the length asked (a /63).
    EXPECT_EQ(placed(p).allocations,
              (Strings{"A 100 2001:db8:0:10::/64", "B 36893488147419103232 2001:db8::/60"}));
    // The free blocks are cut on nibble boundaries too. Next to A's /64 the rest of its /60 comes
    // as single /64s, and the far end of the /48 is a whole /52.
    EXPECT_EQ(ip::cidr_text(p.free.front()), "2001:db8:0:11::/64");
    EXPECT_EQ(ip::cidr_text(p.free.back()), "2001:db8:0:f000::/52");
    // IPv4 keeps its lengths; without the option IPv6 does too.
    EXPECT_EQ(pl::allocate("10.0.0.0/24", "A 100", true).allocations[0].block.cidr, "10.0.0.0/25");
    // The third argument is left out here, so this also pins its default: no rounding.
    EXPECT_EQ(pl::allocate("2001:db8::/48", "A /63").allocations[0].block.cidr, "2001:db8::/63");
}

TEST(Allocate, BlocksAreSizedAsFitSizesThem) {
    // In IPv6 every one of these counts gets a whole /64, which fit would size smaller.
    for (const char* parent : {"10.0.0.0/8", "2001:db8::/64"})
        for (int hosts = 1; hosts <= 1100; ++hosts) {
            const bool v4 = std::string(parent) == "10.0.0.0/8";
            const std::string n = std::to_string(hosts);
            const pl::Plan p = pl::allocate(parent, "x " + n);
            ASSERT_EQ(p.allocations[0].block.cidr, v4 ? sn::fit(parent, n).cidr : "2001:db8::/64")
                << parent << " " << n;
            const Count blocks = p.allocations[0].block.total;
            // IPv4 sets two addresses of each block aside, for the network and for broadcast, so a
            // /30 has a total of 4 and 2 usable. In IPv6 all addresses of the block count as
            // usable.
            EXPECT_EQ(p.allocations[0].block.usable, v4 ? blocks - 2 : blocks);
        }
}

// A host count in IPv6 is sized with two addresses to spare, then widened to a /64 if it came out
// smaller. So 2^64 - 2 hosts still fit a /64, and 2^64 - 1 take a /63, which as the larger block
// is placed before A. In the same way 2^100 hosts don't fit 100 host bits and get 101, a /27. A
// length given as "/len" goes through none of this.
TEST(Allocate, Ipv6HostCountsGetAtLeastASlash64) {
    struct Case {
        std::string parent;
        std::string requests;
        Strings allocations;
        Strings free;
    };
    const Case cases[] = {
        {"2001:db8::/62",
         "A 1\nB 5",
         {"A 1 2001:db8::/64", "B 5 2001:db8:0:1::/64"},
         {"2001:db8:0:2::/63"}},
        // 2^64 - 2 hosts fit a /64 as fit sizes it; one more needs a /63.
        {"2001:db8::/62",
         "A 18446744073709551614\nB 18446744073709551615",
         {"A 18446744073709551614 2001:db8:0:2::/64", "B 18446744073709551615 2001:db8::/63"},
         {"2001:db8:0:3::/64"}},
        {"2001:db8::/48",
         "A 18446744073709551616",
         {"A 18446744073709551616 2001:db8::/63"},
         {"2001:db8:0:2::/63", "2001:db8:0:4::/62", "2001:db8:0:8::/61", "2001:db8:0:10::/60",
          "2001:db8:0:20::/59", "2001:db8:0:40::/58", "2001:db8:0:80::/57", "2001:db8:0:100::/56",
          "2001:db8:0:200::/55", "2001:db8:0:400::/54", "2001:db8:0:800::/53",
          "2001:db8:0:1000::/52", "2001:db8:0:2000::/51", "2001:db8:0:4000::/50",
          "2001:db8:0:8000::/49"}},
        {"2000::/26",
         "A 1267650600228229401496703205376",  // 2^100: 101 host bits
         {"A 1267650600228229401496703205376 2000::/27"},
         {"2000:20::/27"}},
        // "/len" keeps its length: a /127 link, a /128 loopback, a /56 site.
        {"2001:db8::/126",
         "Link /127\nLoopback /128",
         {"Link 2 2001:db8::/127", "Loopback 1 2001:db8::2/128"},
         {"2001:db8::3/128"}},
        {"2001:db8::/55",
         "Site /56",
         {"Site 4722366482869645213696 2001:db8::/56"},
         {"2001:db8:0:100::/56"}},
        // IPv4 plans are sized as fit sizes them.
        {"10.0.0.0/26",
         "A 1\nB 2",
         {"A 1 10.0.0.0/30", "B 2 10.0.0.4/30"},
         {"10.0.0.8/29", "10.0.0.16/28", "10.0.0.32/27"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent + " | " + c.requests);
        const Placed p = placed(pl::allocate(c.parent, c.requests));
        EXPECT_EQ(p.allocations, c.allocations);
        EXPECT_EQ(p.free, c.free);
    }
}

// Refusals about one request name its line, those about the sum of the requests do not. The sum is
// taken over block sizes and not over hosts: 40000 and 20000 hosts need 65,536 + 32,768 = 98,304
// addresses.
TEST(Allocate, Refusals) {
    struct Case {
        std::string parent;
        std::string requests;
        bool nibble;
        std::string message;
    };
    // Rounding is mentioned only when it decides. Two /57s fill a /56 exactly but become two /56s
    // when rounded, so that message speaks of rounding. Three /57s are too many already, so theirs
    // gives the plain sum, 3 * 2^71.
    const Case cases[] = {
        {"10.0.0.0/24", "A 0", false, "Line 1: How many hosts?"},
        {"10.0.0.0/24", "\n# c\nA -3", false, "Line 3: How many hosts?"},
        {"10.0.0.0/24", "A 10\n# c\nBig 1000", false,
         "Line 3: Big needs a /22, larger than 10.0.0.0/24."},
        {"10.0.0.0/24", "A /23", false, "Line 1: A needs a /23, larger than 10.0.0.0/24."},
        // A host count needs a whole /64 in IPv6.
        {"2001:db8::/120", "A 100", false, "Line 1: A needs a /64, larger than 2001:db8::/120."},
        {"::/0", "A 340282366920938463463374607431768211455", false,
         "Line 1: ::/0 is not large enough for "
         "340,282,366,920,938,463,463,374,607,431,768,211,455 hosts."},
        // After rounding, only where the rounding is what makes it too large.
        {"2001:db8::/62", "A /63", true,
         "Line 1: A needs a /60 after rounding to nibble boundaries, larger than 2001:db8::/62."},
        {"2001:db8::/62", "A /61", true, "Line 1: A needs a /61, larger than 2001:db8::/62."},
        {"2001:db8::/62", "A 18446744073709551615", true,
         "Line 1: A needs a /60 after rounding to nibble boundaries, larger than 2001:db8::/62."},
        {"2001:db8::/56", "A /57\nB /57", true,
         "These requests need 9,444,732,965,739,290,427,392 addresses after rounding to nibble "
         "boundaries; 2001:db8::/56 holds 4,722,366,482,869,645,213,696."},
        {"2001:db8::/56", "A /57\nB /57\nC /57", true,
         "These requests need 7,083,549,724,304,467,820,544 addresses; 2001:db8::/56 holds "
         "4,722,366,482,869,645,213,696."},
        {"10.0.0.0/24", "A 100\nB 100\nC 100", false,
         "These requests need 384 addresses; 10.0.0.0/24 holds 256."},
        {"10.0.0.0/16", "A 40000\nB 20000", false,
         "These requests need 98,304 addresses; 10.0.0.0/16 holds 65,536."},
        {"10.0.0.0/24", "A /33", false, "Line 1: An IPv4 prefix length is 0 to 32, not 33."},
        {"10.0.0.0/24", "A /x", false,
         "Line 1: The prefix length must be a whole number from 0 to 32, not x (in x)."},
        {"10.0.0.0/24", "A lot", false,
         "Line 1: The host count must be written with the digits 0 to 9, not l (in lot)."},
        {"0.0.0.0/0", "A 5000000000", false,
         "Line 1: 0.0.0.0/0 is not large enough for 5,000,000,000 hosts."},
        {"10.0.0.0/24", "Caf\xe9 2", false,
         "Line 1: The name is not UTF-8 text (in Caf\xef\xbf\xbd)."},
        {"10.0.0.0/33", "A 2", false, "An IPv4 prefix length is 0 to 32, not 33."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::allocate(c.parent, c.requests, c.nibble); }), c.message)
            << c.requests;
}

// With `nibble`, the free blocks of an IPv6 plan hold what the plain blocks
// would, in the fewest nibble-aligned blocks: no block's enclosing block of
// 4 bits more is free in full.
void expect_nibble_free(const std::string& parent, const std::string& requests) {
    // The helper counts with 128 address bits and version 6 throughout, so the parent must be an
    // IPv6 network. The requests must fit it after rounding, since a refusal would end the test.
    SCOPED_TRACE(parent + " | " + requests);
    const pl::Plan p = pl::allocate(parent, requests, true);
    std::string used;
    for (const pl::Allocation& a : p.allocations)
        used += a.block.cidr + "\n";
    // The allocated blocks are given back as a list of used entries, so free_space works out the
    // same free addresses by its own way, in plain blocks.
    const pl::FreeSpace plain = pl::free_space(parent, used);
    std::string free;
    for (const ip::Network& net : p.free) {
        EXPECT_EQ(net.prefix % 4, 0) << ip::cidr_text(net);
        free += ip::cidr_text(net) + "\n";
    }
    // summarise joins the nibble blocks into the fewest plain ones, so equal results mean equal
    // sets of addresses. Joining would hide a block given twice or inside another, and for that
    // the sum in the next expectation is compared as well.
    EXPECT_EQ(pl::summarise(free).networks, plain.free);
    EXPECT_EQ(pl::block_addresses(p.free), plain.free_addresses);
    for (const ip::Network& net : p.free) {
        // Among multiples of 4, only /0 is below 4, and it has no enclosing block to look at.
        if (net.prefix < 4) continue;
        // The block 4 bits shorter holds 16 blocks of this size. If the free blocks inside it
        // added up to its full size, one block could stand for them and the list would not be the
        // shortest. An enclosing block that reaches beyond the parent can't be full, because
        // nothing outside the parent is free.
        const ip::Network outer = ip::masked({net.address, 6, net.prefix - 4});
        Count inside = 0;
        for (const ip::Network& other : p.free)
            if (ip::network_address(outer) <= other.address &&
                other.address <= ip::last_address(outer))
                inside += Count(1) << (128 - other.prefix);
        EXPECT_LT(inside, Count(1) << (128 - outer.prefix)) << ip::cidr_text(net);
    }
}

TEST(Allocate, NibbleFreeSpaceIsTheFewestNibbleBlocks) {
    // The rest of a /56 after a /60 is fifteen /60s; a /47 is two /48s.
    Strings sixties;
    // The request for a /62 is rounded to 2001:db8::/60, which is digit 0. The digits 1 to f that
    // remain give 2001:db8:0:10::/60 up to 2001:db8:0:f0::/60.
    for (int k = 1; k < 16; ++k)
        sixties.push_back("2001:db8:0:" + std::string(1, "0123456789abcdef"[k]) + "0::/60");
    EXPECT_EQ(texts(pl::allocate("2001:db8::/56", "A /62", true).free), sixties);
    EXPECT_EQ(texts(pl::allocate("2001:db8::/47", "", true).free),
              (Strings{"2001:db8::/48", "2001:db8:1::/48"}));
    EXPECT_EQ(texts(pl::allocate("2001:db8::/47", "").free), (Strings{"2001:db8::/47"}));
    // An IPv4 plan is left as it is even with the option on: 23 is no multiple of 4, and the /23
    // stays whole.
    EXPECT_EQ(texts(pl::allocate("10.0.0.0/23", "", true).free), (Strings{"10.0.0.0/23"}));
    expect_nibble_free("::/0", "");
    expect_nibble_free("::/1", "A /127\nB 5\nC /5");
    expect_nibble_free("2001:db8::/37", "A /127\nB /128\nC 5\nD /50\nE /41");
    std::mt19937 random(11);
    for (int round = 0; round < 100; ++round) {
        // Parents are /30 to /59 and there are at most 5 requests. A length is at least 8 more
        // than the parent's and still at least 5 more after rounding, and a host count gets a /64,
        // which is also at least 5 more. Each request thus takes at most 1/32 of the parent, so
        // the random plans fit and none is refused.
        const int parent = 30 + static_cast<int>(random() % 30);
        std::string requests;
        for (int n = static_cast<int>(random() % 6); n-- > 0;) {
            if (random() % 3 == 0)
                requests.append(std::to_string(1 + random() % 1000));
            else
                requests.append("/").append(std::to_string(parent + 8 + random() % (121 - parent)));
            requests.append("\n");
        }
        expect_nibble_free("2001:db8::/" + std::to_string(parent), requests);
    }
}

TEST(Allocate, Findings) {
    struct Case {
        std::string parent;
        std::string requests;
        bool nibble;
        Strings findings;  // title: lines
        Strings details;
    };
    const Case cases[] = {
        {"2001:db8::/40",
         "A /55\nB /56\n# c\nC /63\nD 5\n\nE /127",
         true,
         {"Rounded to nibble boundaries: 1 4 7"},
         {"Rounded to nibble boundaries: line 1: /55 to /52; line 4: /63 to /60; line 7: /127 to "
          "/124."}},
        {"2001:db8::/32",
         "A /41\nB /42\nC /43\nD 18446744073709551616",
         true,
         {"Rounded to nibble boundaries: 1 2 3 4"},
         {"Rounded to nibble boundaries: line 1: /41 to /40; line 2: /42 to /40; line 3: /43 to "
          "/40; and 1 more line."}},
        {"2001:db8::/40",
         "A /55\nA /56",
         false,
         {"Duplicate names: 1 2"},
         {"Used more than once: \"A\" on lines 1 and 2."}},
        {"10.0.0.0/16",
         "A /25\nA 3",
         true,
         {"Duplicate names: 1 2"},
         {"Used more than once: \"A\" on lines 1 and 2."}},
        // Byte for byte after trimming, and every line of a name, however many.
        {"10.0.0.0/16",
         "Cameras 10\n Phones\t5\nCameras /28\nPhones 3\nCameras 2\ncameras 1\nCameras  1\n"
         "Big one 1\nBig  one 1\nTo do 1\nTo do 1",
         false,
         {"Duplicate names: 1 2 3 4 5 7 10 11"},
         {"Used more than once: \"Cameras\" on lines 1, 3, 5 and others; \"Phones\" on lines 2 "
          "and 4; \"To do\" on lines 10 and 11; and 1 more line."}},
        // "Subnet N" names itself by its place among the requests, never twice;
        // typed, it repeats the one of that place.
        {"10.0.0.0/16", "5\n# c\n5\n5", false, {}, {}},
        {"10.0.0.0/16",
         "5\n# c\n5\nSubnet 2 5",
         false,
         {"Duplicate names: 3 4"},
         {"Used more than once: \"Subnet 2\" on lines 3 and 4."}},
        {"10.0.0.0/16", "A 5\nB 5", true, {}, {}},
        // Both, in their order.
        {"2001:db8::/40",
         "Lab /57\nLab /56",
         true,
         {"Rounded to nibble boundaries: 1", "Duplicate names: 1 2"},
         {"Rounded to nibble boundaries: line 1: /57 to /56.",
          "Used more than once: \"Lab\" on lines 1 and 2."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent + " | " + c.requests);
        const pl::Plan p = pl::allocate(c.parent, c.requests, c.nibble);
        EXPECT_EQ(finding_lines(p.findings), c.findings);
        Strings details;
        for (const pl::Finding& f : p.findings) {
            details.push_back(f.detail);
            EXPECT_EQ(f.severity, "notice");
        }
        EXPECT_EQ(details, c.details);
    }
    // The Hosts column keeps what each line asked.
    EXPECT_EQ(
        placed(pl::allocate("2001:db8::/40", "A /55\nB 18446744073709551616\nC /127", true))
            .allocations,
        (Strings{"A 9444732965739290427392 2001:db8::/52",
                 "B 18446744073709551616 2001:db8:0:1000::/60", "C 2 2001:db8:0:1010::/124"}));
}

TEST(Allocate, PlanJsonCarriesTheFindingsAfterTheFreeBlocks) {
    // A /62 rounded to a /60 gives the first finding and the name A on both lines gives the
    // second, so the document has two findings of different kinds.
    const pl::Plan p = pl::allocate("2001:db8::/56", "A /62\nA 5", true);
    tarnkit::report::Out out;
    tarnkit::report::write_plan_json(pl::read_parent("2001:db8::/56"), p, out);
    const nlohmann::ordered_json doc = tarnkit::json::read(out.text);
    // The ordered type of the JSON library keeps the keys as they stand in the text, which is what
    // lets the test check their order.
    Strings keys;
    for (const auto& [key, value] : doc.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (Strings{"parent", "allocations", "free", "findings"}));
    ASSERT_EQ(doc["findings"].size(), 2u);
    EXPECT_EQ(
        doc["findings"][0],
        (nlohmann::ordered_json{{"severity", "notice"},
                                {"title", "Rounded to nibble boundaries"},
                                {"detail", "Rounded to nibble boundaries: line 1: /62 to /60."},
                                {"lines", {1}}}));
    EXPECT_EQ(doc["findings"][1]["lines"], nlohmann::ordered_json({1, 2}));
    // Reading the text and writing it again must give the same bytes. The plan's own writer is
    // thereby held to the spacing and line breaks of the general one.
    EXPECT_EQ(out.text, tarnkit::json::write(doc));  // in the layout of every document
    tarnkit::report::Out plain;
    tarnkit::report::write_plan_json(pl::read_parent("10.0.0.0/24"),
                                     pl::allocate("10.0.0.0/24", "A 5"), plain);
    // A plan without findings still has the key, with an empty array, so a reader of the document
    // need not test whether it is there.
    EXPECT_EQ(tarnkit::json::read(plain.text)["findings"], nlohmann::ordered_json::array());
}

TEST(Allocate, AtMost100000Requests) {
    std::string requests;
    // The loop includes its upper bound, so the list has 100,001 requests, one more than allowed.
    // The parent is the whole IPv6 space, so the number of requests is the reason for the refusal
    // and not their size.
    for (int i = 0; i <= 100'000; ++i)
        requests += "1\n";
    EXPECT_EQ(refusal([&] { pl::allocate("::/0", requests); }),
              "At most 100,000 requests are planned at once; this list has more.");
}

// ---- Random lists against an address-by-address model

// The universe of the model: 10.0.0.0/24 and 2001:db8::/120, 256 addresses each.
constexpr std::uint64_t V4_BASE = 0x0a000000;
// The low byte of both bases is zero, so adding an offset of 0 to 255 to the lower 64 bits never
// carries into the upper ones. The whole model can work with small int offsets for that reason.
const ip::U128 V6_BASE = ip::parse_address("2001:db8::").value;
using Addresses = std::bitset<256>;

struct Model {
    std::string list;
    // One bit for each offset from the base of the family. Setting a bit twice changes nothing, so
    // overlapping entries form a union by themselves.
    Addresses used[2];  // IPv4, IPv6
    // One entry of the list. The offsets first and last are both part of it and are those after
    // clearing host bits, and number is the line in the text, with comments and blank lines
    // counted.
    struct Line {
        int number;
        int version;
        int first;
        int last;
        bool host_bits;
    };
    std::vector<Line> lines;
};

std::string text_at(int version, int offset) {
    return version == 4
               ? ip::address_text({0, V4_BASE + static_cast<unsigned>(offset)}, 4)
               : ip::address_text({V6_BASE.hi, V6_BASE.lo + static_cast<unsigned>(offset)}, 6);
}

Model random_model(std::mt19937& random, int entries) {
    Model m;
    int line = 0;
    for (int i = 0; i < entries; ++i) {
        // About one entry in eight has a comment or an empty line before it. That line raises the
        // counter as well, so the recorded numbers stay those of the text.
        if (random() % 8 == 0) {
            m.list += random() % 2 ? "# a comment\n" : "\n";
            ++line;
        }
        ++line;
        const int version = random() % 3 == 0 ? 6 : 4;
        const int kind = static_cast<int>(random() % 3);
        int first = static_cast<int>(random() % 256), last = first;
        bool host_bits = false;
        if (kind == 0) {  // a network of 1 to 128 addresses, host bits sometimes kept
            const int bits = static_cast<int>(random() % 8);
            const int aligned = first & ~((1 << bits) - 1);
            host_bits = first != aligned && random() % 2 == 0;
            m.list += text_at(version, host_bits ? first : aligned) + "/" +
                      std::to_string(ip::width(version) - bits);
            // Done after the text is written, because the text may need the unaligned address.
            // From here on the entry stands for the whole network.
            first = aligned;
            last = aligned + (1 << bits) - 1;
        } else if (kind == 1) {
            m.list += text_at(version, first);
        } else {
            // The remainder is at most 255 - first, so the range runs forwards and stays inside
            // the 256 addresses.
            last = first + static_cast<int>(random() % (256 - first));
            // A plain hyphen and an en dash, each with and without spaces around it, all of which
            // a list takes as the sign of a range.
            const char* dashes[] = {"-", " - ", "\u2013", " \u2013 "};
            m.list += text_at(version, first) + dashes[random() % 4] + text_at(version, last);
        }
        m.list += random() % 4 == 0 ? " # note\r\n" : "\n";
        for (int a = first; a <= last; ++a)
            m.used[version == 4 ? 0 : 1].set(static_cast<std::size_t>(a));
        m.lines.push_back({line, version, first, last, host_bits});
    }
    return m;
}

// A network as offsets from the base of its family, first and last both included, so that it can
// be compared with the model by plain int arithmetic.
struct Block {
    int version;
    int first;
    int last;
    int prefix;
};

// A block of the universe; fails the test for one outside it.
Block block_of(const std::string& cidr) {
    const ip::Network net = ip::parse_network(cidr);
    const ip::U128 base = net.version == 4 ? ip::U128{0, V4_BASE} : V6_BASE;
    const ip::U128 first = ip::network_address(net), last = ip::last_address(net);
    // The upper 64 bits must be those of the base and the lower ones within 256 of it. Only then
    // are the subtractions below small numbers from 0 to 255 that fit an int.
    EXPECT_EQ(first.hi, base.hi) << cidr;
    EXPECT_TRUE(base.lo <= first.lo && last.lo < base.lo + 256) << cidr;
    return {net.version, static_cast<int>(first.lo - base.lo), static_cast<int>(last.lo - base.lo),
            net.prefix};
}

// Blocks that are ascending (IPv4 first), disjoint and never two halves of
// one larger block; returns the addresses they hold.
void check_blocks(const std::vector<ip::Network>& networks, Addresses out[2]) {
    // Bits are only added to out, so the caller passes a fresh pair of sets. The result comes back
    // through a parameter because the fatal assertions below may only stand in a function that
    // returns void.
    const Strings cidrs = texts(networks);
    std::vector<Block> blocks;
    for (const std::string& cidr : cidrs)
        blocks.push_back(block_of(cidr));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        for (int a = b.first; a <= b.last; ++a)
            out[b.version == 4 ? 0 : 1].set(static_cast<std::size_t>(a));
        if (i == 0) continue;
        const Block& before = blocks[i - 1];
        // Comparing neighbours is enough: if each block ends before the next one starts, all of
        // them are in order and no two share an address.
        ASSERT_TRUE(before.version < b.version ||
                    (before.version == b.version && before.last < b.first))
            << cidrs[i - 1] << " then " << cidrs[i];
        const int size = b.last - b.first + 1;
        // Two blocks of one size that touch form a larger block only if the left one starts on a
        // multiple of double the size. Offsets 0-3 and 4-7 do (0 / 4 is even), 4-7 and 8-11 do not
        // (4 / 4 is odd). In an ordered list two such halves are neighbours, so no other pair
        // needs a look.
        const bool siblings = before.version == b.version && before.prefix == b.prefix &&
                              before.last + 1 == b.first && (before.first / size) % 2 == 0;
        ASSERT_FALSE(siblings) << cidrs[i - 1] << " and " << cidrs[i] << " make one block";
    }
}

std::vector<int> lines_where(const Model& m, const std::function<bool(std::size_t)>& test) {
    std::vector<int> out;
    // The entries were stored in the order of the text, so the numbers come out ascending, as the
    // findings list them.
    for (std::size_t i = 0; i < m.lines.size(); ++i)
        if (test(i)) out.push_back(m.lines[i].number);
    return out;
}

// The lines of each list finding, pair by pair.
std::map<std::string, std::vector<int>> model_findings(const Model& m) {
    const auto& l = m.lines;
    // Compares an entry with each other entry of its own family and stops at the first match. The
    // work grows with the square of the list, which is fine for the dozen entries of a model and
    // keeps it free of the sorting it is meant to check.
    const auto any_other =
        [&](std::size_t i,
            const std::function<bool(const Model::Line&, const Model::Line&)>& test) {
            for (std::size_t j = 0; j < l.size(); ++j)
                if (j != i && l[i].version == l[j].version && test(l[i], l[j])) return true;
            return false;
        };
    std::map<std::string, std::vector<int>> out;
    out["Duplicate entries"] = lines_where(m, [&](std::size_t i) {
        return any_other(i,
                         [](auto& a, auto& b) { return a.first == b.first && a.last == b.last; });
    });
    out["Inside another entry"] = lines_where(m, [&](std::size_t i) {
        return any_other(i, [](auto& a, auto& b) {
            // Strictly inside: the other entry must be larger. Two equal entries are duplicates
            // and not inside each other, but both are inside a third one that holds them.
            return b.first <= a.first && a.last <= b.last &&
                   (b.first != a.first || b.last != a.last);
        });
    });
    out["Overlapping entries"] = lines_where(m, [&](std::size_t i) {
        return any_other(i, [](auto& a, auto& b) {
            const bool share = a.first <= b.last && b.first <= a.last;
            const bool nested = (a.first <= b.first && b.last <= a.last) ||
                                (b.first <= a.first && a.last <= b.last);
            // Entries 0-10 and 5-30 share 5 to 10 and neither holds the other, so they overlap. If
            // one holds the other, or they are equal, it is a matter for the two rules above.
            return share && !nested;
        });
    });
    out["Host bits set"] = lines_where(m, [&](std::size_t i) { return l[i].host_bits; });
    // A title without lines is taken out, since a finding appears only if it has lines. The loop
    // goes on from the iterator that erase returns, because the erased one can no longer be
    // advanced.
    for (auto it = out.begin(); it != out.end();)
        it = it->second.empty() ? out.erase(it) : std::next(it);
    return out;
}

// Keyed by title for the comparison with the model, so the order of the findings is lost here. The
// tables above check it.
std::map<std::string, std::vector<int>> findings_map(const std::vector<pl::Finding>& findings) {
    std::map<std::string, std::vector<int>> out;
    for (const pl::Finding& f : findings)
        out[f.title] = f.lines;
    return out;
}

TEST(RandomLists, SummaryHoldsExactlyTheListedAddresses) {
    std::mt19937 random(2024);
    for (int round = 0; round < 300; ++round) {
        const Model m = random_model(random, 1 + static_cast<int>(random() % 12));
        SCOPED_TRACE(m.list);
        const pl::Summary s = pl::summarise(m.list);
        // The sets start out empty, one for each family in the order of Model::used, and
        // check_blocks fills them while it checks the shape of the list.
        Addresses held[2];
        check_blocks(s.networks, held);
        EXPECT_EQ(held[0], m.used[0]);
        EXPECT_EQ(held[1], m.used[1]);
        EXPECT_EQ(s.v4_addresses, m.used[0].count());
        EXPECT_EQ(s.v6_addresses, m.used[1].count());
        // The expected findings come from comparing pairs of offsets, so the line numbers are
        // checked against a second and much simpler reckoning.
        EXPECT_EQ(findings_map(s.findings), model_findings(m));
    }
}

TEST(RandomLists, FreeSpaceIsTheRestOfTheParent) {
    std::mt19937 random(77);
    for (int round = 0; round < 300; ++round) {
        const Model m = random_model(random, 1 + static_cast<int>(random() % 10));
        const int from = 64, to = 127;  // 10.0.0.64/26, inside the model's IPv4 universe
        SCOPED_TRACE(m.list);
        const pl::FreeSpace f = pl::free_space("10.0.0.64/26", m.list);
        Addresses held[2];
        check_blocks(f.free, held);
        Addresses expected;
        // Free is what the model does not mark as used, within offsets 64 to 127. Offsets outside
        // the parent stay unset, so a free block beyond its edges would fail the comparison.
        for (int a = from; a <= to; ++a)
            expected.set(static_cast<std::size_t>(a), !m.used[0][static_cast<std::size_t>(a)]);
        EXPECT_EQ(held[0], expected);
        EXPECT_TRUE(held[1].none());
        EXPECT_EQ(f.free_addresses, expected.count());
        // The findings about the list are the same as without a parent, since they compare whole
        // entries. Only the one about the parent is added: for IPv6 lines, and for IPv4 entries
        // that reach beyond it on either side, even if a part is inside.
        auto wanted = model_findings(m);
        const std::vector<int> outside = lines_where(m, [&](std::size_t i) {
            const Model::Line& line = m.lines[i];
            return line.version == 6 || line.first < from || line.last > to;
        });
        if (!outside.empty()) wanted["Outside the parent"] = outside;
        EXPECT_EQ(findings_map(f.findings), wanted);
    }
}

TEST(RandomLists, PlansPackWithoutGaps) {
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::string requests;
        std::vector<int> sizes;
        const int n = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < n; ++i) {
            if (random() % 2) {
                // Lengths of /26 to /32, so blocks of 64 down to 1 address. A length is taken as
                // it is, with no two addresses set aside.
                const int prefix = 26 + static_cast<int>(random() % 7);
                requests.append("r").append(std::to_string(i)).append(" /");
                requests.append(std::to_string(prefix)).append("\n");
                sizes.push_back(1 << (32 - prefix));
            } else {
                const int hosts = 1 + static_cast<int>(random() % 40);
                requests.append("r").append(std::to_string(i)).append(" ");
                requests.append(std::to_string(hosts)).append("\n");
                // The IPv4 size of a host count, worked out by hand: the smallest power of two,
                // from 4 up, that leaves room for the hosts after two addresses are set aside. For
                // 7 hosts 8 is too small, as 8 - 2 = 6, so the size is 16.
                int size = 4;
                while (size - 2 < hosts)
                    size *= 2;
                sizes.push_back(size);
            }
        }
        SCOPED_TRACE(requests);
        int total = 0;
        for (int size : sizes)
            total += size;
        // Eight requests of up to 64 addresses can come to 512, more than the parent holds. Such a
        // round checks the refusal instead and is no loss. The total has at most three digits, so
        // no thousands separator is needed in the message.
        if (total > 256) {
            EXPECT_EQ(refusal([&] { pl::allocate("10.0.0.0/24", requests); }),
                      "These requests need " + std::to_string(total) +
                          " addresses; 10.0.0.0/24 holds 256.");
            continue;
        }
        const pl::Plan p = pl::allocate("10.0.0.0/24", requests);
        ASSERT_EQ(p.allocations.size(), sizes.size());
        // The sizes are powers of two and are placed in falling order, so each block starts on a
        // multiple of its size without skipping an address. This is why the plan can be expected
        // to have no gaps at all.
        Addresses taken;
        std::vector<Block> blocks;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Block b = block_of(p.allocations[i].block.cidr);
            EXPECT_EQ(p.allocations[i].name, std::string("r").append(std::to_string(i)));
            EXPECT_EQ(b.last - b.first + 1, sizes[i]);
            for (int a = b.first; a <= b.last; ++a) {
                EXPECT_FALSE(taken[static_cast<std::size_t>(a)]) << "two blocks share " << a;
                taken.set(static_cast<std::size_t>(a));
            }
            blocks.push_back(b);
        }
        // Packed from the start: the allocations fill the first `total` addresses, largest first.
        for (int a = 0; a < 256; ++a)
            EXPECT_EQ(taken[static_cast<std::size_t>(a)], a < total) << a;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            for (std::size_t j = 0; j < blocks.size(); ++j)
                if (sizes[i] > sizes[j] || (sizes[i] == sizes[j] && i < j)) {
                    EXPECT_LT(blocks[i].first, blocks[j].first);
                }
        Addresses free[2];
        check_blocks(p.free, free);
        // The free blocks must be the exact complement of the allocations over the 256 addresses,
        // which also rules out a block that is both free and taken.
        EXPECT_EQ(free[0], ~taken);
    }
}

}  // namespace

namespace {

// A range list as "line first last: blocks…" a range.
Strings range_lines(std::string_view list) {
    Strings out;
    for (const pl::AddressRange& r : pl::read_ranges(list)) {
        std::string s = std::to_string(r.line) + " " +
                        ip::address_text(r.first.value, r.first.version) + " " +
                        ip::address_text(r.last.value, r.last.version) + ":";
        for (const std::string& block : texts(pl::range_blocks(r)))
            s += " " + block;
        out.push_back(s);
    }
    return out;
}

TEST(RangeList, OneRangeALineInEveryForm) {
    // The en dash is written as its three UTF-8 bytes, and the literal is broken off after it. A
    // hex escape runs on over any hex digits that follow, so the 1 of the next address would
    // otherwise become part of it.
    const std::string list =
        "10.0.0.0-10.0.0.3\r\n"
        "# a comment line\n"
        "\n"
        "10.0.0.5 - 10.0.0.6   # and a comment after\n"
        "10.0.0.8\xe2\x80\x93"
        "10.0.0.8\n"
        "  192.168.0.0 192.168.1.255\n"
        "2001:db8::\t2001:db8::1\n"
        "::-::1";
    // Unlike in a summary, the ranges are not sorted or joined: each stays by itself in the order
    // of the lines, IPv6 after IPv4 only because the list has it so.
    EXPECT_EQ(
        range_lines(list),
        (Strings{"1 10.0.0.0 10.0.0.3: 10.0.0.0/30", "4 10.0.0.5 10.0.0.6: 10.0.0.5/32 10.0.0.6/32",
                 "5 10.0.0.8 10.0.0.8: 10.0.0.8/32", "6 192.168.0.0 192.168.1.255: 192.168.0.0/23",
                 "7 2001:db8:: 2001:db8::1: 2001:db8::/127", "8 :: ::1: ::/127"}));
    EXPECT_TRUE(pl::read_ranges("").empty());
    EXPECT_TRUE(pl::read_ranges("# nothing\n\n").empty());
}

TEST(RangeList, RefusalsNameTheLine) {
    struct Case {
        std::string list;
        std::string message;
    };
    const Case cases[] = {
        {"10.0.0.1-10.0.0.2\n10.0.0.9",
         "Line 2: A range is two addresses, first and last: "
         "10.0.0.1-10.0.0.9 or 10.0.0.1 10.0.0.9 (in 10.0.0.9)."},
        {"10.0.0.1-",
         "Line 1: A range is two addresses, first and last: 10.0.0.1-10.0.0.9 or "
         "10.0.0.1 10.0.0.9 (in 10.0.0.1-)."},
        {"10.0.0.9-10.0.0.1", "Line 1: The range runs backwards: 10.0.0.9 comes after 10.0.0.1."},
        {"10.0.0.1 ::1",
         "Line 1: Both ends of a range must be of one family: 10.0.0.1 is IPv4, ::1 "
         "is IPv6."},
        {"10.0.0.1 10.0.0.2 10.0.0.3",
         "Line 1: An address cannot contain white space (in "
         "10.0.0.2 10.0.0.3)."},
        {"10.0.0.0/24-10.0.1.0",
         "Line 1: Give a single address here, without a \"/\" part (in "
         "10.0.0.0/24)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal([&] { pl::read_ranges(c.list); }), c.message) << c.list;
}

TEST(Findings, KindsCarryTheirTableWords) {
    const pl::Summary s = pl::summarise(
        "10.0.0.0/24\n10.0.0.0/24\n10.0.0.5/24\n10.0.0.0/25\n10.1.0.0-10.1.0.5\n10.1.0.3-10.1.0.9");
    ASSERT_EQ(s.findings.size(), 4u);
    const pl::FindingKind kinds[] = {pl::FindingKind::overlapping, pl::FindingKind::duplicate,
                                     pl::FindingKind::host_bits, pl::FindingKind::inside};
    // The title and severity of a finding must be those of the table for its kind, so the words
    // have one source. Indexing up to 3 relies on the assertion of the size above.
    for (std::size_t i = 0; i < 4; ++i) {
        const pl::Finding& f = s.findings[i];
        EXPECT_EQ(f.kind, kinds[i]);
        EXPECT_EQ(f.title, pl::finding_about(f.kind).title);
        EXPECT_EQ(f.severity, pl::finding_about(f.kind).severity);
    }
    // Asked of the table directly, since a summary has no parent and can't raise this kind.
    EXPECT_EQ(pl::finding_about(pl::FindingKind::outside_parent).title, "Outside the parent");
    EXPECT_EQ(pl::finding_about(pl::FindingKind::host_bits).fix,
              "Write each network with its network address.");
}

TEST(Findings, KeepEveryLineAndNameTheFirstCases) {
    // One large block first, then 200,000 lines inside it, in reverse order.
    std::string list = "10.0.0.0/8\n";
    constexpr int inside = 200'000;
    for (int i = inside; i-- > 0;)
        list += ip::address_text({0, 0x0a000000u + static_cast<std::uint32_t>(i)}, 4) + "\n";
    const pl::Summary s = pl::summarise(list);
    ASSERT_EQ(s.findings.size(), 1u);
    const pl::Finding& f = s.findings[0];
    EXPECT_EQ(f.kind, pl::FindingKind::inside);
    // The lines are kept in full, here 2 to 200,001 in ascending order, while the detail names
    // three and counts the other 199,997.
    ASSERT_EQ(f.lines.size(), static_cast<std::size_t>(inside));
    EXPECT_EQ(f.lines.front(), 2);
    EXPECT_EQ(f.lines.back(), inside + 1);
    EXPECT_EQ(f.detail,
              "Already held by a larger entry: 10.3.13.63 on line 2, inside 10.0.0.0/8 on line 1; "
              "10.3.13.62 on line 3, inside 10.0.0.0/8 on line 1; 10.3.13.61 on line 4, inside "
              "10.0.0.0/8 on line 1; and 199,997 more lines.");
}

}  // namespace

#if defined(__linux__)
namespace {

// Runs `job` with this thread allowed one processor only, so that the kit
// reads lists on one thread.
template <class Job>
auto on_one_processor(Job&& job) {
    // The mask of the calling thread (pid 0) is saved first, so that it can be put back as it was
    // and later tests run with all the processors they had.
    cpu_set_t all, one;
    EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    // The one processor is picked from those already allowed, since processor 0 may not be among
    // them, for instance in a container.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // The result is held until the mask is restored. The job must therefore return a value and
    // must return normally, which is why a test that expects a refusal catches it inside the job.
    auto result = job();
    EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    return result;
}

void expect_same(const pl::Summary& a, const pl::Summary& b) {
    EXPECT_EQ(a.networks, b.networks);
    EXPECT_EQ(a.v4_addresses, b.v4_addresses);
    EXPECT_EQ(a.v6_addresses, b.v6_addresses);
    // The sizes must agree before the loop reads both lists at the same index.
    ASSERT_EQ(a.findings.size(), b.findings.size());
    for (std::size_t i = 0; i < a.findings.size(); ++i) {
        EXPECT_EQ(a.findings[i].kind, b.findings[i].kind);
        EXPECT_EQ(a.findings[i].detail, b.findings[i].detail);
        EXPECT_EQ(a.findings[i].lines, b.findings[i].lines);
    }
}

// A list of several mebibytes, long enough to be read in parts, with every
// kind of finding spread through it, comments, blank lines and CR LF.
std::string long_list() {
    std::mt19937_64 random(23);
    std::string list;
    // Lines are added until the text has reached 6 MiB. The generator has a fixed seed, so both
    // tests that call this work on the same list.
    while (list.size() < (std::size_t{6} << 20)) {
        const std::uint32_t a = 0x0a000000u | static_cast<std::uint32_t>(random() & 0xffffff);
        switch (random() % 8) {
            case 0:
                // A range of 301 addresses with a random start, which will often cross the edge of
                // a block and so overlap other entries in part.
                list += ip::address_text({0, a}, 4) + "-" + ip::address_text({0, a + 300}, 4);
                break;
            case 1:
                list += ip::address_text({0, a}, 4) + "/20 # host bits";
                break;
            case 2:
                // The group is a decimal number below 5000, whose digits also read as a
                // hexadecimal group of up to four digits. The lengths run from /48 to /127.
                list += "2001:db8:" + std::to_string(random() % 5000) + "::/" +
                        std::to_string(48 + random() % 80);
                break;
            case 3:
                // A line of white space only: it holds no entry but still counts as a line.
                list += "   ";
                break;
            default:
                list += ip::cidr_text({{0, a}, 4, 24 + static_cast<int>(random() % 9)});
        }
        list += random() % 3 == 0 ? "\r\n" : "\n";
    }
    return list;
}

TEST(ListReading, InPartsGivesWhatOneThreadGives) {
    const std::string list = long_list();
    // The first call runs with the processors the test was given, the second with one. The results
    // must not depend on how the work was shared out.
    const pl::Summary together = pl::summarise(list);
    const pl::Summary alone = on_one_processor([&] { return pl::summarise(list); });
    // Four is the number of kinds a plain list can raise, so this makes sure that the comparison
    // covers all of them.
    ASSERT_EQ(together.findings.size(), 4u);
    expect_same(together, alone);
    const auto free_alone = on_one_processor([&] { return pl::free_space("10.0.0.0/9", list); });
    const pl::FreeSpace free_together = pl::free_space("10.0.0.0/9", list);
    EXPECT_EQ(free_together.free, free_alone.free);
    EXPECT_EQ(free_together.findings.front().lines, free_alone.findings.front().lines);
}

TEST(ListReading, InPartsRefusesTheFirstBadLine) {
    std::string list = long_list();
    // Counted before the bad lines go in. The last expectation uses it to make sure that the list
    // was long, with more than 100,000 lines.
    const std::size_t lines = static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n'));
    // Bad lines near the end and in the middle: the one in the middle is refused.
    list += "nope at the end\n";
    // The first line break at or after the middle, plus one, is the start of a line. The bad entry
    // thus becomes a line of its own and cuts no other entry in two.
    const std::size_t middle = list.find('\n', list.size() / 2) + 1;
    const int middle_line =
        static_cast<int>(std::count(list.begin(), list.begin() + middle, '\n')) + 1;
    list.insert(middle, "10.0.0.256\n");
    const std::string expected = "Line " + std::to_string(middle_line) +
                                 ": 256 is not a number from 0 to 255 (in 10.0.0.256).";
    // A part near the end may meet its own bad line while the middle is still being read. The
    // refusal must name the earlier line all the same, in the same words as on one thread.
    EXPECT_EQ(refusal([&] { pl::summarise(list); }), expected);
    EXPECT_EQ(on_one_processor([&] { return refusal([&] { pl::summarise(list); }); }), expected);
    EXPECT_GT(lines, 100000u);
}

}  // namespace
#endif
