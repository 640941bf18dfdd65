// The kit's writers of answers: tables written in batches on several
// threads give the bytes a line-by-line writing gives, and the streamed
// documents hold every block of a long answer.
#include "tarnkit/report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tarnkit/json.hpp"
#include "tarnkit/subnet.hpp"

namespace ip = tarnkit::ip;
namespace pl = tarnkit::plan;
namespace report = tarnkit::report;

namespace {

// Counts the calls, as a stream that passes text on would.
struct Counted : report::Out {
    std::size_t lines = 0;
    void line_done() override { ++lines; }
};

// 200,003 blocks of both families and of every size, out of order of size.
std::vector<ip::Network> many_blocks() {
    std::vector<ip::Network> blocks;
    for (std::uint32_t i = 0; i < 150'001; ++i)
        blocks.push_back(ip::make_network({0, i * 4096u}, 4, 20 + static_cast<int>(i % 13)));
    for (std::uint64_t i = 0; i < 50'002; ++i)
        blocks.push_back(ip::make_network({i << 20, i}, 6, static_cast<int>(i % 129)));
    return blocks;
}

TEST(ReportTables, BatchesWriteWhatOneLineAtATimeWrites) {
    const std::vector<ip::Network> blocks = many_blocks();
    std::string expected = "network,first_address,last_address,addresses\r\n";
    for (const ip::Network& net : blocks) {
        const ip::Network block = ip::masked(net);
        expected += ip::cidr_text(block) + "," +
                    ip::address_text(ip::network_address(block), block.version) + "," +
                    ip::address_text(ip::last_address(block), block.version) + "," +
                    tarnkit::subnet::digits(tarnkit::subnet::Count(1)
                                            << (ip::width(block.version) - block.prefix)) +
                    "\r\n";
    }
    Counted out;
    report::write_csv(report::blocks_table(blocks, false), out);
    EXPECT_EQ(out.text, expected);
    // Passed on in pieces of a batch at most, never kept whole until the end.
    EXPECT_GT(out.lines, blocks.size() / 20000);

    // The widths found in batches are those of every row, one at a time.
    const report::Table grouped = report::blocks_table(blocks, true);
    const auto measure = [](std::string_view t) { return t.size(); };
    std::vector<std::size_t> widest(4);
    report::Row cells(4);
    for (std::size_t c = 0; c < 4; ++c)
        widest[c] = grouped.columns[c].title.size();
    for (std::size_t row = 0; row < grouped.rows; ++row) {
        grouped.fill(row, cells);
        for (std::size_t c = 0; c < 4; ++c)
            widest[c] = std::max(widest[c], cells.cells[c].size());
    }
    EXPECT_EQ(report::column_widths(grouped, measure), widest);
}

TEST(ReportDocuments, SummaryJsonHoldsEveryBlock) {
    pl::Summary s;
    s.networks = many_blocks();
    s.v4_addresses = 7;
    Counted out;
    report::write_summary_json(s, out);
    const auto doc = tarnkit::json::read(out.text);
    ASSERT_EQ(doc["networks"].size(), s.networks.size());
    for (std::size_t i = 0; i < s.networks.size(); ++i)
        ASSERT_EQ(doc["networks"][i], ip::cidr_text(s.networks[i])) << i;
    EXPECT_EQ(doc["v4_addresses"], "7");
    EXPECT_EQ(doc["findings"], nlohmann::ordered_json::array());
    EXPECT_GT(out.lines, s.networks.size() / 20000);
    // In the very bytes the whole document written at once has.
    nlohmann::ordered_json whole = {{"networks", nlohmann::ordered_json::array()},
                                    {"v4_addresses", "7"},
                                    {"v6_addresses", "0"},
                                    {"findings", nlohmann::ordered_json::array()}};
    for (const ip::Network& net : s.networks)
        whole["networks"].push_back(ip::cidr_text(net));
    EXPECT_EQ(out.text, tarnkit::json::write(whole));
}

}  // namespace

namespace {

TEST(ReportDocuments, FindingsOfManyLinesAreWrittenWhole) {
    std::string list = "10.0.0.0/8\n";
    for (std::uint32_t i = 0; i < 100'000; ++i)
        list += ip::address_text({0, 0x0a000000u + i * 7}, 4) + "\n" +
                ip::address_text({0, 0x0a000000u + i * 7}, 4) + "\n";
    const pl::Summary s = pl::summarise(list);
    ASSERT_EQ(s.findings.size(), 2u);
    report::Out out;
    report::write_summary_json(s, out);
    nlohmann::ordered_json findings = nlohmann::ordered_json::array();
    for (const pl::Finding& f : s.findings)
        findings.push_back({{"severity", f.severity},
                            {"title", f.title},
                            {"detail", f.detail},
                            {"lines", f.lines}});
    const nlohmann::ordered_json whole = {{"networks", {"10.0.0.0/8"}},
                                          {"v4_addresses", "16777216"},
                                          {"v6_addresses", "0"},
                                          {"findings", findings}};
    EXPECT_EQ(out.text, tarnkit::json::write(whole));
}

}  // namespace

namespace {

namespace sn = tarnkit::subnet;

// A description's zones are a JSON array and, in CSV, one cell of the zones
// joined by spaces; its embedded text is always there, "" where there is none.
TEST(ReportRecords, ReverseZonesAndEmbeddedFollowArpa) {
    const std::vector<sn::NetworkDescription> records = {
        sn::describe("172.16.0.0/12"), sn::describe("2001:0:4136:e378:8000:63bf:3fff:fdd2")};
    const std::string teredo = "Teredo: server 65.54.227.120, client 192.0.2.45, port 40000";
    const std::string v6_zone =
        "2.d.d.f.f.f.f.3.f.b.3.6.0.0.0.8.8.7.3.e.6.3.1.4.0.0.0.0.1.0.0.2.ip6.arpa";
    std::string zones_cell;
    nlohmann::ordered_json zones = nlohmann::ordered_json::array();
    for (int i = 16; i < 32; ++i) {
        const std::string zone = std::to_string(i) + ".172.in-addr.arpa";
        zones_cell += (i == 16 ? "" : " ") + zone;
        zones.push_back(zone);
    }

    std::vector<nlohmann::ordered_json> docs;
    for (const auto& d : records) {
        std::string text;
        tarnkit::json::Writer w(text);
        report::write_record_json(d, w);
        docs.push_back(tarnkit::json::read(text));
    }
    EXPECT_EQ(docs[0]["reverse_zones"], zones);
    EXPECT_EQ(docs[0]["embedded"], "");
    EXPECT_EQ(docs[1]["reverse_zones"], nlohmann::ordered_json::array({v6_zone}));
    EXPECT_EQ(docs[1]["embedded"], teredo);
    const auto last_keys = [](const nlohmann::ordered_json& doc) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : doc.items())
            keys.push_back(key);
        return std::vector<std::string>(keys.end() - 4, keys.end());
    };
    EXPECT_EQ(last_keys(docs[0]),
              (std::vector<std::string>{"binary_mask", "arpa", "reverse_zones", "embedded"}));
    EXPECT_EQ(last_keys(docs[1]),
              (std::vector<std::string>{"private", "kind", "reverse_zones", "embedded"}));

    const std::string table = report::csv(report::records_table(records));
    const std::string header = table.substr(0, table.find("\r\n"));
    EXPECT_TRUE(header.ends_with(",binary_mask,arpa,reverse_zones,embedded")) << header;
    EXPECT_NE(table.find(",0.0.16.172.in-addr.arpa," + zones_cell + ",\r\n"), std::string::npos)
        << table;
    EXPECT_TRUE(table.ends_with(",,," + v6_zone + ",\"" + teredo + "\"\r\n")) << table;
}

}  // namespace

// What a spreadsheet would run as a formula is written as text there; what
// only holds such a character further on, and the kit's values, as they are.
TEST(ReportTables, CsvCellsThatLookLikeFormulasAreGuarded) {
    struct Case {
        std::string cell;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"\rReturn", "\"'\rReturn\""},
        {"a=b", "a=b"},
        {"10.0.0.0/8", "10.0.0.0/8"},
        {"2001:db8::/32", "2001:db8::/32"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const report::Table table{{{"Name", "name", false}},
                                  1,
                                  [&](std::size_t, report::Row& cells) { cells.set(0, c.cell); }};
        EXPECT_EQ(report::csv(table), "name\r\n" + c.written + "\r\n") << c.cell;
    }
}
