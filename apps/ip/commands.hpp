// The commands of tarnwick-ip, each from its operands to its output, and the
// one table of them that --help, the reading of the arguments and the running
// of a command all go by.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "apps/ip/arguments.hpp"
#include "apps/ip/output.hpp"

namespace tarnwick_ip {

struct Outcome {
    explicit Outcome(std::FILE* out_stream) : out(out_stream) {}

    Output out;                // standard output
    tarnkit::report::Out err;  // standard error, written after standard output
    int status = 0;            // the exit status
};

// One form of a command. Writes its answer into an Outcome; throws
// tarnkit::InputError when the kit refuses the input, before any output is
// written out: every answer is worked out whole before it is written.
struct Command {
    std::string_view name;
    std::string_view operands;  // as the usage line writes them
    std::size_t least;          // how many operands it takes
    std::size_t most;
    std::string_view help;  // one paragraph, which --help wraps
    // Why the command refuses --csv, after "NAME has no table; "; empty
    // for a command that writes CSV.
    std::string_view no_table;
    void (*run)(const Arguments& args, Outcome& o);
};

// Every form of every command, in the order --help lists them. A name may
// have more than one form, each for its own numbers of operands.
std::span<const Command> commands();

}  // namespace tarnwick_ip
