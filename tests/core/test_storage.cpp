#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "tarnkit/json.hpp"
#include "tarnkit/subnet.hpp"
#include "tarnkit/tarnkit.hpp"

#ifndef _WIN32
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using tarnkit::load_json;
using tarnkit::save_json;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void set_environment(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
#endif
}

#ifdef _WIN32
constexpr const char* HOME = "USERPROFILE";
#else
constexpr const char* HOME = "HOME";
#endif

// Sets an environment variable (or unsets it, given nothing) for one scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        set_environment(name, value);
    }
    ~ScopedEnvironment() { set_environment(_name, _old); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* _name;
    std::optional<std::string> _old;
};

// A fresh, empty folder for each test, removed afterwards.
class Storage : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("tarnkit-" + std::string(info->name()) + "-" +
                                           std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Where nothing but `names` exists.
    void expect_only(std::initializer_list<const char*> names) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            found.insert(entry.path().filename().string());
        }
        EXPECT_EQ(found, std::set<std::string>(names.begin(), names.end()));
    }

    fs::path dir;
};

bool running_as_root() {
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}

// ---- store

TEST_F(Storage, StoreChoosesAppDataThenHome) {
    struct Case {
        const char* name;
        std::optional<std::string> appdata;
        fs::path expected_root;
    };
    const fs::path appdata = dir / "roaming" / "deep";
    const fs::path home = dir / "home";
    const Case cases[] = {
        {"APPDATA set", appdata.string(), appdata},
        {"APPDATA empty", "", home},
        {"APPDATA unset", std::nullopt, home},
    };
    const ScopedEnvironment home_set(HOME, home.string());
    for (const auto& c : cases) {
        const ScopedEnvironment appdata_set("APPDATA", c.appdata);
        const fs::path expected = c.expected_root / "Tarnwick" / "subnet";
        EXPECT_EQ(tarnkit::store("subnet"), expected) << c.name;
        EXPECT_TRUE(fs::is_directory(expected)) << c.name;
        // An existing folder is fine.
        EXPECT_EQ(tarnkit::store("subnet"), expected) << c.name;
    }
}

#ifndef _WIN32
TEST_F(Storage, StoreWithoutHomeVariableUsesTheAccountsHomeFolder) {
    const passwd* account = getpwuid(getuid());
    if (account == nullptr || account->pw_dir == nullptr || *account->pw_dir == 0)
        GTEST_SKIP() << "this account has no home folder";
    const fs::path tarnwick = fs::path(account->pw_dir) / "Tarnwick";
    const bool had_tarnwick = fs::exists(tarnwick);
    const std::string product = "store-test-" + std::to_string(getpid());
    const ScopedEnvironment no_appdata("APPDATA", std::nullopt);
    const ScopedEnvironment no_home(HOME, "");
    EXPECT_EQ(tarnkit::store(product), tarnwick / product);
    fs::remove(tarnwick / product);
    if (!had_tarnwick) fs::remove(tarnwick);
}
#endif

TEST_F(Storage, StorePassesOnAFolderThatCannotBeMade) {
    write_bytes(dir / "file", "x");
    const ScopedEnvironment appdata("APPDATA", (dir / "file").string());
    EXPECT_THROW(tarnkit::store("subnet"), fs::filesystem_error);
    write_bytes(dir / "Tarnwick", "x");
    const ScopedEnvironment appdata_dir("APPDATA", dir.string());
    EXPECT_THROW(tarnkit::store("subnet"), fs::filesystem_error);
}

TEST_F(Storage, StoreRefusesProductsThatAreNotOneFolderName) {
    const ScopedEnvironment appdata("APPDATA", dir.string());
    const std::string refused[] = {"", ".", "..", "a/b", "/etc", "a\\b", std::string("a\0b", 3)};
    for (const auto& product : refused) {
        EXPECT_THROW(tarnkit::store(product), tarnkit::InputError) << product;
    }
    expect_only({});
}

// ---- load_json

TEST_F(Storage, MissingFileLoadsAsTheDefault) {
    const fs::path missing = dir / "missing.json";
    EXPECT_EQ(load_json(missing), Json::object());
    EXPECT_EQ(load_json(missing, Json{{"a", 1}}), Json({{"a", 1}}));
    // An empty default is returned unchanged; only a missing one becomes {}.
    const Json empty_defaults[] = {Json::array(), "", Json::object(), nullptr, 0};
    for (const auto& d : empty_defaults) {
        const Json loaded = load_json(missing, d);
        EXPECT_EQ(loaded, d) << d;
        EXPECT_EQ(loaded.type(), d.type()) << d;
    }
}

TEST_F(Storage, ListLoadsAsThatListWhateverTheDefault) {
    const fs::path file = dir / "list.json";
    write_bytes(file, "[1, \"two\", NaN]");
    const std::optional<Json> defaults[] = {std::nullopt, Json::object(), Json::array(), "x", 5};
    for (const auto& d : defaults) {
        const Json loaded = load_json(file, d);
        ASSERT_TRUE(loaded.is_array());
        ASSERT_EQ(loaded.size(), 3u);
        EXPECT_EQ(loaded[1], "two");
        EXPECT_TRUE(std::isnan(loaded[2].get<double>()));
    }
}

TEST_F(Storage, UnreadableFilesLoadAsTheDefault) {
    const std::pair<const char*, std::string> contents[] = {
        {"empty", ""},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}"},
        {"text after the value", "{\"a\": 1} {}"},
        {"not JSON", "a = 1"},
        {"cut short", "{\"a\": [1, 2"},
        {"not UTF-8", "{\"a\": \"\xff\"}"},
        {"overlong UTF-8", "{\"a\": \"\xc0\xaf\"}"},
        {"lone surrogate", "{\"a\": \"\\udc00\"}"},
        {"too deep", std::string(600, '[') + std::string(600, ']')},
    };
    const Json fallback = {{"default", true}};
    for (const auto& [name, content] : contents) {
        const fs::path file = dir / "bad.json";
        write_bytes(file, content);
        EXPECT_EQ(load_json(file, fallback), fallback) << name;
        EXPECT_EQ(load_json(file), Json::object()) << name;
    }
    fs::create_directory(dir / "folder.json");
    EXPECT_EQ(load_json(dir / "folder.json", fallback), fallback);
}

TEST_F(Storage, OnlyFilesUpTo64MiBAreRead) {
    constexpr std::size_t limit = std::size_t{64} << 20;
    const fs::path file = dir / "large.json";
    const std::string value = "[1]";
    // White space is valid JSON, so only the size can make these unreadable.
    write_bytes(file, std::string(limit - value.size(), ' ') + value);
    EXPECT_EQ(load_json(file), Json({1}));
    write_bytes(file, std::string(limit - value.size() + 1, ' ') + value);
    EXPECT_EQ(load_json(file), Json::object());
}

#ifndef _WIN32
TEST_F(Storage, PipesAndDevicesLoadAsTheDefaultWithoutBlocking) {
    const fs::path fifo = dir / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load_json(fifo, Json::array()), Json::array());
    EXPECT_EQ(load_json("/dev/zero", Json::array()), Json::array());
}

TEST_F(Storage, FileWithoutPermissionLoadsAsTheDefault) {
    if (running_as_root()) GTEST_SKIP() << "permissions do not bind root";
    const fs::path file = dir / "locked.json";
    write_bytes(file, "[1]");
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(load_json(file, "d"), "d");
}
#endif

TEST_F(Storage, CrLfFileLoadsLikeLfFile) {
    write_bytes(dir / "lf.json", "{\n  \"a\": [\n    1,\n    2.5\n  ],\n  \"b\": \"x\"\n}");
    write_bytes(dir / "crlf.json",
                "{\r\n  \"a\": [\r\n    1,\r\n    2.5\r\n  ],\r\n  \"b\": \"x\"\r\n}");
    const Json lf = load_json(dir / "lf.json", nullptr);
    EXPECT_EQ(lf, Json({{"a", {1, 2.5}}, {"b", "x"}}));
    EXPECT_EQ(load_json(dir / "crlf.json", nullptr), lf);
}

// ---- save_json

TEST_F(Storage, SaveWritesTheLayoutAndLeavesNoTemporaryFile) {
    const fs::path file = dir / "data.json";
    EXPECT_EQ(save_json(file, Json{{"a", {1, 2}}}), file);
    const std::string br(tarnkit::json::LINE_BREAK);
    EXPECT_EQ(read_bytes(file),
              "{" + br + "  \"a\": [" + br + "    1," + br + "    2" + br + "  ]" + br + "}");
    save_json(file, Json{{"name", "caf\xc3\xa9"}});
    EXPECT_EQ(read_bytes(file), "{" + br + "  \"name\": \"caf\\u00e9\"" + br + "}");
    expect_only({"data.json"});
}

TEST_F(Storage, SaveThenLoadGivesTheValueBack) {
    const Json value = {{"n", {1, -2, 0.5, 1e-05, std::numeric_limits<double>::infinity()}},
                        {"t", "line\nbreak \xf0\x9f\x98\x80"},
                        {"empty", {{"o", Json::object()}, {"l", Json::array()}}}};
    const fs::path file = dir / "deep" / "er" / "value.json";
    save_json(file, value);
    EXPECT_EQ(load_json(file), value);
}

TEST_F(Storage, SaveReplacesALeftoverTemporaryFile) {
    const fs::path file = dir / "data.json";
    write_bytes(dir / "data.json.tmp", std::string(10'000, 'x'));
    save_json(file, Json{1});
    EXPECT_EQ(load_json(file), Json{1});
    expect_only({"data.json"});
#ifndef _WIN32
    // A link left in the temporary file's place is replaced, never written through.
    write_bytes(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", dir / "data.json.tmp");
    save_json(file, Json{2});
    EXPECT_EQ(load_json(file), Json{2});
    EXPECT_EQ(read_bytes(dir / "victim"), "keep");
#endif
}

TEST_F(Storage, SaveToABareFileNameFailsBeforeWriting) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    EXPECT_THROW(save_json("x.json", Json{1}), fs::filesystem_error);
    EXPECT_THROW(save_json(dir / "sub" / "", Json{1}), fs::filesystem_error);
    fs::current_path(before);
    expect_only({});
}

TEST_F(Storage, SaveRefusesTextThatIsNotUtf8BeforeWriting) {
    const fs::path file = dir / "new" / "data.json";
    const Json values[] = {Json{{"a", "\xff"}}, Json{{"\xc0\xaf", 1}},
                           Json{{"a", {{"b", "\xed\xa0\x80"}}}}};
    for (const auto& value : values) {
        EXPECT_THROW(save_json(file, value), tarnkit::InputError);
    }
    expect_only({});
    const fs::path old = dir / "old.json";
    save_json(old, Json{{"kept", true}});
    const std::string before = read_bytes(old);
    EXPECT_THROW(save_json(old, Json{{"a", "\xff"}}), tarnkit::InputError);
    EXPECT_EQ(read_bytes(old), before);
    expect_only({"old.json"});
}

TEST_F(Storage, FailuresLeaveTheTargetAsItWas) {
    // The folder cannot be made: a file stands where it should be.
    write_bytes(dir / "file", "x");
    EXPECT_THROW(save_json(dir / "file" / "data.json", Json{1}), fs::filesystem_error);
    // The rename cannot replace a folder that holds something.
    fs::create_directories(dir / "folder.json" / "inside");
    EXPECT_THROW(save_json(dir / "folder.json", Json{1}), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(dir / "folder.json" / "inside"));
    // The temporary file cannot be made: a folder holding something stands there.
    const fs::path file = dir / "data.json";
    save_json(file, Json{"old"});
    fs::create_directories(dir / "data.json.tmp" / "inside");
    EXPECT_THROW(save_json(file, Json{"new"}), fs::filesystem_error);
    EXPECT_EQ(load_json(file), Json{"old"});
}

#ifndef _WIN32
// A full disk, as far as this process is concerned: files may not grow past a
// few bytes, and writing past that fails instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        _old_handler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limit = _old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_old);
        signal(SIGXFSZ, _old_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit _old{};
    void (*_old_handler)(int) = nullptr;
};

TEST_F(Storage, FullDiskFailsAndLeavesTheTargetAsItWas) {
    const fs::path file = dir / "data.json";
    save_json(file, Json{"old"});
    const std::string before = read_bytes(file);
    {
        const FileSizeLimit limit(64);
        // Larger than the stream's buffer, so the write fails; and small enough
        // to be held back by it, so that only the close can fail.
        EXPECT_THROW(save_json(file, Json{std::string(1'000'000, 'n')}), fs::filesystem_error);
        EXPECT_THROW(save_json(file, Json{std::string(300, 'n')}), fs::filesystem_error);
    }
    EXPECT_EQ(read_bytes(file), before);
}

// Starts save_json_child saving `first` and `second` to `target` in turn;
// returns its process id once it has loaded both.
pid_t start_saving(const fs::path& target, const fs::path& first, const fs::path& second) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    const std::string paths[] = {TARNKIT_SAVE_JSON_CHILD, target.string(), first.string(),
                                 second.string()};
    char* argv[] = {const_cast<char*>(paths[0].c_str()), const_cast<char*>(paths[1].c_str()),
                    const_cast<char*>(paths[2].c_str()), const_cast<char*>(paths[3].c_str()),
                    nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    char byte = 0;
    if (child > 0 && read(ready[0], &byte, 1) != 1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        child = -1;
    }
    close(ready[0]);
    return child;
}

TEST_F(Storage, KillingASaveLeavesTheOldOrTheNewContentWhole) {
    // Two values of some megabytes, of different sizes, so that a part of one
    // is never the whole of the other.
    const auto value = [](const char* name, int blobs, std::size_t blob_size) {
        Json v = {{"name", name}, {"items", Json::array()}, {"blobs", Json::array()}};
        for (int i = 0; i < 1000; ++i)
            v["items"].push_back({{"n", i}, {"x", i * 0.5}});
        for (int i = 0; i < blobs; ++i)
            v["blobs"].push_back(std::string(blob_size, name[0]));
        return v;
    };
    const Json first = value("first", 16, 150'000);
    const Json second = value("second", 20, 130'000);
    const fs::path target = dir / "target.json";
    const fs::path temporary = dir / "target.json.tmp";
    save_json(dir / "first.json", first);
    save_json(dir / "second.json", second);
    const std::string first_text = read_bytes(dir / "first.json");
    const std::string second_text = read_bytes(dir / "second.json");
    ASSERT_GT(first_text.size(), 2'000'000u);
    ASSERT_GT(second_text.size(), 2'000'000u);
    save_json(target, first);
    const auto started = std::chrono::steady_clock::now();
    save_json(dir / "timed.json", second);
    const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();

    std::mt19937 random(std::random_device{}());
    // Half of the kills fall anywhere in the child's first few saves; the
    // other half just after the temporary file appears, inside a write.
    std::uniform_int_distribution<long long> anywhere_us(0, 3 * save_us + 1000);
    std::uniform_int_distribution<long long> in_a_write_us(0, 1000);
    int kills = 0;
    int during_a_write = 0;
    int second_seen = 0;
    for (; kills < 50; ++kills) {
        // A temporary file after the kill then means a write under way.
        fs::remove(temporary);
        // The child saves the second value first, so any finished save shows.
        const pid_t child = start_saving(target, dir / "second.json", dir / "first.json");
        ASSERT_GT(child, 0) << "cannot start " << TARNKIT_SAVE_JSON_CHILD;
        if (kills % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(anywhere_us(random)));
        } else {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!fs::exists(temporary) && std::chrono::steady_clock::now() < give_up) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(in_a_write_us(random)));
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself, status " << status;
        if (fs::exists(temporary)) ++during_a_write;
        const std::string content = read_bytes(target);
        if (content == second_text) ++second_seen;
        ASSERT_TRUE(content == first_text || content == second_text)
            << "after kill " << kills + 1 << " the target holds " << content.size()
            << " bytes that are neither value";
    }
    RecordProperty("kills", kills);
    RecordProperty("kills_during_a_write", during_a_write);
    RecordProperty("kills_after_a_second_save", second_seen);
    EXPECT_GT(during_a_write, 0) << "no kill landed during a write";
    EXPECT_GT(second_seen, 0) << "the child never finished a save";
}
#endif

}  // namespace
