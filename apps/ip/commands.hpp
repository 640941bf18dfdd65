// The commands of tarnwick-ip, each from its operands to its output.
#pragma once

#include <string>

#include "apps/ip/arguments.hpp"
#include "apps/ip/output.hpp"

namespace tarnwick_ip {

struct Outcome {
    Output out;       // standard output
    std::string err;  // standard error
    int status = 0;   // the exit status
};

// Runs the command of `args` (not --help or --version) into `o`. Throws
// tarnkit::InputError when the kit refuses the input, before any output is
// written out.
void run_command(const Arguments& args, Outcome& o);

}  // namespace tarnwick_ip
