// tarnwick-subnet and tarnwick-planner answer --help and --version before
// they make their QApplication, and leave every other argument to Qt. Each
// runs with QT_QPA_PLATFORM naming no platform, so that a program that
// started Qt after all fails loudly instead of opening a window.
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
    Ran run(const std::string& args, const std::string& out = "") {
        const fs::path out_file = dir / "stdout", err_file = dir / "stderr";
        const std::string command = "ulimit -c 0; QT_QPA_PLATFORM=" + std::string(NO_PLATFORM) +
                                    " timeout 60 '" + GetParam().path + "' " + args + " >" +
                                    (out.empty() ? out_file.string() : out) + " 2>" +
                                    err_file.string() + " </dev/null";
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

// Anything else is Qt's: the program starts Qt, which here finds no platform
// (the one of QT_QPA_PLATFORM, or of -platform) and names it.
TEST_P(WindowOptions, OtherArgumentsGoToQt) {
    const struct {
        const char* args;
        const char* platform;
    } cases[] = {
        {"", NO_PLATFORM},
        {"--helpful", NO_PLATFORM},
        {"-platform tarnwick-other-platform", "tarnwick-other-platform"},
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
