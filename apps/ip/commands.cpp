#include "apps/ip/commands.hpp"

#include "apps/ip/list_file.hpp"
#include "apps/ip/records.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnwick_ip {

namespace {

namespace ip = tarnkit::ip;
namespace plan = tarnkit::plan;
namespace subnet = tarnkit::subnet;

constexpr std::string_view NL = tarnkit::json::LINE_BREAK;

void write_json(const Json& value, Output& out) {
    out += tarnkit::json::write(value);
    out += NL;
}

// The cidr of a network as the kit's jobs read it: trimmed, host bits cleared.
std::string cidr_of(std::string_view text) {
    return ip::cidr_text(ip::read_network(text));
}

std::string address_of(std::string_view text) {
    const ip::Address a = ip::parse_address(tarnkit::utf8::trim(text));
    return ip::address_text(a.value, a.version);
}

// The list of a list command: its FILE operand at `at`, or standard input.
std::string list_operand(const Arguments& args, std::size_t at) {
    return read_list_file(at < args.operands.size() ? args.operands[at] : "-");
}

// Findings below a text report, after a blank line; on standard error for CSV.
void write_findings_for(const Arguments& args, const std::vector<Finding>& findings, Outcome& o) {
    if (findings.empty()) return;
    if (args.format == Format::csv) return write_findings(findings, NL, o.err);
    o.out += NL;
    write_findings(findings, NL, o.out.text);
}

// A block table, or `none` when there are no blocks.
void write_blocks(const Arguments& args, const std::vector<std::string>& blocks,
                  std::string_view none, Outcome& o) {
    if (args.format == Format::csv) return write_csv(blocks_table(blocks, false), o.out);
    if (blocks.empty()) {
        o.out += none;
        o.out += NL;
    } else {
        write_text(blocks_table(blocks, true), NL, o.out);
    }
}

void write_count_line(std::string_view label, const Count& n, Output& out) {
    out += label;
    out += ": ";
    out += subnet::grouped(n);
    out += NL;
}

void run_one_record(const Arguments& args, const NetworkDescription& d, Outcome& o) {
    if (args.format == Format::json)
        write_json(record_json(d), o.out);
    else if (args.format == Format::csv)
        write_csv(records_table({d}), o.out);
    else
        write_description(d, NL, o.out);
}

void run_split(const Arguments& args, Outcome& o) {
    const std::vector<NetworkDescription> subnets =
        subnet::split(args.operands[0], args.operands[1]);
    if (args.format == Format::csv) {
        write_csv(records_table(subnets), o.out);
    } else if (args.format == Format::json) {
        Json list = Json::array();
        for (const NetworkDescription& d : subnets)
            list.push_back(record_json(d));
        write_json({{"network", cidr_of(args.operands[0])},
                    {"prefix", subnets.front().prefix},
                    {"subnets", std::move(list)}},
                   o.out);
    } else {
        write_text(subnets_table(subnets), NL, o.out);
    }
}

void run_contains(const Arguments& args, Outcome& o) {
    const bool inside = subnet::contains(args.operands[0], args.operands[1]);
    const std::string network = cidr_of(args.operands[0]);
    const std::string address = address_of(args.operands[1]);
    o.status = inside ? 0 : 1;
    if (args.format == Format::json) {
        write_json({{"network", network}, {"address", address}, {"contains", inside}}, o.out);
    } else {
        o.out += address + (inside ? " is inside " : " is not inside ") + network + ".";
        o.out += NL;
    }
}

void run_summarise(const Arguments& args, Outcome& o) {
    const plan::Summary s = plan::summarise(list_operand(args, 0));
    if (args.format == Format::json) {
        write_json(tarnkit::report::summary_json(s), o.out);
        return;
    }
    write_blocks(args, s.networks, "The list holds no addresses.", o);
    if (args.format == Format::text) {
        o.out += NL;
        write_count_line("IPv4 addresses", s.v4_addresses, o.out);
        write_count_line("IPv6 addresses", s.v6_addresses, o.out);
    }
    write_findings_for(args, s.findings, o);
}

void run_range(const Arguments& args, Outcome& o) {
    const std::vector<std::string> blocks =
        plan::range_to_cidrs(args.operands[0], args.operands[1]);
    if (args.format == Format::json) {
        write_json({{"first", address_of(args.operands[0])},
                    {"last", address_of(args.operands[1])},
                    {"addresses", subnet::digits(block_addresses(blocks))},
                    {"networks", blocks}},
                   o.out);
        return;
    }
    write_blocks(args, blocks, "", o);
    if (args.format == Format::text) {
        o.out += NL;
        write_count_line("Addresses", block_addresses(blocks), o.out);
    }
}

void run_free(const Arguments& args, Outcome& o) {
    const plan::FreeSpace f = plan::free_space(args.operands[0], list_operand(args, 1));
    const std::string parent = cidr_of(args.operands[0]);
    if (args.format == Format::json) {
        write_json(tarnkit::report::free_json(parent, f), o.out);
        return;
    }
    write_blocks(args, f.free, "Nothing in " + parent + " is free.", o);
    if (args.format == Format::text) {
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
                cells.cells = {a.name, {}, a.block.cidr, a.block.first, a.block.last, {}};
                cells.make(1, subnet::grouped(a.hosts));
                cells.make(5, subnet::grouped(a.block.usable));
            }};
}

void run_plan(const Arguments& args, Outcome& o) {
    const plan::Plan p = plan::allocate(args.operands[0], list_operand(args, 1), args.nibble);
    const std::string parent = cidr_of(args.operands[0]);
    if (args.format == Format::json) {
        write_json(tarnkit::report::plan_json(parent, p), o.out);
    } else if (args.format == Format::csv) {
        o.out += tarnkit::report::plan_csv(p);
    } else {
        if (p.allocations.empty()) {
            o.out += "There are no requests.";
            o.out += NL;
        } else {
            write_text(allocations_table(p), NL, o.out);
        }
        o.out += NL;
        o.out += "Left free in " + parent + ":";
        o.out += NL;
        write_blocks(args, p.free, "nothing.", o);
    }
}

}  // namespace

void run_command(const Arguments& args, Outcome& o) {
    const std::string& c = args.command;
    const std::vector<std::string>& v = args.operands;
    if (c == "describe") return run_one_record(args, subnet::describe(v[0]), o);
    if (c == "fit") return run_one_record(args, subnet::fit(v[0], v[1]), o);
    if (c == "split") return run_split(args, o);
    if (c == "contains") return run_contains(args, o);
    if (c == "summarise") return run_summarise(args, o);
    if (c == "range") return run_range(args, o);
    if (c == "free") return run_free(args, o);
    run_plan(args, o);
}

}  // namespace tarnwick_ip
