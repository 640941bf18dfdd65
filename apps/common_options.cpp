/*
 * Decides from the command line whether a window program may open its window. answer_options first
 * looks for --help and --version and answers them on standard output, then refuses the first
 * argument that neither this program nor Qt knows, then checks for a display; the first of these
 * that applies gives the exit status, and an empty result lets the window open. The order matters,
 * as the display check relies on unfinished options having been refused already. The arguments are
 * only read, never changed, so Qt's own options are still in argv afterwards.
 */
#include "apps/common_options.hpp"

#include <cstdio>
#include <cstdlib>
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

// Qt's own options, which QGuiApplication, QApplication and the X11 platform
// take, each written with one dash or two, and how each takes its value.
enum class Value { none, next, joined, either };  // joined: "-style=fusion"
struct QtOption {
    std::string_view name;
    Value value;
};
constexpr QtOption QT_OPTIONS[] = {
    {"platform", Value::next},
    {"platformpluginpath", Value::next},
    {"platformtheme", Value::next},
    {"plugin", Value::next},
    {"qwindowgeometry", Value::next},
    {"qwindowicon", Value::next},
    {"qwindowtitle", Value::next},
    {"reverse", Value::none},
    {"session", Value::next},
    {"display", Value::next},
    {"geometry", Value::next},
    {"title", Value::next},
    {"icon", Value::next},
    {"name", Value::next},
    {"style", Value::either},
    {"stylesheet", Value::either},
    {"widgetcount", Value::none},
    {"testability", Value::none},
    {"qmljsdebugger", Value::joined},
    {"fontengine", Value::joined},
    {"dialogs", Value::joined},
    {"sync", Value::none},
    {"nograb", Value::none},
    {"dograb", Value::none},
};

// What an argument is: one of ours, a Qt option (with the value in the next
// argument or not), or neither.
enum class Kind { ours, qt, qt_then_value, unknown };

Kind kind_of(std::string_view arg) {
    for (const Option& option : OPTIONS)
        if (arg == option.name) return Kind::ours;
    if (!arg.starts_with('-')) return Kind::unknown;
    // "-platform" and "--platform" are the same from here on. The loop above compares with the
    // dashes still on, so "-help" is not ours, matches no Qt name either and ends as unknown.
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    for (const QtOption& option : QT_OPTIONS) {
        if (option.name != name) continue;
        const bool joined = equals != std::string_view::npos;
        // "-style=fusion" is whole in itself and needs no further argument, while "-platform=NAME"
        // is unknown, as the table lets that value come only in the next argument.
        if (joined)
            return option.value == Value::joined || option.value == Value::either ? Kind::qt
                                                                                  : Kind::unknown;
        if (option.value == Value::none) return Kind::qt;
        // Without "=", a joined option such as "-dialogs" is unknown, while "-style" claims the
        // argument after it.
        return option.value == Value::joined ? Kind::unknown : Kind::qt_then_value;
    }
    return Kind::unknown;
}

const Program& program_of(WindowProgram program) {
    for (const Program& p : PROGRAMS)
        if (p.program == program) return p;
    // Reached only by a WindowProgram value that has no row in the table; the first row then
    // stands in, so PROGRAMS must not be empty.
    return PROGRAMS[0];
}

// Starts at 1 to pass over the program's name. The whole line is searched, so --help is answered
// even when an unknown argument comes before it.
bool given(std::string_view option, int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == option) return true;
    return false;
}

void write_usage(const Program& p, std::FILE* out) {
    std::fprintf(out, "Usage: %s [QT-OPTION...]\n       %s --help | --version\n", p.name, p.name);
}

void write_help(const Program& p) {
    write_usage(p, stdout);
    std::fputs("\n", stdout);
    std::fputs(p.summary, stdout);
    std::fputs("\nOptions:\n", stdout);
    for (const Option& option : OPTIONS)
        std::printf("  %-10s %s\n", option.name, option.text);
    std::fputs(
        "\nQt's own options are taken too, among others -platform NAME, -display DISPLAY\n"
        "and -style STYLE; any other argument is refused.\n",
        stdout);
}

// The first argument that is neither ours nor Qt's, or a Qt option that
// lacks its value, with the words that say so ("%s" for the argument). None
// when all are known.
struct Refused {
    std::string_view arg;
    // A printf format that must take exactly an int and a char pointer, as answer_options passes
    // them for "%.*s".
    const char* why;
};
std::optional<Refused> refused_argument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        switch (kind_of(argv[i])) {
            case Kind::ours:
            case Kind::qt:
                break;
            case Kind::qt_then_value:
                // Steps over the value, so in "-title --draft" the second argument is not judged
                // as an option. When the step reaches argc there is no value, and argv[i - 1] is
                // the option itself.
                if (++i == argc) return Refused{argv[i - 1], "%.*s needs a value"};
                break;
            case Kind::unknown:
                return Refused{argv[i], "unknown argument \"%.*s\""};
        }
    }
    return std::nullopt;
}

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as not set.
    return value != nullptr && *value != '\0';
}

// Whether a window could find a display: always, but on Linux without
// DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, -platform or -display.
bool display_known(int argc, char** argv) {
#ifdef __linux__
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return true;
    // The name alone is enough here, since refused_argument has already refused -platform or
    // -display without a value.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        arg.remove_prefix(arg.starts_with("--") ? 2 : arg.starts_with('-') ? 1 : 0);
        if (arg == "platform" || arg == "display") return true;
    }
    return false;
#else
    (void)argc;
    (void)argv;
    return true;
#endif
}

}  // namespace

std::optional<int> answer_options(WindowProgram program, int argc, char** argv) {
    const Program& p = program_of(program);
    // The outer loop runs over the table, not over argv, so "--version --help" writes the help.
    for (const Option& option : OPTIONS) {
        if (!given(option.name, argc, argv)) continue;
        if (option.answer == Answer::help)
            write_help(p);
        else
            std::printf("%s %s\n", p.name, tarnkit::VERSION);
        // Standard output is buffered, so a full disk may show only when the buffer is flushed;
        // ferror also catches a write that failed earlier. Without both tests a cut-off answer
        // could end with status 0.
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fprintf(stderr, "%s: the output could not be written.\n", p.name);
        return 2;
    }
    if (const auto refused = refused_argument(argc, argv)) {
        std::fprintf(stderr, "%s: ", p.name);
        std::fprintf(stderr, refused->why, static_cast<int>(refused->arg.size()),
                     refused->arg.data());
        std::fputs("\n", stderr);
        write_usage(p, stderr);
        return 2;
    }
    if (!display_known(argc, argv)) {
        std::fprintf(stderr,
                     "%s: no display to open a window on (DISPLAY / WAYLAND_DISPLAY unset)\n",
                     p.name);
        return 1;
    }
    return std::nullopt;
}

}  // namespace tarnwick_apps
