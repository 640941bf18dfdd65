// tarnwick-ip as a function: from its arguments to its outputs and exit
// status, for main() and for whatever else runs the program in its own
// process (the fuzz target).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tarnwick_ip {

// Runs the program on `args` (after its name, in UTF-8): the answer to `out`
// and the findings and refusals to `err`; gives the exit status. Its output
// is kept until the answer is worked out, so that a refusal leaves nothing
// half written. Running out of memory throws std::bad_alloc.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Writes a refusal's message to `err` and gives the exit status of a
// refusal. Takes no memory: it is also what running out of it ends in.
int refused(const char* message, std::FILE* err);

}  // namespace tarnwick_ip
