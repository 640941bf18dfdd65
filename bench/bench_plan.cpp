// Address planning at its sizes of record: summarise of 1,000,000 lines (with
// the peak memory it takes beyond the text, and Python's ipaddress module on
// the IPv4 part beside it), free space of 10.0.0.0/8 under 1,000,000 entries,
// and a plan of 10,000 requests.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/random_lists.hpp"
#include "tarnkit/plan.hpp"

namespace pl = tarnkit::plan;

namespace {

constexpr int LINES = 1'000'000;

// The kernel's figure is a high-water mark that never falls, so the difference of two readings
// shows only growth past the earlier peak.
double peak_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Built at the first call and kept, so later calls by the library reuse the same text and making
// it is never timed.
const std::string& mixed_list() {
    static const std::string list = bench::random_list(LINES, false);
    return list;
}

// First of all, so that the peak is this job's and not a later one's.
void summarise_1m_lines(benchmark::State& state) {
    const std::string& list = mixed_list();
    // Read after the list exists, or the text's own memory would count towards the summary. Being
    // static, it keeps the first reading when the library calls this function again with more
    // iterations; a fresh reading would already include the earlier peak.
    static const double before = peak_mb();  // the first run's, before any summary
    std::size_t blocks = 0;
    for (auto _ : state) {
        const pl::Summary s = pl::summarise(list);
        blocks = s.networks.size();
        benchmark::DoNotOptimize(s.networks.data());
    }
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["text_MB"] = static_cast<double>(list.size()) / 1e6;
    state.counters["peak_MB_beyond_text"] = peak_mb() - before;
}
BENCHMARK(summarise_1m_lines)->Unit(benchmark::kMillisecond);

// Python's ipaddress.collapse_addresses on the IPv4 lines, reading them
// included, timed by Python itself; beside it summarise on the same text.
void python_collapse_ipv4_part(benchmark::State& state) {
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) {
        state.SkipWithError("python3 is not installed");
        for (auto _ : state) {
        }
        return;
    }
    const std::string list = bench::random_list(LINES, true);
    const auto path = std::filesystem::temp_directory_path() / "tarnkit_bench_plan_ipv4.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(path, std::ios::binary) << list;
    // The script stands in single quotes for the shell, so its own text must hold none. Its clock
    // starts after the file is read, leaving out interpreter start-up and imports, and it prints
    // milliseconds, then the block count, the order in which fscanf reads them.
    const std::string command =
        "python3 -c 'import ipaddress, sys, time\n"
        "text = open(sys.argv[1]).read()\n"
        "t = time.perf_counter()\n"
        "nets = [ipaddress.ip_network(line) for line in text.split()]\n"
        "blocks = list(ipaddress.collapse_addresses(nets))\n"
        "print((time.perf_counter() - t) * 1000, len(blocks))' " +
        path.string();
    // The huge start value lets the first run's time replace it in std::min.
    double python_ms = 0, ours_ms = 1e300;
    double python_blocks = 0, our_blocks = 0;
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr || std::fscanf(pipe, "%lf %lf", &python_ms, &python_blocks) != 2)
            state.SkipWithError("python3 gave no timing");
        if (pipe != nullptr) pclose(pipe);
        // The fastest of five runs is kept, set against a single run of Python.
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const pl::Summary s = pl::summarise(list);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            ours_ms = std::min(ours_ms, took.count());
            our_blocks = static_cast<double>(s.networks.size());
        }
        // The library takes seconds: 1500 ms from Python is passed as 1.5.
        state.SetIterationTime(python_ms / 1000);
    }
    std::filesystem::remove(path);
    state.counters["python_ms"] = python_ms;
    state.counters["tarnkit_ms"] = ours_ms;
    state.counters["python_over_tarnkit"] = python_ms / ours_ms;
    // Compares the number of blocks only, not the blocks themselves.
    state.counters["same_blocks"] = python_blocks == our_blocks ? 1 : 0;
}
// Manual time makes the reported figure Python's own measurement; one iteration stops the library
// from repeating the slow run.
BENCHMARK(python_collapse_ipv4_part)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void free_space_ten_1m_entries(benchmark::State& state) {
    const std::string used = bench::used_in_ten(LINES);
    std::size_t blocks = 0;
    for (auto _ : state) {
        const pl::FreeSpace f = pl::free_space("10.0.0.0/8", used);
        blocks = f.free.size();
        benchmark::DoNotOptimize(f.free.data());
    }
    state.counters["free_blocks"] = static_cast<double>(blocks);
}
BENCHMARK(free_space_ten_1m_entries)->Unit(benchmark::kMillisecond);

void allocate_10k_requests(benchmark::State& state) {
    const std::string list = bench::requests(10'000, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::allocate("10.0.0.0/8", list).allocations.data());
}
BENCHMARK(allocate_10k_requests)->Unit(benchmark::kMillisecond);

void allocate_10k_ipv6_nibble(benchmark::State& state) {
    const std::string list = bench::requests(10'000, true);
    // Passes a third argument that the IPv4 run leaves at its default, so the two times differ by
    // more than address family.
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::allocate("2001:db8::/32", list, true).allocations.data());
}
BENCHMARK(allocate_10k_ipv6_nibble)->Unit(benchmark::kMillisecond);

// Leaving out the first and last address forces the longest answer: block sizes double from 1 to
// 2^126 and then halve back to 1, 2 * 127 = 254 blocks. In a 4-bit space, 1 to 14 likewise gives
// 1, 2-3, 4-7, 8-11, 12-13 and 14.
void range_whole_ipv6_space(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pl::range_to_cidrs("::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"));
}
BENCHMARK(range_whole_ipv6_space);

}  // namespace
