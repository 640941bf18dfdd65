#include "apps/ip/records.hpp"

#include "tarnkit/ip.hpp"

namespace tarnwick_ip {

namespace ip = tarnkit::ip;
using tarnkit::subnet::digits;
using tarnkit::subnet::grouped;

namespace {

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
