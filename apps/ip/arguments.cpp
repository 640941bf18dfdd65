/*
 * Turns the arguments of tarnwick-ip into a checked Arguments value and writes the --help text.
 * The OPTIONS table drives both: read_arguments finds an option in it and sets the matching flag
 * in Switches, while write_help lists the same rows. Options are collected first and checked only
 * once the command is known, so they may stand before or after it. The number of operands picks
 * the command's form from commands(), and every refusal here goes through usage_error, which does
 * not return.
 */
#include "apps/ip/arguments.hpp"

#include <algorithm>
#include <cstddef>

#include "apps/ip/commands.hpp"
#include "tarnkit/error.hpp"

namespace tarnwick_ip {

namespace {

// The options as given, before they are checked against the command.
struct Switches {
    bool json = false;
    bool csv = false;
    bool nibble = false;
    bool write = false;
    bool help = false;
    bool version = false;
};

struct Option {
    std::string_view name;
    std::string_view alias;  // a short form, which --help leaves out
    std::string_view only;   // the one command it belongs to; empty for every command
    std::string_view help;
    // The flag in Switches that the option sets. A pointer to member lets read_arguments set and
    // test any option in one line; a new option needs a row, a flag and a copy of that flag into
    // Arguments.
    bool Switches::*given;
};

// In the order --help lists them.
constexpr Option OPTIONS[] = {
    {"--json", "", "",
     "Write one JSON document. Descriptions carry the fields input, version, network, prefix, "
     "cidr, netmask, wildcard, broadcast, first, last, total, usable, address, private, kind, "
     "binary_mask and arpa (these two IPv4 only), reverse_zones (a list) and embedded (empty "
     "for none); every count is a string of digits.",
     &Switches::json},
    {"--csv", "", "",
     "Write the answer's table as CSV after RFC 4180, with a header line and CRLF line ends; "
     "a command without a table refuses it. Findings then go to standard error.",
     &Switches::csv},
    {"--nibble", "", "plan",
     "round IPv6 prefix lengths down to a multiple of 4 and write the free space in such blocks; "
     "each line rounded is a finding.",
     &Switches::nibble},
    {"--write", "", "place",
     "write the new plan over PLAN, through a temporary file renamed over it, and list the "
     "blocks placed, instead of writing the new plan to standard output.",
     &Switches::write},
    {"--help", "-h", "", "Write this text and exit.", &Switches::help},
    {"--version", "", "", "Write the version and exit.", &Switches::version},
};

constexpr std::string_view USAGE =
    "Usage: tarnwick-ip COMMAND OPERAND... [--json | --csv]\n"
    "       tarnwick-ip --help | --version\n"
    "\n"
    "Works out IPv4 and IPv6 networks, lists of them and address plans, offline.\n";

constexpr std::string_view LISTS =
    "  A list (summarise, free) has one entry a line: a network (10.0.0.0/24), an\n"
    "  address (10.0.0.7) or a range (10.0.0.1-10.0.0.9, or with spaces or an en\n"
    "  dash); a CSV table that tarnwick-ip or the planner wrote is read by its\n"
    "  network column, without a plan's free rows. A plan has one request a line:\n"
    "  \"name hosts\", \"hosts\" alone, \"name /len\" for a block of that prefix\n"
    "  length, or \"name NETWORK\" for that very block. In both, blank lines and\n"
    "  everything from \"#\" to the end of a line are left out. The list comes from\n"
    "  FILE, or from standard input when FILE is \"-\" or not given (256 MiB at most).\n"
    "  A PLAN file is a plan document that the planner saves (JSON, \"format\":\n"
    "  \"tarnwick-plan\"), or \"-\" for standard input.\n";

constexpr std::string_view EXIT_STATUS =
    "Exit status:\n"
    "  0  Success; for contains, the address lies inside the network; for check,\n"
    "     the plan has no warning.\n"
    "  1  contains: the address does not lie inside the network; check: the plan\n"
    "     has a warning.\n"
    "  2  A refusal or a usage error; the message is on standard error.\n";

// The widest line of --help.
constexpr std::size_t HELP_COLUMNS = 79;

// find_command ends in a call of this without a return of its own, so it must not come back; a
// refusal leaves by the exception that the header names.
[[noreturn]] void usage_error(const std::string& message) {
    tarnkit::refuse(message + " See tarnwick-ip --help.");
}

// An operand that starts with "-": standard input, or a negative number.
bool is_operand(std::string_view arg) {
    return arg == "-" || (arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9');
}

const Option* find_option(std::string_view arg) {
    for (const Option& option : OPTIONS)
        if (arg == option.name || (!option.alias.empty() && arg == option.alias)) return &option;
    return nullptr;
}

// How a command's form is written: its name, operands and own options.
std::string usage_of(const Command& c) {
    std::string out = "tarnwick-ip " + std::string(c.name) + " " + std::string(c.operands);
    // Gives, for example, "tarnwick-ip place PLAN [FILE] [--write]"; options for every command
    // have an empty `only` and stay out.
    for (const Option& option : OPTIONS)
        if (option.only == c.name) out += " [" + std::string(option.name) + "]";
    return out;
}

// The form of the command `name` that takes `count` operands; refuses an
// unknown name, and a count that no form of it takes.
const Command& find_command(std::string_view name, std::size_t count) {
    // Collects the forms of the rows with this name, so it is still empty after the loop only when
    // the name is unknown. "range a b c" fits neither row of range, and both forms are then shown,
    // joined by " or ".
    std::string forms;
    for (const Command& c : commands()) {
        if (c.name != name) continue;
        if (count >= c.least && count <= c.most) return c;
        forms += (forms.empty() ? "" : " or ") + usage_of(c);
    }
    if (forms.empty()) usage_error("There is no command " + tarnkit::excerpt(name) + ".");
    usage_error("Write " + std::string(name) + " as: " + forms + ".");
}

// "  HEAD" and `text` from the column `column` on, wrapped within HELP_COLUMNS.
void write_entry(std::string_view head, std::size_t column, std::string_view text,
                 std::string_view line_break, tarnkit::report::Out& out) {
    out += "  ";
    out += head;
    std::size_t at = 2 + head.size();
    bool first_word = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // Takes the space away with the word. The last word has none, and adding 1 to npos would
        // wrap round to 0, remove nothing and keep the loop going for ever.
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        // A word that follows another needs one space before it: with 70 columns used, a word of 8
        // just fits in 79 and one of 9 moves to the next line. A word too wide for the room beside
        // the column is not broken, only put on a line of its own.
        if (first_word || at + 1 + word.size() > HELP_COLUMNS) {
            if (!first_word) {
                out += line_break;
                at = 0;
            }
            // Pads up to the text column. The subtraction is unsigned, so `column` must not be
            // less than the head with its indent; write_help passes widest + 4, which leaves at
            // least two spaces after the head.
            out.text.append(column - at, ' ');
            at = column;
        } else {
            out += ' ';
            ++at;
        }
        out += word;
        at += word.size();
        first_word = false;
    }
    out += line_break;
}

// `text` with `line_break` for each "\n".
void write_lines(std::string_view text, std::string_view line_break, tarnkit::report::Out& out) {
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
        out += text.substr(0, lf);
        out += line_break;
        text.remove_prefix(lf + 1);
    }
    // What follows the last line break; nothing for the texts above, which all end in one.
    out += text;
}

}  // namespace

void write_help(std::string_view line_break, tarnkit::report::Out& out) {
    write_lines(USAGE, line_break, out);
    out += line_break;
    out += "Commands:";
    out += line_break;
    std::size_t widest = 0;
    for (const Command& c : commands())
        widest = std::max(widest, c.name.size() + 1 + c.operands.size());
    for (const Command& c : commands())
        write_entry(std::string(c.name) + " " + std::string(c.operands), widest + 4, c.help,
                    line_break, out);
    out += line_break;
    write_lines(LISTS, line_break, out);
    out += line_break;
    out += "Options:";
    out += line_break;
    widest = 0;
    for (const Option& option : OPTIONS)
        widest = std::max(widest, option.name.size());
    for (const Option& option : OPTIONS) {
        const std::string only = option.only.empty() ? "" : std::string(option.only) + ": ";
        write_entry(option.name, widest + 4, only + std::string(option.help), line_break, out);
    }
    out += line_break;
    write_lines(EXIT_STATUS, line_break, out);
}

Arguments read_arguments(const std::vector<std::string>& args) {
    Switches given;
    // After "--" every argument is an operand, even a second "--".
    bool options_end = false;
    std::vector<std::string> rest;
    for (const std::string& arg : args) {
        if (options_end || !arg.starts_with('-') || is_operand(arg)) {
            rest.push_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (const Option* option = find_option(arg)) {
            given.*(option->given) = true;
        } else {
            usage_error("There is no option " + tarnkit::excerpt(arg) + ".");
        }
    }
    Arguments out;
    out.help = given.help;
    out.version = given.version;
    // Leaves before a command is asked for, so "tarnwick-ip --help" needs none; an unknown option
    // has been refused in the loop all the same.
    if (out.help || out.version) return out;
    if (rest.empty()) usage_error("Give a command, such as tarnwick-ip describe 10.0.0.0/24.");
    // The first operand is the command's name. The test above must come first, since begin() + 1
    // is not valid on an empty vector.
    out.operands.assign(rest.begin() + 1, rest.end());
    // The pointer stays good because commands() gives a view of a table with static lifetime.
    out.command = &find_command(rest.front(), out.operands.size());
    const std::string_view name = out.command->name;
    if (given.json && given.csv) usage_error("Choose --json or --csv, not both.");
    for (const Option& option : OPTIONS)
        if (given.*(option.given) && !option.only.empty() && option.only != name)
            usage_error(std::string(option.name) + " is an option of " + std::string(option.only) +
                        " only.");
    // `no_table` is both the switch and the end of the message: "contains has no table; its answer
    // is the exit status, or --json." Commands that fill it in need no CSV in their own code.
    if (given.csv && !out.command->no_table.empty())
        usage_error(std::string(name) + " has no table; " + std::string(out.command->no_table));
    out.format = given.json ? Format::json : given.csv ? Format::csv : Format::text;
    out.nibble = given.nibble;
    out.write = given.write;
    return out;
}

}  // namespace tarnwick_ip
