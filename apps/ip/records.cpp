#include "apps/ip/records.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "tarnkit/report.hpp"

namespace tarnwick_ip {

namespace ip = tarnkit::ip;
using tarnkit::subnet::digits;
using tarnkit::subnet::grouped;

std::string_view cidr_view(const ip::Network& net, char (&buffer)[ip::max_cidr_text]) {
    return {buffer, static_cast<std::size_t>(ip::write_cidr(buffer, net) - buffer)};
}

std::string_view address_view(const ip::Address& a, char (&buffer)[ip::max_text]) {
    return {buffer,
            static_cast<std::size_t>(ip::write_address(buffer, a.value, a.version) - buffer)};
}

Table subnets_table(std::span<const NetworkDescription> records) {
    return {{{"Network", "cidr", false},
             {"First usable", "first", false},
             {"Last usable", "last", false},
             {"Broadcast", "broadcast", false},
             {"Usable", "usable", true}},
            records.size(),
            [records](std::size_t row, Row& cells) {
                const NetworkDescription& d = records[row];
                cells.cells = {d.cidr, d.first, d.last, d.broadcast, {}};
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

void write_record_json(const NetworkDescription& d, tarnkit::json::Writer& w) {
    const auto field = [&w](std::string_view key, const auto& value) {
        w.key(key);
        w.value(value);
    };
    w.open_object();
    field("input", d.input);
    field("version", d.version);
    field("network", d.network);
    field("prefix", d.prefix);
    field("cidr", d.cidr);
    field("netmask", d.netmask);
    field("wildcard", d.wildcard);
    field("broadcast", d.broadcast);
    field("first", d.first);
    field("last", d.last);
    field("total", digits(d.total));
    field("usable", digits(d.usable));
    field("address", d.address);
    field("private", d.is_private);
    field("kind", d.kind);
    if (d.binary_mask) field("binary_mask", *d.binary_mask);
    if (d.arpa) field("arpa", *d.arpa);
    w.close();
}

void write_findings(const std::vector<Finding>& findings, std::string_view line_break, Out& out) {
    for (const Finding& f : findings) {
        out += f.severity;
        out += ": ";
        out += f.title;
        out += " (";
        out += tarnkit::report::lines_text(f.lines);
        out += ")";
        out += line_break;
        out += "  ";
        out += f.detail;
        out += line_break;
        out.line_done();
    }
}

}  // namespace tarnwick_ip
