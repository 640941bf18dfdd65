#include "apps/ip/records.hpp"

#include "tarnkit/ip.hpp"

namespace tarnwick_ip {

namespace ip = tarnkit::ip;
using tarnkit::subnet::digits;
using tarnkit::subnet::grouped;

namespace {

// The record fields in record_json's order, as text for a table cell.
constexpr const char* RECORD_FIELDS[] = {"input",       "version",  "network",   "prefix",  "cidr",
                                         "netmask",     "wildcard", "broadcast", "first",   "last",
                                         "total",       "usable",   "address",   "private", "kind",
                                         "binary_mask", "arpa"};

void record_cells(const NetworkDescription& d, Row& row) {
    auto& cells = row.cells;
    cells[0] = d.input;
    row.make(1, std::to_string(d.version));
    cells[2] = d.network;
    row.make(3, std::to_string(d.prefix));
    cells[4] = d.cidr;
    cells[5] = d.netmask;
    cells[6] = d.wildcard;
    cells[7] = d.broadcast;
    cells[8] = d.first;
    cells[9] = d.last;
    row.make(10, digits(d.total));
    row.make(11, digits(d.usable));
    cells[12] = d.address;
    cells[13] = d.is_private ? "true" : "false";
    cells[14] = d.kind;
    cells[15] = d.binary_mask ? std::string_view(*d.binary_mask) : "";
    cells[16] = d.arpa ? std::string_view(*d.arpa) : "";
}

// "line 4", "lines 1 and 4", "lines 1, 2, …, 10 and 7 more".
std::string lines_text(const std::vector<int>& lines) {
    constexpr std::size_t most = 10;
    if (lines.size() == 1) return "line " + std::to_string(lines[0]);
    std::string out = "lines ";
    const std::size_t shown = std::min(lines.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += i + 1 == lines.size() ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    if (lines.size() > shown) out += " and " + grouped(lines.size() - shown) + " more";
    return out;
}

}  // namespace

Json record_json(const NetworkDescription& d) {
    Json j;
    j["input"] = d.input;
    j["version"] = d.version;
    j["network"] = d.network;
    j["prefix"] = d.prefix;
    j["cidr"] = d.cidr;
    j["netmask"] = d.netmask;
    j["wildcard"] = d.wildcard;
    j["broadcast"] = d.broadcast;
    j["first"] = d.first;
    j["last"] = d.last;
    j["total"] = digits(d.total);
    j["usable"] = digits(d.usable);
    j["address"] = d.address;
    j["private"] = d.is_private;
    j["kind"] = d.kind;
    if (d.binary_mask) j["binary_mask"] = *d.binary_mask;
    if (d.arpa) j["arpa"] = *d.arpa;
    return j;
}

Table records_table(const std::vector<NetworkDescription>& records) {
    Table t{{}, records.size(), [&records](std::size_t row, Row& cells) {
                record_cells(records[row], cells);
            }};
    for (const char* field : RECORD_FIELDS)
        t.columns.push_back({field, field, false});
    return t;
}

Table subnets_table(const std::vector<NetworkDescription>& records) {
    return {{{"Network", "cidr", false},
             {"First usable", "first", false},
             {"Last usable", "last", false},
             {"Broadcast", "broadcast", false},
             {"Usable", "usable", true}},
            records.size(),
            [&records](std::size_t row, Row& cells) {
                const NetworkDescription& d = records[row];
                cells.cells = {d.cidr, d.first, d.last, d.broadcast, {}};
                cells.make(4, grouped(d.usable));
            }};
}

void write_description(const NetworkDescription& d, std::string_view line_break, Output& out) {
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Network", d.cidr},
        {"Address", d.address},
        {"Family", "IPv" + std::to_string(d.version)},
        {"Netmask", d.netmask},
        {"Wildcard", d.wildcard},
        {"Broadcast", d.broadcast},
        {"First usable", d.first},
        {"Last usable", d.last},
        {"Addresses", grouped(d.total)},
        {"Usable", grouped(d.usable)},
        {"Kind", d.kind},
        {"Private", d.is_private ? "yes" : "no"},
    };
    if (d.binary_mask) rows.emplace_back("Binary mask", *d.binary_mask);
    if (d.arpa) rows.emplace_back("Reverse name", *d.arpa);
    std::size_t label_width = 0;
    for (const auto& [label, value] : rows)
        label_width = std::max(label_width, label.size());
    for (const auto& [label, value] : rows) {
        out += label;
        out.text.append(label_width + 2 - label.size(), ' ');
        out += value;
        out += line_break;
    }
}

Table blocks_table(const std::vector<std::string>& cidrs, bool grouped_counts) {
    return {{{"Network", "network", false},
             {"First address", "first_address", false},
             {"Last address", "last_address", false},
             {"Addresses", "addresses", true}},
            cidrs.size(),
            [&cidrs, grouped_counts](std::size_t row, Row& cells) {
                const ip::Network net = ip::parse_network(cidrs[row]);
                const Count size = Count(1) << (ip::width(net.version) - net.prefix);
                cells.cells[0] = cidrs[row];
                cells.make(1, ip::address_text(ip::network_address(net), net.version));
                cells.make(2, ip::address_text(ip::last_address(net), net.version));
                cells.make(3, grouped_counts ? grouped(size) : digits(size));
            }};
}

Count block_addresses(const std::vector<std::string>& cidrs) {
    Count total = 0;
    for (const std::string& cidr : cidrs) {
        const ip::Network net = ip::parse_network(cidr);
        total += Count(1) << (ip::width(net.version) - net.prefix);
    }
    return total;
}

Json findings_json(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const Finding& f : findings)
        out.push_back({{"severity", f.severity},
                       {"title", f.title},
                       {"detail", f.detail},
                       {"lines", f.lines}});
    return out;
}

void write_findings(const std::vector<Finding>& findings, std::string_view line_break,
                    std::string& out) {
    for (const Finding& f : findings) {
        out += f.severity + ": " + f.title + " (" + lines_text(f.lines) + ")";
        out += line_break;
        out += "  " + f.detail;
        out += line_break;
    }
}

}  // namespace tarnwick_ip
