// tarnwick-subnet and tarnwick-planner answer --help and --version before
// they make their QApplication, refuse an argument that is not Qt's own and
// tell of a missing display, and leave Qt's options to Qt. Each runs with
// QT_QPA_PLATFORM naming no platform (unless a test takes the display away),
// so that a program that started Qt after all fails loudly instead of opening
// a window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tarnkit/tarnkit.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* NO_PLATFORM = "tarnwick-no-platform";

struct Program {
    const char* name;
    const char* path;
};

const Program PROGRAMS[] = {
    {"tarnwick-subnet", TARNWICK_SUBNET},
    {"tarnwick-planner", TARNWICK_PLANNER},
};

void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

struct Ran {
    std::string out;
    std::string err;
    int status;  // -1 when the program did not exit by itself
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of `text` after the line `heading`, up to the first that `ends`.
std::vector<std::string> part(const std::string& text, const std::string& heading,
                              bool (*ends)(const std::string&)) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != heading) {
    }
    EXPECT_EQ(line, heading) << text;
    std::vector<std::string> out;
    while (std::getline(in, line) && !ends(line))
        out.push_back(line);
    return out;
}

class WindowOptions : public ::testing::TestWithParam<Program> {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarnwick-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with `args` (shell words, written out by the test),
    // its standard output sent to `out` unless that is empty. No core file:
    // a program that reaches Qt without a platform aborts. One that opens a
    // window after all (-platform offscreen) is stopped after 60 seconds and
    // gives timeout's status 124.
    // `env` is what env(1) is given before the command.
    Ran run(const std::string& args, const std::string& out = "",
            const std::string& env = std::string("QT_QPA_PLATFORM=") + NO_PLATFORM) {
        const fs::path out_file = dir / "stdout", err_file = dir / "stderr";
        const std::string command = "ulimit -c 0; env " + env + " timeout 60 '" + GetParam().path +
                                    "' " + args + " >" + (out.empty() ? out_file.string() : out) +
                                    " 2>" + err_file.string() + " </dev/null";
        const int status = std::system(command.c_str());
        return {slurp(out_file), slurp(err_file), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    std::string name() const { return GetParam().name; }

    fs::path dir;
};

// The options' names of --help: "  --NAME  text" from "Options:" to the next blank line.
std::vector<std::string> help_options(const std::string& help) {
    std::vector<std::string> out;
    for (const std::string& line : part(help, "Options:", [](const auto& l) { return l.empty(); }))
        out.push_back(line.substr(2, line.find(' ', 2) - 2));
    return out;
}

TEST_P(WindowOptions, AnswersWithoutStartingQt) {
    const std::string version = name() + " " + tarnkit::VERSION + "\n";
    const struct {
        const char* args;
        bool help;  // else the version
    } cases[] = {
        {"--help", true},
        {"--version", false},
        {"--version --help", true},
        // Qt's own options before and after do not hide ours.
        {"-platform offscreen --version", false},
        {"--help -style fusion -display :0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran ran = run(c.args);
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        if (c.help) {
            EXPECT_TRUE(ran.out.starts_with("Usage: " + name() + " ")) << ran.out;
            EXPECT_EQ(help_options(ran.out), (std::vector<std::string>{"--help", "--version"}));
        } else {
            EXPECT_EQ(ran.out, version);
        }
    }
}

TEST_P(WindowOptions, OutputThatCannotBeWrittenFails) {
    for (const char* args : {"--help", "--version"}) {
        SCOPED_TRACE(args);
        const Ran ran = run(args, "/dev/full");
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.err, name() + ": the output could not be written.\n");
    }
}

// Qt's options are Qt's: the program starts Qt, which here finds no platform
// (the one of QT_QPA_PLATFORM, or of -platform) and names it.
TEST_P(WindowOptions, QtsOptionsGoToQt) {
    const struct {
        const char* args;
        const char* platform;
    } cases[] = {
        {"", NO_PLATFORM},
        {"-platform tarnwick-other-platform", "tarnwick-other-platform"},
        {"--platform tarnwick-other-platform -reverse", "tarnwick-other-platform"},
        {"-style fusion -style=fusion -stylesheet=none.qss -reverse -session s1", NO_PLATFORM},
        {"-display :0 -geometry 900x700 -qwindowgeometry 900x700+0+0 -qwindowtitle T", NO_PLATFORM},
        {"-qmljsdebugger=port:1234 -widgetcount -platformtheme none -name tarnwick", NO_PLATFORM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran ran = run(c.args);
        EXPECT_NE(ran.status, 0);
        EXPECT_EQ(ran.out, "");
        EXPECT_NE(ran.err.find(std::string("\"") + c.platform + "\""), std::string::npos)
            << ran.err;
    }
}

// Anything else is refused before Qt starts: the reason and the usage on
// standard error, status 2.
TEST_P(WindowOptions, OtherArgumentsAreRefusedWithTheUsage) {
    const struct {
        const char* args;
        const char* why;
    } cases[] = {
        {"--helpful", "unknown argument \"--helpful\""},
        {"plan.json", "unknown argument \"plan.json\""},
        {"-style fusion -bogus -reverse", "unknown argument \"-bogus\""},
        {"-reverse=yes", "unknown argument \"-reverse=yes\""},
        {"-platform=offscreen", "unknown argument \"-platform=offscreen\""},
        {"-reverse -platform", "-platform needs a value"},
    };
    const std::string usage =
        "Usage: " + name() + " [QT-OPTION...]\n       " + name() + " --help | --version\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        for (const char* env : {"QT_QPA_PLATFORM=tarnwick-no-platform",
                                "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"}) {
            const Ran ran = run(c.args, "", env);
            EXPECT_EQ(ran.status, 2);
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(ran.err, name() + ": " + c.why + "\n" + usage);
        }
    }
}

// Without a display the program says so and gives 1; a display named in any
// way, or a platform, is left to Qt, which here fails in its own words.
TEST_P(WindowOptions, NoDisplayIsToldPlainly) {
    const std::string none = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    const std::string told =
        name() + ": no display to open a window on (DISPLAY / WAYLAND_DISPLAY unset)\n";
    for (const std::string& env : {none, none + " DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM="}) {
        SCOPED_TRACE(env);
        const Ran ran = run("-style fusion", "", env);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, told);
    }
    const struct {
        const char* env;
        const char* args;
    } displays[] = {
        {"DISPLAY=:tarnwick-none", ""},
        {"QT_QPA_PLATFORM=tarnwick-no-platform", ""},
        {"", "-platform tarnwick-no-platform"},
        {"", "-display :tarnwick-none"},
    };
    for (const auto& d : displays) {
        SCOPED_TRACE(std::string(d.env) + " " + d.args);
        const Ran ran = run(d.args, "", none + " " + d.env);
        EXPECT_NE(ran.status, 0);
        EXPECT_NE(ran.status, 1);  // Qt fails by an abort, not with our status
        EXPECT_EQ(ran.err.find("no display to open"), std::string::npos) << ran.err;
    }
}

// The manual page's OPTIONS are the options of --help, in its order: each
// item a ".TP" line, then ".B \-\-NAME".
TEST_P(WindowOptions, ManualListsTheOptionsOfHelp) {
    const std::vector<std::string> options =
        part(slurp(fs::path(TARNWICK_MANUALS) / (name() + ".1")), ".SH OPTIONS",
             [](const auto& l) { return l.starts_with(".SH "); });
    std::vector<std::string> listed;
    for (auto line = options.begin(); line + 1 < options.end(); ++line) {
        if (*line != ".TP") continue;
        std::string head = *(line + 1);
        EXPECT_TRUE(head.starts_with(".B \\-\\-")) << head;
        for (std::size_t at = head.find("\\-"); at != std::string::npos; at = head.find("\\-"))
            head.erase(at, 1);
        listed.push_back(head.substr(3));
    }
    EXPECT_EQ(listed, help_options(run("--help").out));
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowOptions, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(name.find('-') + 1);
                         });

}  // namespace
