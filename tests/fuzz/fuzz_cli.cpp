// Runs tarnwick-ip in this process on arbitrary arguments and standard
// input, through the function main() calls. The input's lines up to the
// first empty one are the arguments (at most 8), the rest standard input;
// the answer and the messages go to /dev/null. Anything but an exit status
// of 0, 1 or 2 aborts, and so does any crash or sanitizer report.
//
// Inputs that would name a file are left out (an operand other than "-"
// that exists in the folder the fuzzer runs in), so that a run never reads
// or writes the fuzzer's own files, and so are splits of more than 2^10
// subnets, whose every subnet is described: the unit tests take those.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "apps/ip/list_file.hpp"
#include "apps/ip/program.hpp"

namespace {

constexpr std::size_t MOST_BYTES = 4096;
constexpr std::size_t MOST_ARGUMENTS = 8;
constexpr int MOST_SPLIT_BITS = 10;

std::FILE* null_stream() {
    static std::FILE* stream = std::fopen("/dev/null", "wb");
    return stream;
}

// The length that a prefix operand gives (26, /26), or -1.
int prefix_of(std::string_view text) {
    const std::size_t slash = text.rfind('/');
    if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || n > 1000) return -1;
        n = n * 10 + (c - '0');
    }
    return text.empty() ? -1 : n;
}

bool worth_running(const std::vector<std::string>& args) {
    std::error_code error;
    for (const std::string& arg : args)
        if (arg != "-" && !arg.empty() && std::filesystem::exists(arg, error)) return false;
    // split NETWORK PREFIX: the subnets are 2^(PREFIX - the network's length).
    for (std::size_t i = 0; i + 2 < args.size(); ++i) {
        if (args[i] != "split") continue;
        const int from = prefix_of(args[i + 1]), to = prefix_of(args[i + 2]);
        if (from < 0 || to - from > MOST_SPLIT_BITS) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MOST_BYTES) return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    while (!text.empty() && args.size() < MOST_ARGUMENTS) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (line.empty()) break;
        args.emplace_back(line);
    }
    if (!worth_running(args)) return 0;
    std::FILE* in = text.empty() ? std::fopen("/dev/null", "rb")
                                 : fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (in == nullptr) return 0;
    tarnwick_ip::read_standard_input_from(in);
    int status = 2;
    try {
        status = tarnwick_ip::run(args, null_stream(), null_stream());
    } catch (const std::bad_alloc&) {
        status = 2;
    }
    tarnwick_ip::read_standard_input_from(stdin);
    std::fclose(in);
    if (status < 0 || status > 2) std::abort();
    return 0;
}
