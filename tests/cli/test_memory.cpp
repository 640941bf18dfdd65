// Jobs that need more memory than they are given: under a bound on its
// address space, set in the child between fork and exec, the program either
// answers in full or refuses with exit status 2, the one message on standard
// error and nothing on standard output; it is never ended by a signal. The
// bounds let the program start and fall in different phases of a job:
// reading the list, working out the answer, writing it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli.hpp"

namespace {

using namespace tarnwick_ip_test;

// AddressSanitizer reserves terabytes of address space, so no bound on it can hold.
#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_IP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_IP_ADDRESS_SANITIZER 1
#endif
#endif

constexpr std::size_t MB = 1'000'000;
constexpr std::size_t BOUNDS[] = {40 * MB, 80 * MB, 120 * MB, 160 * MB, 200 * MB, 260 * MB};

class Memory : public Cli {
  protected:
    void SetUp() override {
#ifdef TARNWICK_IP_ADDRESS_SANITIZER
        GTEST_SKIP() << "a bound on the address space cannot hold under AddressSanitizer";
#endif
        Cli::SetUp();
    }

    // Runs the program with `args` and `input` on standard input, its address
    // space bounded by `bound` bytes (none for 0).
    Ran run_bounded(const std::vector<std::string>& args, const fs::path& input,
                    std::size_t bound) {
        const std::string path = program();
        const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // Only calls that are safe between fork and exec.
            const rlimit limit{bound, bound};
            const int in_fd = open(input.c_str(), O_RDONLY);
            const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 ||
                dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0)
                _exit(126);
            if (bound != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        EXPECT_GT(child, 0);
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return {slurp(out), slurp(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    // The job at every bound: the whole answer that it gives without one, or the refusal.
    void expect_answer_or_refusal(const std::vector<std::string>& args, const fs::path& input) {
        const Ran full = run_bounded(args, input, 0);
        ASSERT_EQ(full.status, 0) << full.err;
        ASSERT_FALSE(full.out.empty());
        for (const std::size_t bound : BOUNDS) {
            const Ran r = run_bounded(args, input, bound);
            const std::string at = std::to_string(bound / MB) + " MB";
            if (r.status == 0) {
                EXPECT_TRUE(r.out == full.out) << at << ": a different answer";
                EXPECT_EQ(r.err, "") << at;
            } else {
                EXPECT_EQ(r.status, 2) << at << ": " << r.err;
                EXPECT_EQ(r.err, "Not enough memory for this job.\n") << at;
                EXPECT_EQ(r.out.size(), 0u) << at << ": output before the refusal";
            }
        }
    }

    fs::path empty_input() {
        return file("empty", "");
    }
};

TEST_F(Memory, SplitIntoTheMostSubnetsAsJson) {
    expect_answer_or_refusal({"split", "::/0", "16", "--json"}, empty_input());
}

TEST_F(Memory, PlanOfTheMostRequestsAsJson) {
    std::string requests;
    for (int i = 0; i < 100'000; ++i) {
        requests += 'R';
        requests += std::to_string(i);
        requests += ' ';
        requests += std::to_string(i % 50 + 1);
        requests += '\n';
    }
    expect_answer_or_refusal({"plan", "10.0.0.0/8", "-", "--json"}, file("requests", requests));
}

TEST_F(Memory, SummaryOfTheLongestList) {
    // Ten million addresses one after another from 10.0.0.0, a few blocks in all.
    std::string list;
    list.reserve(140 * MB);
    char buffer[4];
    for (std::uint32_t i = 0; i < 10'000'000; ++i) {
        const std::uint32_t a = (10u << 24) + i;
        for (int shift = 24; shift >= 0; shift -= 8) {
            list.append(buffer, std::to_chars(buffer, buffer + 4, (a >> shift) & 0xFF).ptr);
            list += shift == 0 ? '\n' : '.';
        }
    }
    expect_answer_or_refusal({"summarise", "-"}, file("list", list));
}

// A list past the bound is refused having read no more than the bound and a
// byte: from a pipe or a file given as standard input, which tell no size.
TEST_F(Memory, AListPastTheBoundIsRefusedWithinItsBound) {
    const fs::path big = dir / "big";
    {
        // 300 MiB of nothing, on no disk: a sparse file.
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{300} << 20), 0);
        close(fd);
    }
    // The bound and 16 MB, for the program itself too.
    constexpr std::size_t bound = (std::size_t{256} << 20) + 16 * MB;
    const Ran r = run_bounded({"summarise", "-"}, big, bound);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Standard input holds more than 256 MiB, more than a list may hold.\n");
}

}  // namespace
