// tarnwick-ip run from a test: through the shell with its arguments, standard
// input and files, and its outputs and exit status read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tarnkit/plan.hpp"
#include "tarnkit/subnet.hpp"

namespace tarnwick_ip_test {

namespace fs = std::filesystem;

struct Ran {
    std::string out;
    std::string err;
    int status;  // -1 when the program did not exit by itself
};

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The program under test: TARNWICK_IP unless the environment names another
// (TARNWICK_IP_PROGRAM, to compare another build with the expected outputs).
inline std::string program() {
    const char* other = std::getenv("TARNWICK_IP_PROGRAM");
    return other != nullptr && *other != '\0' ? other : TARNWICK_IP;
}

// A folder of its own for each test, for inputs and outputs.
class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarnwick-ip-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs tarnwick-ip with `args`, `input` on standard input.
    Ran run(const std::vector<std::string>& args, const std::string& input = "") {
        write_file(dir / "stdin", input);
        std::string command = quoted(program());
        for (const std::string& arg : args)
            command.append(" ").append(quoted(arg));
        command.append(" <").append(quoted((dir / "stdin").string()));
        command.append(" >").append(quoted((dir / "stdout").string()));
        command.append(" 2>").append(quoted((dir / "stderr").string()));
        const int status = std::system(command.c_str());
        return {slurp(dir / "stdout"), slurp(dir / "stderr"),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    std::string file(const std::string& name, const std::string& text) {
        write_file(dir / name, text);
        return (dir / name).string();
    }

    fs::path dir;
};

}  // namespace tarnwick_ip_test
