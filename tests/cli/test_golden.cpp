// Every form of answer, byte for byte: each case's standard output is the
// file golden/NAME, its standard error golden/NAME.err (empty when there is
// no such file). The outputs were taken from the tool before its writers
// streamed, so that they hold its output as people and scripts already
// read it. With TARNWICK_IP_RECORD=1 the cases write those files instead
// (and TARNWICK_IP_PROGRAM runs another build).
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.hpp"

namespace {

using namespace tarnwick_ip_test;

// A list with every kind of finding, and a finding about more lines than a
// person's report names: 14 duplicates, 12 entries with host bits set.
std::string many_findings() {
    std::string out;
    for (int i = 0; i < 14; ++i)
        out += "10.1.0.0/16\n";
    for (int i = 1; i <= 12; ++i)
        out += "10.1." + std::to_string(i) + ".7/24\n";
    return out +
           "10.2.0.0-10.2.0.255\n10.2.0.128/25\n10.1.0.0/15\n192.168.0.0/16\nfe80::1\n"
           "2001:db8::/33 # half\n2001:db8:8000::/33\n";
}

// CR LF line ends, a comment, a blank line, IPv6 and findings.
const std::string CRLF =
    "10.0.0.0/24\r\n10.0.0.0/24\r\n10.0.0.0/25\r\n# comment\r\n\r\n10.0.0.9\r\n"
    "10.0.0.1-10.0.0.9\r\n2001:db8::1/64\r\n2001:db8::/32\r\n";
const std::string USED = "10.0.0.0/25\n10.1.0.0/16\n10.0.0.128/26\n10.0.0.130\n";
// Names that CSV quotes, a name wider in bytes than on the screen, and each kind of request.
const std::string REQUESTS = "Office, \"main\" 12\nSales 50\n/30\nB\xc3\xbcro 10\nLab /28\n";
const std::string RANGES =
    "10.0.0.1-10.0.0.6\n# a comment\n\n2001:db8::1 \xe2\x80\x93 2001:db8::4\r\n"
    "192.168.0.0 192.168.0.255\n10.0.0.255 - 10.0.1.0\n";

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status = 0;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"describe.txt", {"describe", "192.168.1.77/24"}, ""},
        {"describe-v6.json", {"describe", "2001:db8::1/64", "--json"}, ""},
        {"describe-mask.csv", {"describe", "10.0.0.5 255.255.255.0", "--csv"}, ""},
        {"describe-mapped.txt", {"describe", "::ffff:192.0.2.1/128"}, ""},
        {"fit.json", {"fit", "10.0.0.0/8", "1000", "--json"}, ""},
        {"split-v6.txt", {"split", "2001:db8::5/48", "50"}, ""},
        {"split.json", {"split", "10.0.0.0/24", "26", "--json"}, ""},
        {"split-v6.csv", {"split", "2001:db8::/48", "50", "--csv"}, ""},
        {"contains-no.txt", {"contains", "10.0.0.0/8", "11.1.2.3"}, "", 1},
        {"contains.json", {"contains", "2001:db8::/32", "2001:DB8::1", "--json"}, ""},
        {"summarise-findings.txt", {"summarise"}, many_findings()},
        {"summarise-findings.json", {"summarise", "--json"}, many_findings()},
        {"summarise-crlf.csv", {"summarise", "--csv"}, CRLF},
        {"summarise-empty.txt", {"summarise"}, "# nothing\n\n   \n"},
        {"summarise-empty.json", {"summarise", "--json"}, ""},
        {"range-v6.txt", {"range", "::1", "::ffff"}, ""},
        {"range.json", {"range", " 10.0.0.1", "10.0.0.6 ", "--json"}, ""},
        {"range-v6.csv", {"range", "::1", "::ffff", "--csv"}, ""},
        {"free.txt", {"free", "10.0.0.0/24"}, USED},
        {"free-crlf.json", {"free", "2001:db8::/48", "--json"}, CRLF},
        {"free-nothing.txt", {"free", "10.0.0.0/24"}, "10.0.0.0/24\n"},
        {"free-nothing.csv", {"free", "10.0.0.0/24", "--csv"}, "10.0.0.0/24\n"},
        {"plan.txt", {"plan", "10.0.0.0/24"}, REQUESTS},
        {"plan.csv", {"plan", "10.0.0.0/24", "--csv"}, REQUESTS},
        {"plan-nibble.json",
         {"plan", "2001:db8::/48", "--nibble", "--json"},
         "A 100\nB 1000\nC /64\n"},
        {"plan-empty.txt", {"plan", "10.0.0.0/24"}, ""},
        // A plan's findings under it, and on standard error with CSV.
        {"plan-findings.txt", {"plan", "10.0.0.0/24"}, "Lab 10\nLab 20\nLink /30\n"},
        {"plan-findings.csv", {"plan", "10.0.0.0/24", "--csv"}, "Lab 10\nLab 20\nLink /30\n"},
        {"refused.json", {"summarise", "--json"}, "10.0.0.0/24\nfoo\n", 2},
        // Forms that came with the list of ranges and the one table of commands.
        {"range-list.txt", {"range"}, RANGES},
        {"range-list.csv", {"range", "-", "--csv"}, RANGES},
        {"range-list.json", {"range", "--json"}, RANGES},
        {"range-list-empty.txt", {"range"}, "# none\n"},
        {"range-list-empty.json", {"range", "--json"}, ""},
        {"help.txt", {"--help"}, ""},
        // The commands of reverse zones and SLAAC addresses, written by hand
        // from the rules of the zones and of modified EUI-64 (RFC 4291).
        {"reverse-v6.json", {"reverse", "2001:db8::/50", "--json"}, ""},
        {"eui64.json", {"eui64", "2001:db8::/64", "00-11-22-33-44-55", "--json"}, ""},
    };
    return all;
}

class Golden : public Cli, public ::testing::WithParamInterface<Case> {};

TEST_P(Golden, WritesTheExpectedBytes) {
    const Case& c = GetParam();
    const Ran r = run(c.args, c.input);
    const fs::path out = fs::path(TARNWICK_IP_GOLDEN) / c.name;
    const fs::path err = fs::path(TARNWICK_IP_GOLDEN) / (std::string(c.name) + ".err");
    if (const char* record = std::getenv("TARNWICK_IP_RECORD"); record && *record == '1') {
        write_file(out, r.out);
        if (r.err.empty())
            fs::remove(err);
        else
            write_file(err, r.err);
        return;
    }
    ASSERT_TRUE(fs::exists(out)) << out;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, slurp(out));
    EXPECT_EQ(r.err, fs::exists(err) ? slurp(err) : "");
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string out;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(cases()), case_name);

}  // namespace
