// tarnwick-ip's text of a description, from records made by hand: the rows
// of reverse zones and of an embedded address, and the column they share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/ip/records.hpp"
#include "tarnkit/subnet.hpp"

namespace {

using tarnkit::subnet::NetworkDescription;

// Passes a bare line feed as the line ending, which is what lines_of splits on.
std::string description_text(const NetworkDescription& d) {
    tarnkit::report::Out out;
    tarnwick_ip::write_description(d, "\n", out);
    return out.text;
}

// Returns the text before each line feed, so "a\nb\n" gives two lines and no empty third. Text
// after the last line feed is dropped, which means that a row must be ended to be seen.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
        out.push_back(text.substr(at, lf - at));
    return out;
}

// The zones and the embedded text replace what describe finds, so the rows depend on the values
// given here.
struct RowsCase {
    const char* network;
    std::vector<std::string> zones;
    const char* embedded;
    std::vector<std::string> last_rows;  // the rows after "Private"
};

TEST(DescriptionText, ShowsTheZonesAndTheEmbeddedAddressInTheirOwnRows) {
    std::vector<std::string> zones_172;
    for (int octet = 16; octet <= 31; ++octet)
        zones_172.push_back(std::to_string(octet) + ".172.in-addr.arpa");
    // Several zones collapse into first, last and count. The padding depends on the labels
    // present: "Reverse zones" has 13 letters, so values start at column 15 counted from 0, but
    // the MAC case lacks that row and its values start at column 14.
    const std::vector<RowsCase> cases = {
        {"192.168.10.0/24",
         {"10.168.192.in-addr.arpa"},
         "",
         {"Binary mask    11111111.11111111.11111111.00000000",
          "Reverse name   0.10.168.192.in-addr.arpa", "Reverse zones  10.168.192.in-addr.arpa"}},
        {"172.16.0.0/12",
         zones_172,
         "",
         {"Binary mask    11111111.11110000.00000000.00000000",
          "Reverse name   0.0.16.172.in-addr.arpa",
          "Reverse zones  16.172.in-addr.arpa to 31.172.in-addr.arpa (16 zones)"}},
        {"2002:c000:204::/48",
         {"4.0.2.0.0.0.0.c.2.0.0.2.ip6.arpa"},
         "6to4: IPv4 192.0.2.4",
         {"Reverse zones  4.0.2.0.0.0.0.c.2.0.0.2.ip6.arpa",
          "Embedded       6to4: IPv4 192.0.2.4"}},
        {"2001:db8::211:22ff:fe33:4455",
         {},
         "from MAC 00:11:22:33:44:55",
         {"Embedded      from MAC 00:11:22:33:44:55"}},
        {"2001:db8::/32", {}, "", {}},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.network);
        NetworkDescription d = tarnkit::subnet::describe(c.network);
        d.reverse_zones = c.zones;
        d.embedded = c.embedded;
        const std::vector<std::string> lines = lines_of(description_text(d));
        ASSERT_GE(lines.size(), 12u);
        EXPECT_TRUE(lines[11].starts_with("Private ")) << lines[11];
        // Compares the whole tail, so an extra row fails as well as a missing one. An empty list
        // means that "Private" is the last row.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 12, lines.end()), c.last_rows);
        // Every value starts in the column after the widest label.
        const std::size_t column = lines[0].find_first_not_of(' ', lines[0].find("  "));
        for (const std::string& line : lines) {
            // Skips past the label by finding the first two spaces together, since a label such as
            // "Reverse name" holds single ones.
            EXPECT_EQ(line.find_first_not_of(' ', line.find("  ")), column) << line;
            EXPECT_EQ(line[column - 1], ' ');
            EXPECT_EQ(line[column - 2], ' ');
        }
    }
}

}  // namespace
