// Plan documents at their size of record: 50,000 blocks in 10.0.0.0/8, of
// random sizes with gaps between, named and noted as a site's plan is. Reading
// its text and its file, writing and saving it, check, its free blocks, and
// placing 1 and 1,000 requests into it; and 100,000 requests into an empty /8,
// by allocate and by place.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tarnkit/plan.hpp"
#include "tarnkit/plan_document.hpp"

namespace ip = tarnkit::ip;
namespace pl = tarnkit::plan;
namespace fs = std::filesystem;

namespace {

constexpr int BLOCKS = 50'000;

const char* const PLACES[] = {"Office",      "Lab",     "Cameras", "Printers",   "Voice",
                              "Guest Wi-Fi", "Servers", "Storage", "Management", "Door access"};
const char* const NOTES[] = {"Ticket NET-1742: moved from the old core",
                             "Ask Priya before changing", "Spare ports on the east riser",
                             "DHCP on the firewall; leases of 8 hours",
                             "Kept for the 2027 extension"};

// The same document on every run: blocks of /23 to /29 one after another from
// 10.0.0.0, one in ten leaving a gap of its own size before it; a name for
// each, a host count for two in three, a note for one in three, one in
// fifteen reserved.
const pl::Document& site() {
    static const pl::Document doc = [] {
        std::mt19937_64 random(20261221);
        pl::Document d{ip::read_network("10.0.0.0/8"), false, {}};
        d.blocks.reserve(BLOCKS);
        std::uint64_t at = 10ULL << 24;
        for (int i = 0; i < BLOCKS; ++i) {
            const int prefix = 23 + static_cast<int>(random() % 7);
            const std::uint64_t size = 1ULL << (32 - prefix);
            at = (at + size - 1) / size * size;
            if (random() % 10 == 0) at += size;
            pl::Block b{{{0, at}, 4, prefix},
                        std::string(PLACES[random() % std::size(PLACES)]) + " " +
                            std::to_string(1 + random() % 40) + "-" + std::to_string(i),
                        std::nullopt,
                        random() % 15 == 0 ? pl::Status::reserved : pl::Status::allocated,
                        random() % 3 == 0 ? NOTES[random() % std::size(NOTES)] : ""};
            if (random() % 3 != 0) b.hosts = pl::Count(1 + random() % (size - 2));
            d.blocks.push_back(std::move(b));
            at += size;
        }
        if (at > 11ULL << 24) std::abort();  // the blocks must stay inside 10.0.0.0/8
        return d;
    }();
    return doc;
}

const std::string& site_text() {
    static const std::string text = pl::document_text(site());
    return text;
}

// `count` requests, half of them for 2 to `most_hosts` hosts, half for a
// /`shortest` to a /30.
std::string requests(int count, int most_hosts = 500, int shortest = 24) {
    std::mt19937_64 random(static_cast<std::uint64_t>(count));
    std::string out;
    for (int i = 0; i < count; ++i) {
        out.append("Request ").append(std::to_string(i)).append(" ");
        if (random() % 2 == 0)
            out.append(std::to_string(2 + random() % static_cast<std::uint64_t>(most_hosts - 1)));
        else
            out.append("/").append(
                std::to_string(shortest + static_cast<int>(random() % (31 - shortest))));
        out += '\n';
    }
    return out;
}

fs::path bench_folder() {
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / "tarnkit_bench_document";
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

void document_text_50k(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::document_text(site()).data());
    state.counters["text_MB"] = static_cast<double>(site_text().size()) / 1e6;
}
BENCHMARK(document_text_50k)->Unit(benchmark::kMillisecond);

void read_document_50k(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::read_document(site_text()).blocks.data());
}
BENCHMARK(read_document_50k)->Unit(benchmark::kMillisecond);

void save_document_50k(benchmark::State& state) {
    const fs::path path = bench_folder() / "site.json";
    for (auto _ : state)
        pl::save_document(path, site());
}
BENCHMARK(save_document_50k)->Unit(benchmark::kMillisecond);

void load_document_50k(benchmark::State& state) {
    const fs::path path = bench_folder() / "site.json";
    pl::save_document(path, site());
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::load_document(path).blocks.data());
}
BENCHMARK(load_document_50k)->Unit(benchmark::kMillisecond);

void check_50k(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::check(site()).data());
}
BENCHMARK(check_50k)->Unit(benchmark::kMillisecond);

void free_blocks_50k(benchmark::State& state) {
    std::size_t blocks = 0;
    for (auto _ : state) {
        const std::vector<ip::Network> free = pl::free_blocks(site());
        blocks = free.size();
        benchmark::DoNotOptimize(free.data());
    }
    state.counters["free_blocks"] = static_cast<double>(blocks);
}
BENCHMARK(free_blocks_50k)->Unit(benchmark::kMillisecond);

void place_into_50k(benchmark::State& state) {
    const std::string lines = requests(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::place(site(), lines).blocks.data());
}
BENCHMARK(place_into_50k)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void allocate_100k_into_empty_slash8(benchmark::State& state) {
    const std::string lines = requests(100'000, 60, 26);
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::allocate("10.0.0.0/8", lines).allocations.data());
}
BENCHMARK(allocate_100k_into_empty_slash8)->Unit(benchmark::kMillisecond);

void place_100k_into_empty_slash8(benchmark::State& state) {
    const std::string lines = requests(100'000, 60, 26);
    const pl::Document empty{ip::read_network("10.0.0.0/8"), false, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(pl::place(empty, lines).blocks.data());
}
BENCHMARK(place_100k_into_empty_slash8)->Unit(benchmark::kMillisecond);

}  // namespace
