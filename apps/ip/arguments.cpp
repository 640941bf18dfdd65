#include "apps/ip/arguments.hpp"

#include <algorithm>
#include <string_view>

#include "tarnkit/error.hpp"

namespace tarnwick_ip {

namespace {

struct Command {
    std::string_view name;
    std::string_view operands;  // as the usage line writes them
    std::size_t least;
    std::size_t most;
};

constexpr Command COMMANDS[] = {
    {"describe", "NETWORK", 1, 1},   {"split", "NETWORK PREFIX", 2, 2},
    {"fit", "NETWORK HOSTS", 2, 2},  {"contains", "NETWORK ADDRESS", 2, 2},
    {"summarise", "[FILE]", 0, 1},   {"range", "FIRST LAST", 2, 2},
    {"free", "PARENT [FILE]", 1, 2}, {"plan", "PARENT [FILE] [--nibble]", 1, 2},
};

[[noreturn]] void usage_error(const std::string& message) {
    tarnkit::refuse(message + " See tarnwick-ip --help.");
}

// An operand that starts with "-": standard input, or a negative number.
bool is_operand(std::string_view arg) {
    return arg == "-" || (arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9');
}

}  // namespace

const char* const HELP =
    R"(Usage: tarnwick-ip COMMAND OPERAND... [--json | --csv]
       tarnwick-ip --help | --version

Works out IPv4 and IPv6 networks, lists of them and address plans, offline.

Commands:
  describe NETWORK          The network's mask, wildcard, broadcast, first and
                            last usable addresses, counts and kind. NETWORK is
                            10.0.0.5/24, 10.0.0.5/255.255.255.0, "10.0.0.5
                            255.255.255.0" or 2001:db8::/48; host bits are kept
                            as the address and cleared in the network.
  split NETWORK PREFIX      The subnets of length PREFIX inside NETWORK, in
                            address order (at most 65,536 of them).
  fit NETWORK HOSTS         The smallest block at the start of NETWORK with
                            room for HOSTS hosts.
  contains NETWORK ADDRESS  Whether ADDRESS lies inside NETWORK; the answer is
                            also the exit status.
  summarise [FILE]          The fewest networks that hold exactly the addresses
                            of a list, their address counts, and findings about
                            the list: entries listed twice, inside others,
                            overlapping, or with host bits set.
  range FIRST LAST          The fewest networks that cover FIRST to LAST.
  free PARENT [FILE]        The blocks of PARENT that no entry of a list uses,
                            with the list's findings (and entries outside PARENT).
  plan PARENT [FILE]        Blocks inside PARENT for a list of requests, placed
                            largest first, each at the lowest free address, and
                            what is left free.

  A list (summarise, free) has one entry a line: a network (10.0.0.0/24), an
  address (10.0.0.7) or a range (10.0.0.1-10.0.0.9, or with spaces or an en
  dash). A plan has one request a line: "name hosts", "hosts" alone, or
  "name /len" for a block of that prefix length. In both, blank lines and
  everything from "#" to the end of a line are left out. The list comes from
  FILE, or from standard input when FILE is "-" or not given (256 MiB at most).

Options:
  --json     Write one JSON document. Descriptions carry the fields input,
             version, network, prefix, cidr, netmask, wildcard, broadcast,
             first, last, total, usable, address, private, kind, binary_mask
             and arpa (the last two IPv4 only); every count is a string of
             digits.
  --csv      Write the table (describe, fit, split, summarise, range, free,
             plan) as CSV after RFC 4180, with a header line and CRLF line
             ends. Findings then go to standard error.
  --nibble   plan: round IPv6 prefix lengths down to a multiple of 4.
  --help     Write this text and exit.
  --version  Write the version and exit.

Exit status:
  0  Success; for contains, the address lies inside the network.
  1  contains: the address does not lie inside the network.
  2  A refusal or a usage error; the message is on standard error.
)";

Arguments read_arguments(const std::vector<std::string>& args) {
    Arguments out;
    bool json = false, csv = false, options_end = false;
    std::vector<std::string> rest;
    for (const std::string& arg : args) {
        if (options_end || !arg.starts_with('-') || is_operand(arg))
            rest.push_back(arg);
        else if (arg == "--")
            options_end = true;
        else if (arg == "--help" || arg == "-h")
            out.help = true;
        else if (arg == "--version")
            out.version = true;
        else if (arg == "--json")
            json = true;
        else if (arg == "--csv")
            csv = true;
        else if (arg == "--nibble")
            out.nibble = true;
        else
            usage_error("There is no option " + tarnkit::excerpt(arg) + ".");
    }
    if (out.help || out.version) return out;
    if (rest.empty()) usage_error("Give a command, such as tarnwick-ip describe 10.0.0.0/24.");
    out.command = rest.front();
    out.operands.assign(rest.begin() + 1, rest.end());
    const auto command = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                      [&](const Command& c) { return c.name == out.command; });
    if (command == std::end(COMMANDS))
        usage_error("There is no command " + tarnkit::excerpt(out.command) + ".");
    if (out.operands.size() < command->least || out.operands.size() > command->most)
        usage_error("Write " + std::string(command->name) + " as: tarnwick-ip " +
                    std::string(command->name) + " " + std::string(command->operands) + ".");
    if (json && csv) usage_error("Choose --json or --csv, not both.");
    if (out.nibble && out.command != "plan") usage_error("--nibble is an option of plan only.");
    if (csv && out.command == "contains")
        usage_error("contains has no table; its answer is the exit status, or --json.");
    out.format = json ? Format::json : csv ? Format::csv : Format::text;
    return out;
}

}  // namespace tarnwick_ip
