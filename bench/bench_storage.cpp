// Saving and loading a small settings file, with the flushes that make a
// save outlive a loss of power, and loading a file packed with tiny values,
// which the reader refuses within its memory budget. The files go to a folder
// under the current one, so that the flushes reach the disk worked on (a /tmp
// kept in memory would flush nothing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tarnkit/tarnkit.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// A fresh folder for one benchmark, removed afterwards.
class Folder {
  public:
    Folder()
        : _path(fs::current_path() / ("bench-storage-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(_path);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const fs::path& path() const { return _path; }

  private:
    fs::path _path;
};

// About a kilobyte: what a tool keeps of its window and its last inputs.
Json settings() {
    Json value = {{"window", {{"x", 120}, {"y", 80}, {"width", 960}, {"height", 640}}},
                  {"theme", "dark"},
                  {"recent", Json::array()}};
    for (int i = 0; i < 20; ++i)
        value["recent"].push_back("10." + std::to_string(i) + ".0.0/16");
    return value;
}

void save_settings(benchmark::State& state) {
    const Folder folder;
    const fs::path file = folder.path() / "settings.json";
    const Json value = settings();
    for (auto _ : state)
        tarnkit::save_json(file, value);
}
BENCHMARK(save_settings)->Unit(benchmark::kMillisecond)->UseRealTime();

void load_settings(benchmark::State& state) {
    const Folder folder;
    const fs::path file = tarnkit::save_json(folder.path() / "settings.json", settings());
    for (auto _ : state)
        benchmark::DoNotOptimize(tarnkit::load_json(file));
}
BENCHMARK(load_settings)->Unit(benchmark::kMicrosecond);

// 64 MiB, the largest file read, of "" after "": loads as the default.
void load_packed_file(benchmark::State& state) {
    const Folder folder;
    const fs::path file = folder.path() / "packed.json";
    {
        std::string text = "[";
        while (text.size() < (std::size_t{64} << 20) - 4)
            text += "\"\",";
        text += "\"\"]";
        std::ofstream(file, std::ios::binary) << text;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tarnkit::load_json(file));
}
BENCHMARK(load_packed_file)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
