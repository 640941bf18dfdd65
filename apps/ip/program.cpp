/*
 * Runs one command line: the arguments choose help, the version or a command, whose answer gathers
 * in an Outcome until it is flushed.
 */
#include "apps/ip/program.hpp"

#include <string_view>

#include "apps/ip/arguments.hpp"
#include "apps/ip/commands.hpp"
#include "apps/ip/output.hpp"
#include "tarnkit/error.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/tarnkit.hpp"

namespace tarnwick_ip {

namespace {

constexpr std::string_view LINE_BREAK = tarnkit::json::LINE_BREAK;

}  // namespace

int refused(const char* message, std::FILE* err) {
    std::fputs(message, err);
    std::fwrite(LINE_BREAK.data(), 1, LINE_BREAK.size(), err);
    std::fflush(err);
    return 2;
}

int run(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    Outcome o(out);
    try {
        const Arguments args = read_arguments(arguments);
        if (args.help) {
            write_help(LINE_BREAK, o.out);
        } else if (args.version) {
            o.out += "tarnwick-ip ";
            o.out += tarnkit::VERSION;
            o.out += LINE_BREAK;
        } else {
            args.command->run(args, o);
        }
    } catch (const tarnkit::InputError& e) {
        // Returns without finish(), so text still kept in the Outcome is not written.
        return refused(e.what(), err);
    }
    // The answer is flushed before the findings go to `err`; if that failed, the exit status is 2
    // whatever the command set.
    const bool written = o.out.finish();
    std::fwrite(o.err.text.data(), 1, o.err.text.size(), err);
    if (!written) return refused("The output could not be written.", err);
    std::fflush(err);
    return o.status;
}

}  // namespace tarnwick_ip
