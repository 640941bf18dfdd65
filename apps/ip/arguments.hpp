// The command line of tarnwick-ip: its options, the reading of its arguments
// and the help text, which the table of commands (commands.hpp) completes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarnkit/report.hpp"

namespace tarnwick_ip {

struct Command;

enum class Format { text, json, csv };

struct Arguments {
    const Command* command = nullptr;  // none with --help or --version
    std::vector<std::string> operands;
    Format format = Format::text;
    bool nibble = false;
    bool write = false;  // place: over the plan file, not to standard output
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program's name. Throws tarnkit::InputError
// for a usage error, with a message that points to --help.
Arguments read_arguments(const std::vector<std::string>& args);

// The --help text: usage, commands, options and exit status, `line_break`
// after every line.
void write_help(std::string_view line_break, tarnkit::report::Out& out);

}  // namespace tarnwick_ip
