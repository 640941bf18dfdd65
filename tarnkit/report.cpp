#include "tarnkit/report.hpp"

#include <algorithm>
#include <array>

#include "tarnkit/ip.hpp"

namespace tarnkit::report {

namespace {

using subnet::Count;
using subnet::digits;
using subnet::NetworkDescription;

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

// Bytes that make a CSV field need quotes: comma, double quote, CR and LF.
constexpr auto QUOTED = [] {
    std::array<bool, 256> quoted{};
    quoted[','] = quoted['"'] = quoted['\r'] = quoted['\n'] = true;
    return quoted;
}();

void append_csv_field(std::string_view field, std::string& out) {
    bool quote = false;
    for (char c : field)
        quote |= QUOTED[static_cast<unsigned char>(c)];
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

Count block_size(const ip::Network& net) {
    return Count(1) << (ip::width(net.version) - net.prefix);
}

}  // namespace

void write_csv(const Table& table, std::string& out, const std::function<void()>& after_line) {
    const std::size_t n = table.columns.size();
    Row row_cells(n);
    for (std::size_t c = 0; c < n; ++c) {
        if (c > 0) out += ',';
        append_csv_field(table.columns[c].key, out);
    }
    out += "\r\n";
    for (std::size_t row = 0; row < table.rows; ++row) {
        table.fill(row, row_cells);
        for (std::size_t c = 0; c < n; ++c) {
            if (c > 0) out += ',';
            append_csv_field(row_cells.cells[c], out);
        }
        out += "\r\n";
        if (after_line) after_line();
    }
}

std::string csv(const Table& table) {
    std::string out;
    write_csv(table, out);
    return out;
}

Table records_table(const std::vector<NetworkDescription>& records) {
    Table t{{}, records.size(), [&records](std::size_t row, Row& cells) {
                record_cells(records[row], cells);
            }};
    for (const char* field : RECORD_FIELDS)
        t.columns.push_back({field, field, false});
    return t;
}

Table blocks_table(const std::vector<std::string>& cidrs, bool grouped_counts) {
    return {{{"Network", "network", false},
             {"First address", "first_address", false},
             {"Last address", "last_address", false},
             {"Addresses", "addresses", true}},
            cidrs.size(),
            [&cidrs, grouped_counts](std::size_t row, Row& cells) {
                const ip::Network net = ip::parse_network(cidrs[row]);
                const Count size = block_size(net);
                cells.cells[0] = cidrs[row];
                cells.make(1, ip::address_text(ip::network_address(net), net.version));
                cells.make(2, ip::address_text(ip::last_address(net), net.version));
                cells.make(3, grouped_counts ? subnet::grouped(size) : digits(size));
            }};
}

Table plan_table(const plan::Plan& p, const std::vector<NetworkDescription>& free) {
    return {{{"Status", "status", false},
             {"Name", "name", false},
             {"Hosts", "hosts", true},
             {"Network", "network", false},
             {"First usable", "first", false},
             {"Last usable", "last", false},
             {"Usable", "usable", true},
             {"Addresses", "total", true}},
            p.allocations.size() + free.size(),
            [&p, &free](std::size_t row, Row& cells) {
                const bool allocated = row < p.allocations.size();
                const NetworkDescription& d =
                    allocated ? p.allocations[row].block : free[row - p.allocations.size()];
                cells.cells = {allocated ? "allocated" : "free",
                               allocated ? std::string_view(p.allocations[row].name) : "",
                               {},
                               d.cidr,
                               d.first,
                               d.last,
                               {},
                               {}};
                cells.make(2, allocated ? digits(p.allocations[row].hosts) : "");
                cells.make(6, digits(d.usable));
                cells.make(7, digits(d.total));
            }};
}

Count block_addresses(const std::vector<std::string>& cidrs) {
    Count total = 0;
    for (const std::string& cidr : cidrs)
        total += block_size(ip::parse_network(cidr));
    return total;
}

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

Json findings_json(const std::vector<plan::Finding>& findings) {
    Json out = Json::array();
    for (const plan::Finding& f : findings)
        out.push_back({{"severity", f.severity},
                       {"title", f.title},
                       {"detail", f.detail},
                       {"lines", f.lines}});
    return out;
}

std::string lines_text(const std::vector<int>& lines, std::size_t most) {
    if (lines.size() == 1) return "line " + std::to_string(lines[0]);
    std::string out = "lines ";
    const std::size_t shown = std::min(lines.size(), most);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += i + 1 == lines.size() ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    if (lines.size() > shown) out += " and " + subnet::grouped(lines.size() - shown) + " more";
    return out;
}

Json summary_json(const plan::Summary& s) {
    return {{"networks", s.networks},
            {"v4_addresses", digits(s.v4_addresses)},
            {"v6_addresses", digits(s.v6_addresses)},
            {"findings", findings_json(s.findings)}};
}

Json free_json(std::string_view parent, const plan::FreeSpace& f) {
    return {{"parent", parent},
            {"free", f.free},
            {"free_addresses", digits(f.free_addresses)},
            {"findings", findings_json(f.findings)}};
}

Json plan_json(std::string_view parent, const plan::Plan& p) {
    Json allocations = Json::array();
    for (const plan::Allocation& a : p.allocations)
        allocations.push_back(
            {{"name", a.name}, {"hosts", digits(a.hosts)}, {"block", record_json(a.block)}});
    return {{"parent", parent}, {"allocations", std::move(allocations)}, {"free", p.free}};
}

std::string summary_csv(const plan::Summary& s) {
    return csv(blocks_table(s.networks, false));
}

std::string free_csv(const plan::FreeSpace& f) {
    return csv(blocks_table(f.free, false));
}

std::string plan_csv(const plan::Plan& p) {
    std::vector<NetworkDescription> free;
    free.reserve(p.free.size());
    for (const std::string& cidr : p.free)
        free.push_back(subnet::describe(cidr));
    return csv(plan_table(p, free));
}

}  // namespace tarnkit::report
