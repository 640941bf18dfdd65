/*
 * Turns the kit's results into what a person or a table writer reads: a split as a Table whose
 * rows are filled on demand, one network as aligned labels and values, findings as two-line
 * entries. The two text writers append to an Out and call line_done(), where an Out may pass its
 * text on.
 */
#include "apps/ip/records.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "tarnkit/error.hpp"
#include "tarnkit/report.hpp"

namespace tarnwick_ip {

namespace ip = tarnkit::ip;
using tarnkit::subnet::digits;
using tarnkit::subnet::grouped;

Table subnets_table(std::span<const NetworkDescription> records) {
    return {{{"Network", "cidr", false},
             {"First usable", "first", false},
             {"Last usable", "last", false},
             {"Broadcast", "broadcast", false},
             {"Usable", "usable", true}},
            records.size(),
            [records](std::size_t row, Row& cells) {
                // The lambda holds the span, not the records, so those must outlive the table.
                const NetworkDescription& d = records[row];
                cells.cells = {d.cidr, d.first, d.last, d.broadcast, {}};
                // The four texts are views into the record; the count is a temporary string, so it
                // goes through set() and not as a view that would dangle.
                cells.set(4, grouped(d.usable));
            }};
}

void write_description(const NetworkDescription& d, std::string_view line_break, Out& out) {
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
    // The zones in one line: the zone, or the first to the last and how many.
    if (d.reverse_zones.size() == 1)
        rows.emplace_back("Reverse zones", d.reverse_zones.front());
    else if (!d.reverse_zones.empty())
        rows.emplace_back("Reverse zones",
                          d.reverse_zones.front() + " to " + d.reverse_zones.back() + " (" +
                              tarnkit::subnet::counted(d.reverse_zones.size(), "zone") + ")");
    if (!d.embedded.empty()) rows.emplace_back("Embedded", d.embedded);
    // The widest label sets the column: with "Reverse zones" (13) the widest, "Kind" (4) is
    // followed by 13 + 2 - 4 = 11 spaces.
    std::size_t label_width = 0;
    for (const auto& [label, value] : rows)
        label_width = std::max(label_width, label.size());
    for (const auto& [label, value] : rows) {
        out += label;
        out.text.append(label_width + 2 - label.size(), ' ');
        out += value;
        out += line_break;
    }
    out.line_done();
}

void write_findings(const std::vector<Finding>& findings, std::string_view line_break, Out& out,
                    std::string_view numbered) {
    for (const Finding& f : findings) {
        out += f.severity;
        out += ": ";
        out += f.title;
        out += " (";
        out += tarnkit::report::lines_text(f.lines, 10, numbered);
        out += ")";
        out += line_break;
        out += "  ";
        // shown() keeps a name's escape sequences in the detail from reaching the terminal as
        // such.
        out += tarnkit::shown(f.detail);
        out += line_break;
        out.line_done();
    }
}

}  // namespace tarnwick_ip
