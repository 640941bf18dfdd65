/*
 * Runs the commands of tarnwick-ip: each run_ function reads its operands, asks the kit for the
 * answer and writes it into an Outcome in the format asked for. The COMMANDS table ties names and
 * operand counts to these functions; the argument reader chooses a row by it, which is why the
 * functions index their required operands without a test. Answers gather in o.out, messages that
 * must stay apart from them in o.err, and o.status is set only where the answer itself is a
 * verdict. Refused input leaves through exceptions, not through the status.
 */
#include "apps/ip/commands.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/ip/list_file.hpp"
#include "apps/ip/records.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/plan_document.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/tarnkit.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnwick_ip {

namespace {

namespace ip = tarnkit::ip;
namespace json = tarnkit::json;
namespace plan = tarnkit::plan;
namespace report = tarnkit::report;
namespace subnet = tarnkit::subnet;

constexpr std::string_view NL = json::LINE_BREAK;

// An address operand as the kit's range reader takes it: trimmed.
ip::Address address_operand(std::string_view text) {
    return ip::parse_address(tarnkit::utf8::trim(text));
}

// The list of a list command: its FILE operand at `at`, or standard input.
std::string list_operand(const Arguments& args, std::size_t at) {
    // Fewer operands than `at` needs mean that the optional FILE was left out, and "-" then stands
    // for standard input.
    return read_list_file(at < args.operands.size() ? args.operands[at] : "-");
}

void write_line(std::string_view text, Out& out) {
    out += text;
    out += NL;
    out.line_done();
}

void write_count_line(std::string_view label, const Count& n, Out& out) {
    out += label;
    out += ": ";
    out += subnet::grouped(n);
    out += NL;
    out.line_done();
}

// Findings below a text report, after a blank line; on standard error for CSV.
void write_findings_for(const Arguments& args, const std::vector<Finding>& findings, Outcome& o) {
    // Without this, a text report with no findings would end in a stray blank line.
    if (findings.empty()) return;
    // Keeps standard output a pure table for whatever reads the CSV. JSON does not come this way,
    // as the callers return before this call.
    if (args.format == Format::csv) return write_findings(findings, NL, o.err);
    o.out += NL;
    write_findings(findings, NL, o.out);
}

// A text table of blocks, or `none` when there are none.
void write_blocks_text(std::span<const ip::Network> blocks, std::string_view none, Out& out) {
    if (blocks.empty())
        write_line(none, out);
    else
        write_text(report::blocks_table(blocks, true), NL, out);
}

// ---- One network

void write_record(const Arguments& args, const NetworkDescription& d, Outcome& o) {
    if (args.format == Format::json) {
        // The writer appends to the text of o.out itself, so what is added to o.out before or
        // after lands in the right order in one buffer.
        json::Writer w(o.out.text);
        write_record_json(d, w);
        o.out += NL;
    } else if (args.format == Format::csv) {
        // A span of length 1 makes the one network a table of one row, with the same columns as a
        // split.
        report::write_csv(report::records_table({&d, 1}), o.out);
    } else {
        write_description(d, NL, o.out);
    }
}

void run_describe(const Arguments& args, Outcome& o) {
    write_record(args, subnet::describe(args.operands[0]), o);
}

void run_fit(const Arguments& args, Outcome& o) {
    write_record(args, subnet::fit(args.operands[0], args.operands[1]), o);
}

void run_split(const Arguments& args, Outcome& o) {
    const std::vector<NetworkDescription> subnets =
        subnet::split(args.operands[0], args.operands[1]);
    if (args.format == Format::csv) return report::write_csv(report::records_table(subnets), o.out);
    if (args.format == Format::text) return write_text(subnets_table(subnets), NL, o.out);
    char buffer[ip::max_cidr_text];
    json::Writer w(o.out.text);
    w.open_object();
    w.key("network");
    w.value(cidr_view(ip::read_network(args.operands[0]), buffer));
    w.key("prefix");
    // Taken from the first result, not from the operand, so "/26" and "26" both give 26; the list
    // must therefore not be empty.
    w.value(subnets.front().prefix);
    w.key("subnets");
    w.open_array();
    for (const NetworkDescription& d : subnets) {
        write_record_json(d, w);
        o.out.line_done();
    }
    w.close();
    w.close();
    o.out += NL;
}

void run_contains(const Arguments& args, Outcome& o) {
    const ip::Network net = ip::read_network(args.operands[0]);
    const ip::Address address = address_operand(args.operands[1]);
    const bool inside = ip::contains(net, address);
    // The status follows the answer in every format, as it is set before the format is looked at.
    // Two branches are enough below, since the command's row in COMMANDS makes read_arguments
    // refuse --csv.
    o.status = inside ? 0 : 1;
    // Two buffers, because both texts are in use at the same time.
    char network_buffer[ip::max_cidr_text], address_buffer[ip::max_text];
    const std::string_view network_text = cidr_view(net, network_buffer);
    const std::string_view address_text = address_view(address, address_buffer);
    if (args.format == Format::json) {
        json::Writer w(o.out.text);
        w.open_object();
        w.key("network");
        w.value(network_text);
        w.key("address");
        w.value(address_text);
        w.key("contains");
        w.value(inside);
        w.close();
        o.out += NL;
    } else {
        o.out += address_text;
        o.out += inside ? " is inside " : " is not inside ";
        o.out += network_text;
        write_line(".", o.out);
    }
}

void run_reverse(const Arguments& args, Outcome& o) {
    const NetworkDescription d = subnet::describe(args.operands[0]);
    // Builds the table in place: one column, one row a zone and a function that fills a row on
    // demand. The function refers to d, which lives until write_csv has returned.
    if (args.format == Format::csv)
        return report::write_csv(
            {{{"Zone", "zone", false}},
             d.reverse_zones.size(),
             [&d](std::size_t row, Row& cells) { cells.cells[0] = d.reverse_zones[row]; }},
            o.out);
    if (args.format == Format::text) {
        for (const std::string& zone : d.reverse_zones)
            write_line(zone, o.out);
        return;
    }
    char buffer[ip::max_cidr_text];
    json::Writer w(o.out.text);
    w.open_object();
    w.key("network");
    w.value(cidr_view(d.value, buffer));
    w.key("reverse_zones");
    w.open_array();
    for (const std::string& zone : d.reverse_zones)
        w.value(zone);
    w.close();
    w.close();
    o.out += NL;
}

void run_eui64(const Arguments& args, Outcome& o) {
    const ip::Address address = subnet::eui64_address(args.operands[0], args.operands[1]);
    char address_buffer[ip::max_text];
    const std::string_view address_text = address_view(address, address_buffer);
    // Only JSON is left after this, since --csv is refused for this command by its row in
    // COMMANDS.
    if (args.format == Format::text) return write_line(address_text, o.out);
    char prefix_buffer[ip::max_cidr_text];
    json::Writer w(o.out.text);
    w.open_object();
    w.key("prefix");
    w.value(cidr_view(ip::read_network(args.operands[0]), prefix_buffer));
    w.key("mac");
    // The MAC as it was typed, only trimmed; its separators are not brought into one form.
    w.value(tarnkit::utf8::trim(args.operands[1]));
    w.key("address");
    w.value(address_text);
    w.close();
    o.out += NL;
}

// ---- Lists

void run_summarise(const Arguments& args, Outcome& o) {
    const plan::Summary s = plan::summarise(list_operand(args, 0));
    if (args.format == Format::json) {
        report::write_summary_json(s, o.out);
        o.out += NL;
        return;
    }
    if (args.format == Format::csv) {
        report::write_summary_csv(s, o.out);
    } else {
        write_blocks_text(s.networks, "The list holds no addresses.", o.out);
        o.out += NL;
        write_count_line("IPv4 addresses", s.v4_addresses, o.out);
        write_count_line("IPv6 addresses", s.v6_addresses, o.out);
    }
    write_findings_for(args, s.findings, o);
}

void run_free(const Arguments& args, Outcome& o) {
    const plan::FreeSpace f = plan::free_space(args.operands[0], list_operand(args, 1));
    // free_space takes the operand as text, so the parent is read a second time for its own form,
    // which the JSON object and the "is free" message need.
    const ip::Network parent = plan::read_parent(args.operands[0]);
    if (args.format == Format::json) {
        report::write_free_json(parent, f, o.out);
        o.out += NL;
        return;
    }
    if (args.format == Format::csv) {
        report::write_free_csv(f, o.out);
    } else {
        char buffer[ip::max_cidr_text];
        write_blocks_text(
            f.free, "Nothing in " + std::string(cidr_view(parent, buffer)) + " is free.", o.out);
        o.out += NL;
        write_count_line("Free addresses", f.free_addresses, o.out);
    }
    write_findings_for(args, f.findings, o);
}

Table allocations_table(const plan::Plan& p) {
    return {{{"Name", "name", false},
             {"Hosts", "hosts", true},
             {"Network", "network", false},
             {"First usable", "first", false},
             {"Last usable", "last", false},
             {"Usable", "usable", true}},
            p.allocations.size(),
            [&p](std::size_t row, Row& cells) {
                const plan::Allocation& a = p.allocations[row];
                // The two empty cells, 1 and 5, are filled just below: their text is made for each
                // row, while the other cells show strings that the plan itself holds. The plan
                // must therefore outlive the table.
                cells.cells = {a.name, {}, a.block.cidr, a.block.first, a.block.last, {}};
                cells.set(1, subnet::grouped(a.hosts));
                cells.set(5, subnet::grouped(a.block.usable));
            }};
}

void run_plan(const Arguments& args, Outcome& o) {
    const plan::Plan p = plan::allocate(args.operands[0], list_operand(args, 1), args.nibble);
    const ip::Network parent = plan::read_parent(args.operands[0]);
    if (args.format == Format::json) {
        report::write_plan_json(parent, p, o.out);
        o.out += NL;
        return;
    }
    if (args.format == Format::csv) {
        report::write_plan_csv(p, o.out);
    } else {
        if (p.allocations.empty())
            write_line("There are no requests.", o.out);
        else
            write_text(allocations_table(p), NL, o.out);
        o.out += NL;
        char buffer[ip::max_cidr_text];
        o.out += "Left free in ";
        o.out += cidr_view(parent, buffer);
        write_line(":", o.out);
        write_blocks_text(p.free, "nothing.", o.out);
    }
    write_findings_for(args, p.findings, o);
}

// ---- Plan documents

// The plan document of the PLAN operand: a file, or standard input for "-".
plan::Document document_operand(const std::string& name) {
    // Standard input has no path to load, so its text is read whole and then parsed; a named file
    // goes through load_document.
    if (name == "-") return plan::read_document(read_list_file(name));
    return plan::load_document(tarnkit::utf8::path(name));
}

// Findings of a plan document, which number its blocks: "(blocks 2 and 5)".
void write_block_findings(const std::vector<Finding>& findings, Out& out) {
    write_findings(findings, NL, out, "block");
}

void run_check(const Arguments& args, Outcome& o) {
    const plan::Document doc = document_operand(args.operands[0]);
    const std::vector<Finding> findings = plan::check(doc);
    const Count free = plan::block_addresses(plan::free_blocks(doc));
    // One finding of severity "warning" is enough for status 1; a plan with notices alone still
    // gives 0. This is set before the formats part, so JSON gives the same status.
    o.status = std::any_of(findings.begin(), findings.end(),
                           [](const Finding& f) { return f.severity == "warning"; })
                   ? 1
                   : 0;
    char buffer[ip::max_cidr_text];
    const std::string_view parent = cidr_view(doc.parent, buffer);
    if (args.format == Format::json) {
        json::Writer w(o.out.text);
        w.open_object();
        w.key("parent");
        w.value(parent);
        w.key("blocks");
        w.value(static_cast<long long>(doc.blocks.size()));
        w.key("free_addresses");
        // Written as a string of digits, since an IPv6 count can pass 2^53, above which many JSON
        // readers lose digits; a single /64 holds 2^64 addresses. The block count above fits a
        // plain number.
        w.value(subnet::digits(free));
        w.key("findings");
        report::write_findings_json(findings, w, o.out);
        w.close();
        o.out += NL;
        return;
    }
    o.out += parent;
    o.out += ": ";
    o.out += subnet::counted(doc.blocks.size(), "block");
    o.out += ", ";
    o.out += subnet::counted(free, "address", "addresses");
    write_line(" free.", o.out);
    o.out += NL;
    if (findings.empty()) return write_line("No findings.", o.out);
    write_block_findings(findings, o.out);
}

// The blocks of `after` that `before` does not hold: what place() added.
std::vector<plan::Block> placed_blocks(const plan::Document& before, const plan::Document& after) {
    std::vector<plan::Block> out;
    std::set_difference(
        after.blocks.begin(), after.blocks.end(), before.blocks.begin(), before.blocks.end(),
        std::back_inserter(out),
        [](const plan::Block& a, const plan::Block& b) { return a.network < b.network; });
    return out;
}

Table placed_table(const std::vector<plan::Block>& blocks) {
    return {{{"Name", "name", false},
             {"Network", "network", false},
             {"First usable", "first", false},
             {"Last usable", "last", false},
             {"Usable", "usable", true}},
            blocks.size(),
            [&blocks](std::size_t row, Row& cells) {
                // The description ends with this call, so its texts go through set, while the name
                // stays in `blocks` and is assigned directly; `blocks` must outlive the table.
                const NetworkDescription d = subnet::describe(blocks[row].network);
                cells.cells[0] = blocks[row].name;
                cells.set(1, d.cidr);
                cells.set(2, d.first);
                cells.set(3, d.last);
                cells.set(4, subnet::grouped(d.usable));
            }};
}

void run_place(const Arguments& args, Outcome& o) {
    const std::string& name = args.operands[0];
    // Both tests come before any reading, so a call that cannot work does not first wait for
    // standard input.
    if (name == "-" && args.write)
        tarnkit::refuse("--write needs a PLAN file to write over, not standard input.");
    // Standard input can be read only once. Leaving FILE out means standard input too, so "place
    // -" is refused just like "place - -".
    if (name == "-" && (args.operands.size() < 2 || args.operands[1] == "-"))
        tarnkit::refuse(
            "The plan comes from standard input, so the requests must come from a "
            "FILE.");
    const plan::Document before = document_operand(name);
    // `before` is kept beside the new plan, to tell later which blocks were added. A refusal here
    // leaves the file untouched, as nothing has been written yet.
    const plan::Document after = plan::place(before, list_operand(args, 1));
    const std::vector<Finding> findings = plan::check(after);
    // Without --write the answer is the new plan document itself, whatever the format asked for,
    // so findings go to standard error and the output can be fed to another command as its PLAN.
    if (!args.write) {
        o.out += plan::document_text(after);
        o.out += NL;
        if (!findings.empty()) write_block_findings(findings, o.err);
        return;
    }
    try {
        plan::save_document(tarnkit::utf8::path(name), after);
    } catch (const tarnkit::InputError&) {
        // A refusal already has its own message and passes unchanged; this handler stands first so
        // that the general one below cannot wrap it in a second message.
        throw;
    } catch (const std::exception& e) {
        tarnkit::refuse("The plan could not be written to " + tarnkit::shown(name) + ": " +
                        e.what());
    }
    // Comes after the save, so blocks are reported as placed only once the file holds them.
    const std::vector<plan::Block> placed = placed_blocks(before, after);
    if (args.format == Format::json) {
        std::vector<ip::Network> networks;
        for (const plan::Block& b : placed)
            networks.push_back(b.network);
        json::Writer w(o.out.text);
        w.open_object();
        w.key("placed");
        report::write_cidrs_json(networks, w, o.out);
        w.key("findings");
        report::write_findings_json(findings, w, o.out);
        w.close();
        o.out += NL;
        return;
    }
    o.out += "Placed ";
    o.out += subnet::counted(placed.size(), "block");
    o.out += " in ";
    o.out += tarnkit::shown(name);
    write_line(placed.empty() ? "." : ":", o.out);
    if (!placed.empty()) write_text(placed_table(placed), NL, o.out);
    if (findings.empty()) return;
    o.out += NL;
    write_block_findings(findings, o.out);
}

// ---- Ranges

// The members of a range's JSON object after any "line": its ends, the
// addresses it holds and its blocks.
void write_range_members(const ip::Address& first, const ip::Address& last,
                         std::span<const ip::Network> blocks, json::Writer& w, Out& out) {
    // One buffer serves both ends: the first view is handed to the writer before the second call
    // fills the buffer again. Taking both views first would need two buffers.
    char buffer[ip::max_text];
    w.key("first");
    w.value(address_view(first, buffer));
    w.key("last");
    w.value(address_view(last, buffer));
    w.key("addresses");
    w.value(subnet::digits(plan::block_addresses(blocks)));
    w.key("networks");
    report::write_cidrs_json(blocks, w, out);
}

void run_range(const Arguments& args, Outcome& o) {
    const std::vector<ip::Network> blocks =
        plan::range_to_cidrs(args.operands[0], args.operands[1]);
    if (args.format == Format::csv)
        return report::write_csv(report::blocks_table(blocks, false), o.out);
    if (args.format == Format::text) {
        write_text(report::blocks_table(blocks, true), NL, o.out);
        o.out += NL;
        return write_count_line("Addresses", plan::block_addresses(blocks), o.out);
    }
    json::Writer w(o.out.text);
    w.open_object();
    // range_to_cidrs gives only the blocks, so the ends are read from the operands again for
    // "first" and "last".
    write_range_members(address_operand(args.operands[0]), address_operand(args.operands[1]),
                        blocks, w, o.out);
    w.close();
    o.out += NL;
}

// The ranges of a list with their blocks, all of them one after another.
struct ListRanges {
    std::vector<plan::AddressRange> ranges;
    std::vector<ip::Network> blocks;
    // Running totals, one a range: ranges of 2, 1 and 3 blocks give 2, 3, 6.
    std::vector<std::size_t> ends;  // where each range's blocks end in `blocks`

    std::span<const ip::Network> blocks_of(std::size_t range) const {
        // A range begins where the one before it ends; with ends 2, 3, 6, range 1 begins at 2 and
        // has 1 block. `range` must be less than ends.size().
        const std::size_t begin = range == 0 ? 0 : ends[range - 1];
        return std::span(blocks).subspan(begin, ends[range] - begin);
    }
};

ListRanges read_list_ranges(std::string_view list) {
    ListRanges out;
    out.ranges = plan::read_ranges(list);
    out.ends.reserve(out.ranges.size());
    for (const plan::AddressRange& range : out.ranges) {
        const std::vector<ip::Network> blocks = plan::range_blocks(range);
        out.blocks.insert(out.blocks.end(), blocks.begin(), blocks.end());
        // One end is added for each range, so `ends` and `ranges` share their indexes.
        out.ends.push_back(out.blocks.size());
    }
    return out;
}

// The blocks table with the line of each block's range in a first column.
Table list_ranges_table(const ListRanges& list, bool grouped) {
    Table blocks = report::blocks_table(list.blocks, grouped);
    // The table has a row for each block, not for each range; its fill function is set below, once
    // the columns are joined.
    Table out{{{"Line", "line", true}}, blocks.rows, {}};
    out.columns.insert(out.columns.end(), blocks.columns.begin(), blocks.columns.end());
    // The block's own cells, kept in a row of their own until the next row.
    auto block = std::make_shared<Row>(blocks.columns.size());
    // Refers to `list`, so the caller's ListRanges must outlive the table. Behind the shared
    // pointer the row can be written although the lambda's own members are constant, and it lives
    // as long as the function, so cells that point into it stay good until the next row is filled.
    out.fill = [&list, fill = std::move(blocks.fill), block](std::size_t row, Row& cells) {
        // Finds the first end above `row`, which marks the range that the block belongs to: with
        // ends 2, 3, 6, row 1 gives range 0 and row 2 gives range 1. An end is one past the
        // range's last block, so lower_bound would wrongly put row 2 in range 0.
        const auto range = std::upper_bound(list.ends.begin(), list.ends.end(), row);
        const int line = list.ranges[static_cast<std::size_t>(range - list.ends.begin())].line;
        // to_chars writes into the row's own room for cell 0 and returns the end of the digits,
        // which tells show how far they reach.
        cells.show(0, std::to_chars(cells.room(0), cells.room(0) + Row::ROOM, line).ptr);
        fill(row, *block);
        // Shifts the block's cells by one to leave cell 0 to the line; `cells` must have one more
        // cell than `block`.
        std::copy(block->cells.begin(), block->cells.end(), cells.cells.begin() + 1);
    };
    return out;
}

void run_range_list(const Arguments& args, Outcome& o) {
    const ListRanges list = read_list_ranges(list_operand(args, 0));
    if (args.format == Format::csv) return report::write_csv(list_ranges_table(list, false), o.out);
    if (args.format == Format::text) {
        if (list.ranges.empty())
            write_line("The list holds no ranges.", o.out);
        else
            write_text(list_ranges_table(list, true), NL, o.out);
        o.out += NL;
        return write_count_line("Addresses", plan::block_addresses(list.blocks), o.out);
    }
    json::Writer w(o.out.text);
    w.open_object();
    w.key("ranges");
    w.open_array();
    for (std::size_t i = 0; i < list.ranges.size(); ++i) {
        const plan::AddressRange& range = list.ranges[i];
        w.open_object();
        w.key("line");
        w.value(range.line);
        write_range_members(range.first, range.last, list.blocks_of(i), w, o.out);
        w.close();
    }
    w.close();
    w.close();
    o.out += NL;
}

// The order is that of --help. A name may have several rows, as range does with exactly 2 operands
// and with 0 or 1; the first row that takes the count wins, so the counts of one name must not
// overlap. The numbers are the least and most operands. The text before the function, when not
// empty, says why there is no table and makes read_arguments refuse --csv; a function whose text
// is empty has to handle CSV itself.
constexpr Command COMMANDS[] = {
    {"describe", "NETWORK", 1, 1,
     "The network's mask, wildcard, broadcast, first and last usable addresses, counts, kind, "
     "reverse zones and any address its bits carry (IPv4 in a 6to4, Teredo, NAT64, ISATAP or "
     "IPv4-mapped address, a MAC in an EUI-64 interface identifier). NETWORK is 10.0.0.5/24, "
     "10.0.0.5/255.255.255.0, \"10.0.0.5 255.255.255.0\" or 2001:db8::/48; host bits are kept "
     "as the address and cleared in the network.",
     "", run_describe},
    {"split", "NETWORK PREFIX", 2, 2,
     "The subnets of length PREFIX (26 or /26) inside NETWORK, in address order (at most 65,536 "
     "of them).",
     "", run_split},
    {"fit", "NETWORK HOSTS", 2, 2,
     "The smallest block at the start of NETWORK with room for HOSTS hosts.", "", run_fit},
    {"contains", "NETWORK ADDRESS", 2, 2,
     "Whether ADDRESS lies inside NETWORK; the answer is also the exit status.",
     "its answer is the exit status, or --json.", run_contains},
    {"reverse", "NETWORK", 1, 1,
     "The DNS zones that hold the PTR records of NETWORK, one a line: the in-addr.arpa zones of "
     "whole octets, the RFC 2317 zone of an IPv4 network longer than /24, the ip6.arpa zones of "
     "whole nibbles (at most 128 zones). In JSON {\"network\", \"reverse_zones\": [...]}, in "
     "CSV a zone column.",
     "", run_reverse},
    {"eui64", "PREFIX MAC", 2, 2,
     "The address that SLAAC forms in the IPv6 PREFIX, a /64 or shorter, for the MAC address MAC "
     "(00:11:22:33:44:55, 00-11-22-33-44-55 or 0011.2233.4455): its modified EUI-64 interface "
     "identifier (RFC 4291). In JSON {\"prefix\", \"mac\", \"address\"}.",
     "its answer is one address, or --json.", run_eui64},
    {"summarise", "[FILE]", 0, 1,
     "The fewest networks that hold exactly the addresses of a list, their address counts, and "
     "findings about the list: entries listed twice, inside others, overlapping, or with host "
     "bits set.",
     "", run_summarise},
    {"range", "FIRST LAST", 2, 2, "The fewest networks that cover FIRST to LAST.", "", run_range},
    {"range", "[FILE]", 0, 1,
     "The same for each range of a list, one a line (\"first-last\", \"first - last\", with an "
     "en dash, or \"first last\"), in the list's order: each network with the line of its "
     "range, in a Line column, a \"line\" field in CSV, or in JSON {\"ranges\": [{\"line\", "
     "\"first\", \"last\", \"addresses\", \"networks\"}...]}. With one operand, range reads "
     "the list from FILE.",
     "", run_range_list},
    {"free", "PARENT [FILE]", 1, 2,
     "The blocks of PARENT that no entry of a list uses, with the list's findings (and entries "
     "outside PARENT).",
     "", run_free},
    {"plan", "PARENT [FILE]", 1, 2,
     "Blocks inside PARENT for a list of requests, placed largest first, each at the lowest "
     "free address, and what is left free, with the plan's findings: requests rounded to nibble "
     "boundaries, names given twice. In an IPv6 parent a request of hosts gets a /64 at least.",
     "", run_plan},
    {"check", "PLAN", 1, 1,
     "The findings of a plan document: blocks overlapping others or outside its parent "
     "(warnings, and exit status 1), names given to more than one block (a notice), with its "
     "blocks and free addresses counted; for a plan kept in git, checked in CI or a hook. A "
     "finding's lines are the numbers of the blocks it is about, in address order.",
     "its answer is the exit status, or --json.", run_check},
    {"place", "PLAN [FILE]", 1, 2,
     "Places the requests of a list into the free space of a plan document without moving any "
     "block it holds: exact \"name NETWORK\" blocks first, then the others largest first, each "
     "at the lowest free address aligned to its size. Writes the new plan to standard output, "
     "or over PLAN with --write; the findings of the new plan go to standard error. A request "
     "that does not fit is refused with its line, and nothing is placed.",
     "its answer is a plan document.", run_place},
};

}  // namespace

std::span<const Command> commands() {
    return COMMANDS;
}

}  // namespace tarnwick_ip
