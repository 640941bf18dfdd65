// tarnwick-ip from the outside: each command's output in text, JSON and CSV,
// lists from files and standard input, refusals, usage errors and exit codes.
#include <string>
#include <vector>

#include "cli.hpp"
#include "tarnkit/json.hpp"

namespace {

using namespace tarnwick_ip_test;
using Json = nlohmann::ordered_json;

// Splits `text` at each `line_break`. A break at the very end adds no empty last entry, so
// "a\nb\n" gives two lines, as "a\nb" does; blank lines in between are kept as empty strings, and
// empty text gives no lines at all. The row counts checked below rely on this.
std::vector<std::string> lines_of(const std::string& text, const std::string& line_break = "\n") {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(line_break, at);
        // On a last line without a break `end` is npos; `end - at` is then still larger than what
        // is left, and substr cuts it to the rest of the text.
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + line_break.size();
    }
    return out;
}

// The value of a row of describe's text: what follows the label and the
// spaces after it, in the row that starts with the label.
std::string row_value(const std::string& text, const std::string& label) {
    // Two spaces must follow the label, so a longer label that merely begins with the same word
    // does not match. The search for the value starts at the end of the label and skips the
    // padding, however wide the column is.
    for (const std::string& line : lines_of(text))
        if (line.starts_with(label + "  "))
            return line.substr(line.find_first_not_of(' ', label.size()));
    // A missing row comes back as a marker and not as an exception, so the comparison in the
    // caller fails with the label in its message.
    return "<no row " + label + ">";
}

TEST_F(Cli, DescribeInTextAndJson) {
    const Ran text = run({"describe", "192.168.1.77/24"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(row_value(text.out, "Network"), "192.168.1.0/24") << text.out;
    EXPECT_EQ(row_value(text.out, "Usable"), "254") << text.out;

    // Address and mask are one argument with a space in it; run() quotes it, so the shell passes
    // it on whole. The "input" field shows it joined by a slash.
    const Json v4 = tarnkit::json::read(run({"describe", "10.0.0.5 255.255.255.0", "--json"}).out);
    // The keys are compared as a sequence, which an ordered_json keeps, so a key that moves fails
    // here just as one that is added or lost.
    const std::vector<std::string> keys = {
        "input",     "version",     "network", "prefix",        "cidr",    "netmask", "wildcard",
        "broadcast", "first",       "last",    "total",         "usable",  "address", "private",
        "kind",      "binary_mask", "arpa",    "reverse_zones", "embedded"};
    std::vector<std::string> got;
    for (const auto& [key, value] : v4.items())
        got.push_back(key);
    EXPECT_EQ(got, keys);
    EXPECT_EQ(v4["input"], "10.0.0.5/255.255.255.0");
    EXPECT_EQ(v4["version"], 4);
    // Totals are strings in JSON. The /0 of IPv6 below shows why: it holds 2^128 addresses, far
    // beyond a 64-bit integer.
    EXPECT_EQ(v4["total"], "256");
    EXPECT_EQ(v4["private"], true);

    const Json v6 = tarnkit::json::read(run({"describe", "::/0", "--json"}).out);
    EXPECT_EQ(v6["total"], "340282366920938463463374607431768211456");
    // Fields that do not apply are left out of the object, not written as null.
    EXPECT_FALSE(v6.contains("arpa"));
    EXPECT_FALSE(v6.contains("binary_mask"));
}

TEST_F(Cli, SplitAsCsvAndJson) {
    const Ran csv = run({"split", "10.0.0.0/8", "24", "--csv"});
    EXPECT_EQ(csv.status, 0);
    const auto rows = lines_of(csv.out, "\r\n");
    // A /8 holds 2^(24-8) = 65536 blocks of /24, and the header makes 65537 rows. This is an
    // ASSERT because the checks below index up to rows[65536].
    ASSERT_EQ(rows.size(), 65537u);
    EXPECT_EQ(
        rows[0],
        "input,version,network,prefix,cidr,netmask,wildcard,broadcast,first,last,total,usable,"
        "address,private,kind,binary_mask,arpa,reverse_zones,embedded");
    // The last block, which shows that the split ran to the end of the parent. The comma at the
    // end of the row is the empty "embedded" column: CSV keeps a column that has no value.
    EXPECT_EQ(rows[65536],
              "10.255.255.0/24,4,10.255.255.0,24,10.255.255.0/24,255.255.255.0,0.0.0.255,"
              "10.255.255.255,10.255.255.1,10.255.255.254,256,254,10.255.255.0,true,"
              "private (RFC 1918),11111111.11111111.11111111.00000000,0.255.255.10.in-addr.arpa,"
              "255.255.10.in-addr.arpa,");
    // The first LF must come straight after the first CR, so the header does not end in a bare LF,
    // which splitting at CR LF alone would not reveal.
    EXPECT_EQ(csv.out.find('\n'), csv.out.find("\r\n") + 1);

    // The host bits of ::5 are dropped from the parent. Two more prefix bits give four subnets,
    // 0x4000 apart in the fourth group: 0, 4000, 8000 and c000, so index 3 is the c000 one.
    const Json json = tarnkit::json::read(run({"split", "2001:db8::5/48", "50", "--json"}).out);
    EXPECT_EQ(json["network"], "2001:db8::/48");
    EXPECT_EQ(json["prefix"], 50);
    ASSERT_EQ(json["subnets"].size(), 4u);
    EXPECT_EQ(json["subnets"][3]["cidr"], "2001:db8:0:c000::/50");

    const Ran text = run({"split", "10.0.0.0/24", "26"});
    EXPECT_EQ(lines_of(text.out)[0],
              "Network        First usable  Last usable  Broadcast   Usable");
    EXPECT_EQ(lines_of(text.out)[4],
              "10.0.0.192/26  10.0.0.193    10.0.0.254   10.0.0.255      62");
}

TEST_F(Cli, ContainsAnswersByExitStatus) {
    // The answer is the exit status: 0 for inside, 1 for outside. Refusals and usage errors exit
    // with 2, so a script can tell "no" from "could not answer".
    EXPECT_EQ(run({"contains", "10.0.0.0/8", "10.1.2.3"}).status, 0);
    const Ran no = run({"contains", "10.0.0.0/8", "11.1.2.3"});
    EXPECT_EQ(no.status, 1);
    EXPECT_EQ(no.out, "11.1.2.3 is not inside 10.0.0.0/8.\n");
    // An address of the other IP version is simply not inside; it is not refused.
    EXPECT_EQ(run({"contains", "10.0.0.0/8", "::1"}).status, 1);
    const Ran json = run({"contains", "2001:db8::/32", "2001:DB8::1", "--json"});
    EXPECT_EQ(json.status, 0);
    const Json j = tarnkit::json::read(json.out);
    EXPECT_EQ(j["address"], "2001:db8::1");
    EXPECT_EQ(j["contains"], true);
}

TEST_F(Cli, SummariseFromFileAndStandardInput) {
    const std::string list = "10.0.0.0/24\n10.0.1.0/24\n10.0.0.5/24\n2001:db8::/48\n";
    const Ran from_file = run({"summarise", file("list.txt", list)});
    const Ran from_stdin = run({"summarise"}, list);
    const Ran from_dash = run({"summarise", "-"}, list);
    EXPECT_EQ(from_file.status, 0);
    EXPECT_EQ(from_file.out, from_stdin.out);
    EXPECT_EQ(from_file.out, from_dash.out);
    const auto lines = lines_of(from_file.out);
    // Only the start of each line is compared: 28 characters of the header, then 13 of the first
    // row, which include the padding that the wider IPv6 network forces.
    EXPECT_EQ(lines[0].substr(0, 28), "Network        First address");
    EXPECT_EQ(lines[1].substr(0, 13), "10.0.0.0/23  ");
    // A /48 holds 2^80 addresses. Text groups the digits with commas; JSON and CSV leave them
    // plain for programs to read.
    EXPECT_NE(from_file.out.find("IPv6 addresses: 1,208,925,819,614,629,174,706,176\n"),
              std::string::npos);
    EXPECT_NE(from_file.out.find("notice: Duplicate entries (lines 1 and 3)\n"), std::string::npos);

    const Json j = tarnkit::json::read(run({"summarise", "--json"}, list).out);
    EXPECT_EQ(j["networks"], Json::array({"10.0.0.0/23", "2001:db8::/48"}));
    EXPECT_EQ(j["v4_addresses"], "512");
    EXPECT_EQ(j["findings"][0]["title"], "Duplicate entries");
    EXPECT_EQ(j["findings"][0]["lines"], Json::array({1, 3}));

    // With CSV the findings go to standard error, so standard output must be the table and nothing
    // else.
    const Ran csv = run({"summarise", "--csv"}, list);
    EXPECT_EQ(csv.out,
              "network,first_address,last_address,addresses\r\n"
              "10.0.0.0/23,10.0.0.0,10.0.1.255,512\r\n"
              "2001:db8::/48,2001:db8::,2001:db8:0:ffff:ffff:ffff:ffff:ffff,"
              "1208925819614629174706176\r\n");
    EXPECT_NE(csv.err.find("notice: Host bits set (line 3)"), std::string::npos);

    // An empty list is answered, with zero totals, not refused.
    EXPECT_EQ(run({"summarise"}, "").out,
              "The list holds no addresses.\n\nIPv4 addresses: 0\nIPv6 addresses: 0\n");
}

TEST_F(Cli, RangeFreeAndPlan) {
    // Each block is the largest that is aligned at its start and ends within the range: .1 is odd
    // and stands alone, .2 and .4 each start a /31, and .6 stands alone because its /31 would
    // reach .7.
    const Ran range = run({"range", "10.0.0.1", "10.0.0.6", "--csv"});
    EXPECT_EQ(range.out,
              "network,first_address,last_address,addresses\r\n10.0.0.1/32,10.0.0.1,10.0.0.1,1\r\n"
              "10.0.0.2/31,10.0.0.2,10.0.0.3,2\r\n10.0.0.4/31,10.0.0.4,10.0.0.5,2\r\n"
              "10.0.0.6/32,10.0.0.6,10.0.0.6,1\r\n");

    // The used /25 leaves the upper half of the parent, 128 addresses. The /16 lies outside the
    // parent and takes nothing away; it only brings a warning.
    const Json free = tarnkit::json::read(
        run({"free", "10.0.0.0/24", file("used", "10.0.0.0/25\n10.1.0.0/16\n"), "--json"}).out);
    EXPECT_EQ(free["parent"], "10.0.0.0/24");
    EXPECT_EQ(free["free"], Json::array({"10.0.0.128/25"}));
    EXPECT_EQ(free["free_addresses"], "128");
    EXPECT_EQ(free["findings"][0]["title"], "Outside the parent");
    EXPECT_EQ(free["findings"][0]["severity"], "warning");

    // Rows keep the order of the requests, though the addresses do not. Office, with 12 hosts,
    // gets a /28 (14 usable) at .64, behind the 64 addresses that Sales needs for 50 hosts. The
    // request without a name is called after its place in the list, Subnet 3.
    const std::string requests = "Office, \"main\" 12\nSales 50\n/30\n";
    const Ran csv = run({"plan", "10.0.0.0/24", "--csv"}, requests);
    EXPECT_EQ(csv.status, 0);
    const auto rows = lines_of(csv.out, "\r\n");
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "status,name,hosts,network,first,last,usable,total");
    // A name with a comma or quotes is put in quotes, and its own quotes are doubled.
    EXPECT_EQ(rows[1],
              "allocated,\"Office, \"\"main\"\"\",12,10.0.0.64/28,10.0.0.65,10.0.0.78,14,16");
    EXPECT_EQ(rows[3], "allocated,Subnet 3,2,10.0.0.80/30,10.0.0.81,10.0.0.82,2,4");
    EXPECT_EQ(rows[4], "free,,,10.0.0.84/30,10.0.0.85,10.0.0.86,2,4");

    const Json plan =
        tarnkit::json::read(run({"plan", "2001:db8::/48", "--nibble", "--json"}, "A 100\n").out);
    EXPECT_EQ(plan["allocations"][0]["name"], "A");
    EXPECT_EQ(plan["allocations"][0]["hosts"], "100");
    EXPECT_EQ(plan["allocations"][0]["block"]["cidr"], "2001:db8::/64");  // one LAN at least
    EXPECT_EQ(plan["free"][0], "2001:db8:0:1::/64");
}

// The zones one a line, in every form; NETWORK read as describe reads it.
TEST_F(Cli, ReverseListsTheZones) {
    // Zones for IPv4 are cut at whole octets, so a /12 needs 2^(16-12) = 16 zones of /16, with
    // second octets 16 to 31.
    std::string zones_172;
    for (int octet = 16; octet <= 31; ++octet)
        zones_172 += std::to_string(octet) + ".172.in-addr.arpa\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Apart from the /12, each network has one zone. The /26 is longer than the last octet
    // boundary, so its zone gets a label of its own, 64/26; the /0 is the root of the tree; and
    // the IPv6 /32 is its eight hex digits reversed.
    const Case cases[] = {
        {{"reverse", "172.16.0.0/12"}, zones_172},
        {{"reverse", "10.0.0.5 255.255.255.0"}, "0.0.10.in-addr.arpa\n"},
        {{"reverse", "192.168.1.64/26", "--csv"}, "zone\r\n64/26.1.168.192.in-addr.arpa\r\n"},
        {{"reverse", "0.0.0.0/0"}, "in-addr.arpa\n"},
        {{"reverse", "2001:db8::/32"}, "8.b.d.0.1.0.0.2.ip6.arpa\n"},
    };
    for (const Case& c : cases) {
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.out, c.out) << c.args[1];
        EXPECT_EQ(r.err, "");
    }
    // IPv6 zones are cut at hex digits, that is every 4 bits. A /50 is rounded up to /52, giving
    // 2^2 = 4 zones of 13 digits each.
    const Json j = tarnkit::json::read(run({"reverse", "2001:db8::5/50", "--json"}).out);
    EXPECT_EQ(j["network"], "2001:db8::/50");
    EXPECT_EQ(
        j["reverse_zones"],
        Json::array({"0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa", "1.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa",
                     "2.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa", "3.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"}));
}

// The address alone, or with the prefix and the MAC as given in JSON; a
// prefix longer than /64, an IPv4 prefix or a bad MAC refused.
TEST_F(Cli, Eui64GivesTheSlaacAddress) {
    // All three spellings give one interface identifier: bit 0x02 of the first byte is flipped (00
    // becomes 02) and ff:fe goes in the middle, so 00:11:22:33:44:55 ends as 0211:22ff:fe33:4455.
    for (const char* mac : {"00:11:22:33:44:55", "00-11-22-33-44-55", "0011.2233.4455"}) {
        const Ran r = run({"eui64", "2001:db8:0:1::/64", mac});
        EXPECT_EQ(r.status, 0) << mac;
        EXPECT_EQ(r.out, "2001:db8:0:1:211:22ff:fe33:4455\n") << mac;
    }
    const Json j =
        tarnkit::json::read(run({"eui64", "2001:db8::/48", "0011.2233.4455", "--json"}).out);
    EXPECT_EQ(j, Json::parse(R"({"prefix": "2001:db8::/48", "mac": "0011.2233.4455",
                                 "address": "2001:db8::211:22ff:fe33:4455"})"));
    // The first entry spells out its type because a braced list alone gives the loop no element
    // type to deduce; the others convert to it. The last case adds --json, where a refusal must
    // leave standard output empty too.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"eui64", "2001:db8::/80", "00:11:22:33:44:55"},
          {"eui64", "10.0.0.0/8", "00:11:22:33:44:55"},
          {"eui64", "2001:db8::/64", "00:11:22:33:44"},
          {"eui64", "2001:db8::/64", "00:11:22:33:44:5g", "--json"}}) {
        const Ran r = run(args);
        EXPECT_EQ(r.status, 2) << args[1] << " " << args[2];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

// describe's text rows of what the kit works out: zones and an embedded address.
TEST_F(Cli, DescribeShowsTheReverseZonesAndTheEmbeddedAddress) {
    // Text sums up many zones as first, last and count, where reverse lists them all.
    EXPECT_EQ(row_value(run({"describe", "172.16.0.0/12"}).out, "Reverse zones"),
              "16.172.in-addr.arpa to 31.172.in-addr.arpa (16 zones)");
    // In a 2002::/16 address the next 32 bits are an IPv4 address: c000:0204 is 192.0.2.4. The
    // search begins at a line break and spans both rows, so it also fixes their order and padding.
    const Ran v6 = run({"describe", "2002:c000:204::/48"});
    EXPECT_NE(v6.out.find("\nReverse zones  4.0.2.0.0.0.0.c.2.0.0.2.ip6.arpa\n"
                          "Embedded       6to4: IPv4 192.0.2.4\n"),
              std::string::npos)
        << v6.out;
    EXPECT_EQ(run({"describe", "8.8.8.0/24"}).out.find("Embedded"), std::string::npos);
}

// A plan's findings follow it in text, and go to standard error with CSV.
TEST_F(Cli, PlanFindingsFollowThePlan) {
    const std::string requests = "Lab 10\nLab 20\n";
    const Ran text = run({"plan", "10.0.0.0/24"}, requests);
    EXPECT_EQ(text.status, 0);
    const std::size_t free = text.out.find("Left free in 10.0.0.0/24:\n");
    // The pattern takes in the blank line before the finding and the indent of the line below it,
    // so the layout is checked along with the words.
    const std::size_t finding = text.out.find("\n\nnotice: Duplicate names (lines 1 and 2)\n  ");
    ASSERT_NE(free, std::string::npos) << text.out;
    ASSERT_NE(finding, std::string::npos) << text.out;
    EXPECT_LT(free, finding);
    EXPECT_EQ(text.err, "");

    const Ran csv = run({"plan", "10.0.0.0/24", "--csv"}, requests);
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out.find("Duplicate names"), std::string::npos);
    EXPECT_TRUE(csv.err.starts_with("notice: Duplicate names (lines 1 and 2)\n  ")) << csv.err;
}

TEST_F(Cli, RefusalsAndUsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    // Errors in how the command is written end with this hint; refusals of the data itself do not.
    const std::string help = " See tarnwick-ip --help.\n";
    const Case cases[] = {
        {{"summarise"}, "10.0.0.0/24\nfoo\n", "Line 2: foo is not an IPv4 or IPv6 address.\n"},
        {{"summarise"},
         std::string("10.0.0.0/24\n1.2.3.4\0\n", 21),
         "Line 2: 4\\u0000 is not a number from 0 to 255 (in 1.2.3.4\\u0000).\n"},
        {{"plan", "10.0.0.0/24"},
         "A 100\nB 100\nC 100\n",
         "These requests need 384 addresses; 10.0.0.0/24 holds 256.\n"},
        {{"describe", "10.0.0.0/33"}, "", "An IPv4 prefix length is 0 to 32, not 33.\n"},
        {{"fit", "10.0.0.0/8", "-5"}, "", "How many hosts?\n"},
        {{"summarise", "/nonexistent/list"}, "", "There is no file /nonexistent/list.\n"},
        {{"free", "10.0.0.0/8", "/"}, "", "/ is a folder, not a list file.\n"},
        {{}, "", "Give a command, such as tarnwick-ip describe 10.0.0.0/24." + help},
        {{"bogus"}, "", "There is no command bogus." + help},
        {{"split", "10.0.0.0/8"}, "", "Write split as: tarnwick-ip split NETWORK PREFIX." + help},
        {{"describe", "10.0.0.0/8", "--yaml"}, "", "There is no option --yaml." + help},
        {{"describe", "10.0.0.0/8", "--json", "--csv"},
         "",
         "Choose --json or --csv, not both." + help},
        {{"summarise", "--nibble"}, "", "--nibble is an option of plan only." + help},
        {{"contains", "10.0.0.0/8", "10.0.0.1", "--csv"},
         "",
         "contains has no table; its answer is the exit status, or --json." + help},
        {{"eui64", "2001:db8::/64", "00:11:22:33:44:55", "--csv"},
         "",
         "eui64 has no table; its answer is one address, or --json." + help},
        {{"reverse", "10.0.0.0/8", "24"},
         "",
         "Write reverse as: tarnwick-ip reverse NETWORK." + help},
        {{"range", "10.0.0.1", "10.0.0.2", "10.0.0.3"},
         "",
         "Write range as: tarnwick-ip range FIRST LAST or tarnwick-ip range [FILE]." + help},
        {{"plan", "10.0.0.0/8", "a", "b"},
         "",
         "Write plan as: tarnwick-ip plan PARENT [FILE] [--nibble]." + help},
        // One operand is always a list's file, even one that reads as an address.
        {{"range", "10.0.0.1"}, "", "There is no file 10.0.0.1.\n"},
        {{"range"},
         "10.0.0.1-10.0.0.5\n\n10.0.0.9-10.0.0.1\n",
         "Line 3: The range runs backwards: 10.0.0.9 comes after 10.0.0.1.\n"},
    };
    for (const Case& c : cases) {
        const Ran r = run(c.args, c.input);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << c.message;
    }
}

// The whole list is read and checked before the first block is written, also
// when the answer is many times larger than the pieces output leaves in.
TEST_F(Cli, ListOfRangesIsRefusedBeforeAnyOutput) {
    std::string list;
    for (int i = 0; i < 100'000; ++i)
        list += "10.0.0.0-10.0.255.255\n";
    list += "10.0.0.9-10.0.0.1\n";
    // With "--" neither format is chosen, so the third round covers the text form.
    for (const char* format : {"--json", "--csv", "--"}) {
        const Ran r = run({"range", format}, list);
        EXPECT_EQ(r.status, 2) << format;
        EXPECT_EQ(r.err, "Line 100001: The range runs backwards: 10.0.0.9 comes after 10.0.0.1.\n");
        EXPECT_EQ(r.out.size(), 0u) << format;
    }
    list.resize(list.rfind("10.0.0.9"));
    const Ran whole = run({"range", "--csv"}, list);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(lines_of(whole.out, "\r\n").size(), 100'001u);
    // The CSV of a list begins each row with the number of its range, which a single range does
    // not have. The last row being number 100000 shows that the output was not cut short.
    EXPECT_TRUE(whole.out.ends_with("\r\n100000,10.0.0.0/16,10.0.0.0,10.0.255.255,65536\r\n"));
}

TEST_F(Cli, RefusesListsOver256MiB) {
    const fs::path big = dir / "big";
    write_file(big, "");
    // One byte over the limit, the smallest size that must be refused. The file is created empty
    // first because resize_file needs one that exists.
    fs::resize_file(big, (std::uintmax_t{256} << 20) + 1);  // sparse: nothing is written
    const Ran r = run({"summarise", big.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "The file " + big.string() +
                         " holds more than 256 MiB, more than a list may hold.\n");
}

TEST_F(Cli, HelpAndVersion) {
    const Ran help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* section :
         {"Usage: tarnwick-ip", "\nCommands:\n", "\nOptions:\n", "\nExit status:\n"})
        EXPECT_NE(help.out.find(section), std::string::npos) << section;
    // -h after a command gives the same general help, even though split lacks its operands here.
    EXPECT_EQ(run({"split", "-h"}).out, help.out);
    EXPECT_EQ(run({"--version"}).out, "tarnwick-ip 1.0.0\n");
}

}  // namespace

namespace {

// Text from outside reaches a terminal as text: escape sequences in names and
// file names are written as escapes, never as the bytes that a terminal runs.
TEST_F(Cli, TerminalControlsInNamesAndFileNamesAreShownAsEscapes) {
    const Ran plan = run({"plan", "10.0.0.0/24"}, "\x1b[31mRed\xe2\x80\xae 10\n");
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(plan.out.find('\x1b'), std::string::npos) << plan.out;
    EXPECT_EQ(plan.out.find("\xe2\x80\xae"), std::string::npos) << plan.out;
    EXPECT_NE(plan.out.find("\\u001b[31mRed\\u202e"), std::string::npos) << plan.out;

    const Ran missing = run({"summarise", "\x1b]0;owned\x07.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "There is no file \\u001b]0;owned\\u0007.txt.\n");

    // JSON's own escapes already cover it.
    const Ran json = run({"plan", "10.0.0.0/24", "--json"}, "\x1b[31mRed 10\n");
    EXPECT_NE(json.out.find("\\u001b[31mRed"), std::string::npos) << json.out;
}

TEST_F(Cli, CsvNamesThatLookLikeFormulasAreGuarded) {
    const Ran plan = run({"plan", "10.0.0.0/24", "--csv"}, "=HYPERLINK(\"x\") 10\n@SUM(A1) 10\n");
    ASSERT_EQ(plan.status, 0) << plan.err;
    // The apostrophe goes in before the CSV quoting, so it stands inside the quotes. The second
    // name has no comma or quote and gets the apostrophe alone; the commas around it in the check
    // show that it is the whole field.
    EXPECT_NE(plan.out.find("\"'=HYPERLINK(\"\"x\"\")\""), std::string::npos) << plan.out;
    EXPECT_NE(plan.out.find(",'@SUM(A1),"), std::string::npos) << plan.out;
}

}  // namespace
