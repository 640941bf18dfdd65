#include "apps/common_options.hpp"

#include <cstdio>
#include <string_view>

#include "tarnkit/tarnkit.hpp"

namespace tarnwick_apps {

namespace {

struct Program {
    WindowProgram program;
    const char* name;
    const char* summary;  // what the window does, the body of --help
};

constexpr Program PROGRAMS[] = {
    {WindowProgram::calculator, "tarnwick-subnet",
     "Opens the Tarnwick Subnet Calculator, a window that describes an IPv4 or IPv6\n"
     "network as it is typed, splits it into subnets of a longer prefix and finds\n"
     "the smallest block at its start that holds a number of hosts.\n"},
    {WindowProgram::planner, "tarnwick-planner",
     "Opens the Tarnwick Address Planner, a window that places named host counts\n"
     "inside a parent network, summarises lists of networks, addresses and ranges\n"
     "into the fewest CIDR blocks, and finds the free space of a parent network.\n"
     "It keeps its work between runs in ~/Tarnwick/planner, or in\n"
     "$APPDATA/Tarnwick/planner when APPDATA is set.\n"},
};

enum class Answer { help, version };

struct Option {
    Answer answer;
    const char* name;
    const char* text;
};

// In the order they are looked for, and listed by --help.
constexpr Option OPTIONS[] = {
    {Answer::help, "--help", "Write this summary and exit."},
    {Answer::version, "--version", "Write the version and exit."},
};

const Program& program_of(WindowProgram program) {
    for (const Program& p : PROGRAMS)
        if (p.program == program) return p;
    return PROGRAMS[0];
}

bool given(std::string_view option, int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == option) return true;
    return false;
}

void write_help(const Program& p) {
    std::printf("Usage: %s [QT-OPTION...]\n       %s --help | --version\n\n", p.name, p.name);
    std::fputs(p.summary, stdout);
    std::fputs("\nOptions:\n", stdout);
    for (const Option& option : OPTIONS)
        std::printf("  %-10s %s\n", option.name, option.text);
    std::fputs(
        "\nAny other argument goes to Qt, which takes among others -platform NAME,\n"
        "-display DISPLAY and -style STYLE.\n",
        stdout);
}

}  // namespace

std::optional<int> answer_options(WindowProgram program, int argc, char** argv) {
    const Program& p = program_of(program);
    for (const Option& option : OPTIONS) {
        if (!given(option.name, argc, argv)) continue;
        if (option.answer == Answer::help)
            write_help(p);
        else
            std::printf("%s %s\n", p.name, tarnkit::VERSION);
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fprintf(stderr, "%s: the output could not be written.\n", p.name);
        return 2;
    }
    return std::nullopt;
}

}  // namespace tarnwick_apps
