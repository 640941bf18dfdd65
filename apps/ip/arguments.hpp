// The command line of tarnwick-ip: its commands, options and help text.
#pragma once

#include <string>
#include <vector>

namespace tarnwick_ip {

enum class Format { text, json, csv };

struct Arguments {
    std::string command;  // empty with --help or --version
    std::vector<std::string> operands;
    Format format = Format::text;
    bool nibble = false;
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program's name. Throws tarnkit::InputError
// for a usage error, with a message that points to --help.
Arguments read_arguments(const std::vector<std::string>& args);

// The --help text: usage, commands, options and exit status, one line break
// ("\n") after every line.
extern const char* const HELP;

}  // namespace tarnwick_ip
