// The order of the calls that make a save outlive a loss of power: the
// temporary file is flushed before it is renamed over the target, and the
// folder after. The test stands in for fsync and rename to watch them.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tarnkit/tarnkit.hpp"

namespace {

namespace fs = std::filesystem;

bool watching = false;
std::vector<std::string> calls;

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The path of the file or folder that `fd` has open, as the system names it.
std::string opened_path(int fd) {
    std::error_code error;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto fsync_ = real<int (*)(int)>("fsync");
    if (watching) calls.push_back("fsync " + opened_path(fd));
    return fsync_(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto rename_ = real<int (*)(const char*, const char*)>("rename");
    if (watching) {
        std::error_code error;
        calls.push_back("rename " + fs::weakly_canonical(from, error).string() + " " +
                        fs::weakly_canonical(to, error).string());
    }
    return rename_(from, to);
}

namespace {

TEST(StorageCalls, SaveFlushesTheFileBeforeTheRenameAndTheFolderAfter) {
    const fs::path dir = fs::canonical(fs::temp_directory_path()) /
                         ("tarnkit-calls-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / "files");
    fs::create_directories(dir / "links");
    fs::create_symlink("../files/linked.json", dir / "links" / "link");
    struct Case {
        const char* name;
        fs::path saved;   // the path given to save_json
        fs::path target;  // the file it replaces
    };
    const Case cases[] = {
        {"a new file", dir / "files" / "data.json", dir / "files" / "data.json"},
        {"an existing file", dir / "files" / "data.json", dir / "files" / "data.json"},
        {"through a link", dir / "links" / "link", dir / "files" / "linked.json"},
    };
    for (const auto& c : cases) {
        calls.clear();
        watching = true;
        tarnkit::save_json(c.saved, {{"a", 1}});
        watching = false;
        const std::string temporary = c.target.string() + ".tmp";
        const std::vector<std::string> expected = {
            "fsync " + temporary,
            "rename " + temporary + " " + c.target.string(),
            "fsync " + c.target.parent_path().string(),
        };
        EXPECT_EQ(calls, expected) << c.name;
    }
    fs::remove_all(dir);
}

}  // namespace
