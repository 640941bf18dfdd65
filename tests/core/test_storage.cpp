/*
 * Exercises the kit's storage calls, store, load_json, save_json and save_text, on real files,
 * down to killed processes and files that may not grow. The tests share a fixture that gives a
 * test its own folder before the body runs and removes it afterwards, and helpers that read and
 * write raw bytes without going through the kit. Scoped guards change process-wide state, such as
 * environment variables and the file size limit, and put it back when their block ends. Where a
 * hang or a torn file is the danger, a second process does the work: a forked one loads under a
 * time limit, and a spawned one saves until it is killed while the test looks at the target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tarnkit/error.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/subnet.hpp"
#include "tarnkit/tarnkit.hpp"
#include "tarnkit/utf8.hpp"

#ifdef _WIN32
#include "tarnkit/win32.hpp"
#else
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves it to the program to declare environ. SavingChild hands it to posix_spawn, which
// takes the environment as an argument.
extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using tarnkit::load_json;
using tarnkit::save_json;

// Binary mode keeps CR LF pairs as they are, which the layout tests compare byte for byte. A file
// that cannot be opened reads as an empty string, not as an error.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the content of an existing file. The folder must already be there, and a failed write
// goes unreported. Since the kit's writer is not involved, tests can lay down content that
// save_json would refuse.
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Environment variables hold folders; on Windows they are read and set through
// the wide API, so that a folder with any name survives.
#ifdef _WIN32
std::wstring wide(const char* name) {
    // Widens char by char, which is right for ASCII only; the variable names used in these tests
    // are ASCII.
    return std::wstring(name, name + std::strlen(name));
}

std::optional<fs::path> get_environment(const char* name) {
    // Asked with no buffer, the call returns the length with the closing null, or 0 for an unset
    // variable. The second call returns the length without it, so the resize trims the null: a
    // value of 4 characters gives 5, then 4. A variable set to nothing gives 1, then 0, and so an
    // empty path rather than nullopt.
    const DWORD size = GetEnvironmentVariableW(wide(name).c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide(name).c_str(), value.data(), size));
    return fs::path(value);
}

void set_environment(const char* name, const std::optional<fs::path>& value) {
    // A null value removes the variable, which is how nullopt differs from an empty path here.
    SetEnvironmentVariableW(wide(name).c_str(), value ? value->c_str() : nullptr);
}
#else
std::optional<fs::path> get_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // The path copies the text, because the pointer from getenv may go stale at the next setenv or
    // unsetenv, and ScopedEnvironment makes just such a call after reading the old value.
    return fs::path(value);
}

void set_environment(const char* name, const std::optional<fs::path>& value) {
    if (value) {
        // The 1 lets setenv overwrite; with 0 a variable that is already set would keep its old
        // value.
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}
#endif

#ifdef _WIN32
constexpr const char* HOME = "USERPROFILE";
#else
constexpr const char* HOME = "HOME";
#endif

// Sets an environment variable (or unsets it, given nothing) for one scope.
class ScopedEnvironment {
  public:
    // The old value is read in the initialiser list, before the body sets the new one; the other
    // way round, the destructor would restore the test's own value. The name is kept as a pointer,
    // so it must outlive the object, as a string literal does.
    ScopedEnvironment(const char* name, const std::optional<fs::path>& value)
        : _name(name), _old(get_environment(name)) {
        set_environment(name, value);
    }
    // Guards in one scope are destroyed in reverse order, so two guards on the same variable still
    // end with the value from before the first.
    ~ScopedEnvironment() { set_environment(_name, _old); }
    // A copy would restore the variable a second time, possibly after someone else had set it
    // again.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* _name;
    std::optional<fs::path> _old;
};

// A fresh, empty folder for each test, removed afterwards.
class Storage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name and a random number make up the folder's name, so that runs side by side
        // do not share a folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("tarnkit-" + std::string(info->name()) + "-" +
                                           std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a folder that resists removal does
        // not fail a test whose checks have passed.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Where nothing but `names` exists.
    void expect_only(std::initializer_list<const char*> names) {
        // A set makes the order in which the folder is listed irrelevant. Only direct entries are
        // compared, folders included, so an empty list of names asserts that nothing at all was
        // created.
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            found.insert(entry.path().filename().string());
        }
        EXPECT_EQ(found, std::set<std::string>(names.begin(), names.end()));
    }

    fs::path dir;
};

#ifndef _WIN32
bool running_as_root() {
    // The effective user is the one that permission checks go by.
    return geteuid() == 0;
}
#endif

// ---- store

TEST_F(Storage, StoreChoosesAppDataThenHome) {
    struct Case {
        const char* name;
        std::optional<std::string> appdata;
        fs::path expected_root;
    };
    // Neither folder exists yet, so store has to make several levels at once.
    const fs::path appdata = dir / "roaming" / "deep";
    const fs::path home = dir / "home";
    const Case cases[] = {
        {"APPDATA set", appdata.string(), appdata},
        {"APPDATA empty", "", home},
        {"APPDATA unset", std::nullopt, home},
    };
    const ScopedEnvironment home_set(HOME, home.string());
    for (const auto& c : cases) {
        // An empty APPDATA counts the same as an unset one: both cases expect the folder under
        // home.
        const ScopedEnvironment appdata_set("APPDATA", c.appdata);
        const fs::path expected = c.expected_root / "Tarnwick" / "subnet";
        EXPECT_EQ(tarnkit::store("subnet"), expected) << c.name;
        EXPECT_TRUE(fs::is_directory(expected)) << c.name;
        // An existing folder is fine.
        EXPECT_EQ(tarnkit::store("subnet"), expected) << c.name;
    }
}

#ifndef _WIN32
// HOME is set to an empty string, not removed, so the test also shows that an empty value counts
// as none and that the account database decides. This one works in the account's real home folder,
// hence the process id in the product name and the removal at the end.
TEST_F(Storage, StoreWithoutHomeVariableUsesTheAccountsHomeFolder) {
    const passwd* account = getpwuid(getuid());
    if (account == nullptr || account->pw_dir == nullptr || *account->pw_dir == 0)
        GTEST_SKIP() << "this account has no home folder";
    const fs::path tarnwick = fs::path(account->pw_dir) / "Tarnwick";
    // Remembered before store can create the folder, so that the test takes away only a Tarnwick
    // folder it caused. fs::remove deletes no folder that still holds something.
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
    // A file stands in the way at two depths: first APPDATA itself names a file, then the Tarnwick
    // folder inside a good APPDATA is one. In both cases the filesystem's own exception has to
    // come through, not an InputError.
    write_bytes(dir / "file", "x");
    const ScopedEnvironment appdata("APPDATA", (dir / "file").string());
    EXPECT_THROW(tarnkit::store("subnet"), fs::filesystem_error);
    write_bytes(dir / "Tarnwick", "x");
    const ScopedEnvironment appdata_dir("APPDATA", dir.string());
    EXPECT_THROW(tarnkit::store("subnet"), fs::filesystem_error);
}

TEST_F(Storage, StoreRefusesProductsThatAreNotOneFolderName) {
    const ScopedEnvironment appdata("APPDATA", dir.string());
    // The last entry needs its length given, since a string built from the literal alone would
    // stop at the null and become the valid name "a". The backslash is refused on every platform,
    // though only Windows separates folders with it.
    const std::string refused[] = {"", ".", "..", "a/b", "/etc", "a\\b", std::string("a\0b", 3)};
    for (const auto& product : refused) {
        EXPECT_THROW(tarnkit::store(product), tarnkit::InputError) << product;
    }
    // Not even the Tarnwick folder may appear, so the name has to be checked before anything is
    // made.
    expect_only({});
}

TEST_F(Storage, StoreRefusesNamesThatWindowsCannotHoldAsOneFolder) {
    const ScopedEnvironment appdata("APPDATA", dir);
    // The bytes c2 b9 and c2 b3 are the superscripts one and three, which Windows counts as digits
    // in its port names. The lone e9 is a letter in Latin-1 but an unfinished sequence in UTF-8.
    const std::string refused[] = {
        "C:", "Z:", "a:b", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "tab\there", "\x1f", "\x7f",
        // Windows drops a final dot or space, so these name another folder.
        "x.", "x ", "...",
        // Device names, in any case, with or without an extension.
        "nul", "NUL", "Nul.json", "con", "prn", "aux.txt", "com1", "COM9", "lpt1", "LPT9.tar.gz",
        "nul .txt", "com\xc2\xb9", "LPT\xc2\xb3",
        // Not UTF-8.
        "caf\xe9"};
    for (const auto& product : refused) {
        EXPECT_THROW(tarnkit::store(product), tarnkit::InputError) << product;
    }
    expect_only({});
    // Names that only look like those.
    const char* accepted[] = {"console", "nully",   "com10", "lpt",         "com",
                              "x.y",     ".hidden", " lead", "caf\xc3\xa9", "a b"};
    // These mark the edges of the refusals: a port name takes exactly one digit, so "com" and
    // "com10" pass, and only a final dot or space is a problem, so ".hidden" and " lead" pass.
    for (const char* product : accepted) {
        EXPECT_EQ(tarnkit::store(product), dir / "Tarnwick" / tarnkit::utf8::path(product))
            << product;
    }
}

TEST_F(Storage, FoldersAndFilesWithNamesBeyondAscii) {
    const fs::path user = dir / fs::path(u8"J\u00fcrgen \u6771\u4eac");
    const ScopedEnvironment appdata("APPDATA", user / "AppData");
    // The product is given as UTF-8 bytes, while the expected path comes from u8 literals of the
    // same characters. The two agree only if the kit reads its argument as UTF-8 and not in the
    // system's code page.
    const fs::path folder = tarnkit::store("R\xc3\xa9seau \xe6\x9d\xb1");
    EXPECT_EQ(folder, user / "AppData" / "Tarnwick" / fs::path(u8"R\u00e9seau \u6771"));
    EXPECT_TRUE(fs::is_directory(folder));
    const fs::path file = folder / fs::path(u8"r\u00e9glages \u6771\u4eac.json");
    const Json value = {{"name", "J\xc3\xbcrgen"}};
    EXPECT_EQ(save_json(file, value), file);
    EXPECT_EQ(load_json(file), value);
    EXPECT_TRUE(fs::is_regular_file(file));
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    // Exactly one entry under the exact name rules out both a garbled second name and a leftover
    // temporary file.
    EXPECT_EQ(names, std::set<fs::path>({file.filename()}));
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
        // The library's comparison finds an integer equal to a float of the same value, so the
        // type is checked separately.
        EXPECT_EQ(loaded.type(), d.type()) << d;
    }
}

TEST_F(Storage, ListLoadsAsThatListWhateverTheDefault) {
    const fs::path file = dir / "list.json";
    write_bytes(file, "[1, \"two\", NaN]");
    const std::optional<Json> defaults[] = {std::nullopt, Json::object(), Json::array(), "x", 5};
    for (const auto& d : defaults) {
        // The elements are checked one by one because NaN is unequal to itself, so comparing the
        // whole list with an expected one would fail. The bare NaN is not standard JSON, yet the
        // reader takes it.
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
        // The same file without a default must give an empty object, so a bad file and a missing
        // one look alike to the caller.
        EXPECT_EQ(load_json(file), Json::object()) << name;
    }
    fs::create_directory(dir / "folder.json");
    EXPECT_EQ(load_json(dir / "folder.json", fallback), fallback);
}

TEST_F(Storage, OnlyFilesUpTo64MiBAreRead) {
    // 64 << 20 is 67,108,864 bytes. The first file is padded to exactly that and loads; the second
    // has one space more and does not.
    constexpr std::size_t limit = std::size_t{64} << 20;
    static_assert(tarnkit::MOST_FILE_BYTES == limit);
    const fs::path file = dir / "large.json";
    const std::string value = "[1]";
    // White space is valid JSON, so only the size can make these unreadable.
    write_bytes(file, std::string(limit - value.size(), ' ') + value);
    EXPECT_EQ(load_json(file), Json({1}));
    write_bytes(file, std::string(limit - value.size() + 1, ' ') + value);
    EXPECT_EQ(load_json(file), Json::object());
}

// What would not load back is not written: the old file stays whole.
TEST_F(Storage, NothingLargerThanIsReadBackIsSaved) {
    const std::size_t limit = tarnkit::MOST_FILE_BYTES;
    const fs::path file = dir / "kept.json";
    tarnkit::save_json(file, Json{{"list", "Office 500"}});
    const std::string before = read_bytes(file);
    // 11,184,811 letters e with an acute accent, each written as \u00e9:
    // a little more than the limit once escaped, far less as a value.
    const std::string accents = [&] {
        std::string out;
        // limit / 6 rounds down to 11,184,810, and one more makes 11,184,811 letters. At six bytes
        // each they come to 67,108,866, two over the limit, while as UTF-8 they take 22,369,622. A
        // check of the unescaped size alone would let them through.
        for (std::size_t i = 0; i < limit / 6 + 1; ++i)
            out += "\u00e9";
        return out;
    }();
    struct Case {
        const char* what;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"text one byte over", [&] { tarnkit::save_text(file, std::string(limit + 1, ' ')); }},
        {"JSON over once escaped",
         [&] {
             tarnkit::save_json(file, Json{{"list", accents}});
         }},
    };
    for (const Case& c : cases) {
        // A try block takes the place of EXPECT_THROW because the message is checked too: it has
        // to tell the user the limit.
        try {
            c.save();
            ADD_FAILURE() << c.what << ": saved";
        } catch (const tarnkit::InputError& e) {
            EXPECT_NE(std::string(e.what()).find("64 MiB"), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_bytes(file), before) << c.what;
        EXPECT_FALSE(fs::exists(dir / "kept.json.tmp")) << c.what;
    }
    // At the limit, saved and read back.
    tarnkit::save_text(file, std::string(limit - 2, ' ') + "[]");
    // The limit less 2 spaces, plus the 2 bytes of the list, is exactly the limit, so saving and
    // loading agree on where the edge lies.
    EXPECT_EQ(tarnkit::load_json(file), Json::array());
}

#ifndef _WIN32
TEST_F(Storage, PipesAndDevicesLoadAsTheDefaultWithoutBlocking) {
    const fs::path fifo = dir / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A plain open of a pipe for reading waits for a writer, and none ever comes here. /dev/zero
    // opens at once but never reaches an end, so a check by size read would come late.
    EXPECT_EQ(load_json(fifo, Json::array()), Json::array());
    EXPECT_EQ(load_json("/dev/zero", Json::array()), Json::array());
}

// The exit status of a forked child that runs `work`, or -1 when it does not
// end by itself within `limit` (it is then killed).
template <typename Work>
int in_child(Work work, std::chrono::seconds limit, const std::function<void()>& meanwhile = {}) {
    const pid_t child = fork();
    // _exit skips destructors and exit handlers. With a normal exit the child could flush output
    // buffers copied from the parent a second time.
    if (child == 0) _exit(work());
    if (child < 0) return -1;
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + limit;
    // With WNOHANG the call returns 0 while the child still runs, so the loop can watch the clock.
    // When `meanwhile` is given it replaces the pause and runs as often as it can.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= give_up) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(child, &status, 0);
            return -1;
        }
        if (meanwhile) {
            meanwhile();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A death by signal is reported as a shell does it, 128 plus the number: 11 gives 139. So a
    // crash is not mistaken for a small exit code of `work`, nor for the -1 of a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Storage, PipeSwappedInWhileLoadingLoadsAsTheDefaultWithoutBlocking) {
    const fs::path target = dir / "swapped.json";
    const fs::path file = dir / "file";
    const fs::path pipe = dir / "pipe";
    const fs::path staged = dir / "staged";
    write_bytes(file, "[1]");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A hard link gives the file a second name, so replacing the target later leaves the original
    // in place to be linked again.
    ASSERT_EQ(link(file.c_str(), target.c_str()), 0);
    // The child loads for a second; a load that waits for the pipe's writer never ends.
    const auto loads = [&] {
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        int count = 0;
        for (; std::chrono::steady_clock::now() < stop; ++count) {
            const Json loaded = load_json(target, "default");
            // Both outcomes are right, the file's list or the default when the pipe was there;
            // anything else exits with 1. An exit with 2 means that not one load finished, which
            // would prove nothing.
            if (loaded != Json({1}) && loaded != "default") return 1;
        }
        return count > 0 ? 0 : 2;
    };
    // Meanwhile the pipe and the file take the target's place in turn, the pipe
    // first: renaming one name of a file over another does nothing.
    unsigned turn = 0;
    const auto swap = [&] {
        // Link and then rename, so that the target exists at every moment and changes in one step.
        // If a rename did nothing, `staged` would remain and every later link would fail; that is
        // why the two must alternate, starting with the one the target is not.
        if (link((turn++ % 2 == 0 ? pipe : file).c_str(), staged.c_str()) != 0) return;
        rename(staged.c_str(), target.c_str());
    };
    EXPECT_EQ(in_child(loads, std::chrono::seconds(10), swap), 0) << "a load waited for the pipe";
    // More than two turns mean that the pipe and the file have both had a go at the target's
    // place.
    EXPECT_GT(turn, 2u);
}

// AddressSanitizer reserves terabytes of address space, so no limit on it can hold.
#if defined(__SANITIZE_ADDRESS__)
#define TARNKIT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a compiler without __has_feature could not
// parse it as part of a longer condition.
#define TARNKIT_ADDRESS_SANITIZER 1
#endif
#endif

TEST_F(Storage, FilesPackedWithTinyValuesLoadAsTheDefaultWithinBoundedMemory) {
#ifdef TARNKIT_ADDRESS_SANITIZER
    GTEST_SKIP() << "a limit on the address space cannot hold under AddressSanitizer";
#endif
    // 16 MiB each: their values would take some 300 MB; the reader has 300 MB
    // of address space in all.
    const std::pair<const char*, const char*> packed[] = {{"strings", "\"\", "}, {"lists", "[],"}};
    for (const auto& [name, element] : packed) {
        const fs::path file = dir / (std::string(name) + ".json");
        {
            std::string text = "[";
            // The strings take 4 bytes each, so about 4.2 million of them fit; the lists take 3,
            // so about 5.6 million do. The loop leaves a comma at the end, and the "[]]" after it
            // supplies a last element and closes the list. The text is thus valid and well under
            // 64 MiB, and only its cost in memory can have it refused.
            while (text.size() < (std::size_t{16} << 20))
                text += element;
            text += "[]]";
            write_bytes(file, text);
        }
        const auto load = [&] {
            // Set inside the child, so the test program itself keeps its address space. Exit code
            // 3 keeps a limit that could not be set apart from a load that gave the wrong value.
            const rlimit limit{300'000'000, 300'000'000};
            if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
            return load_json(file, "default") == "default" ? 0 : 1;
        };
        EXPECT_EQ(in_child(load, std::chrono::seconds(60)), 0) << name;
    }
}

TEST_F(Storage, FileWithoutPermissionLoadsAsTheDefault) {
    if (running_as_root()) GTEST_SKIP() << "permissions do not bind root";
    const fs::path file = dir / "locked.json";
    write_bytes(file, "[1]");
    // The owner loses access too, so the open fails even though this process made the file.
    // Removing it later needs rights on the folder only.
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(load_json(file, "d"), "d");
}
#endif

TEST_F(Storage, CrLfFileLoadsLikeLfFile) {
    write_bytes(dir / "lf.json", "{\n  \"a\": [\n    1,\n    2.5\n  ],\n  \"b\": \"x\"\n}");
    write_bytes(dir / "crlf.json",
                "{\r\n  \"a\": [\r\n    1,\r\n    2.5\r\n  ],\r\n  \"b\": \"x\"\r\n}");
    // With null as the default, a load that failed could not pass for the expected object.
    const Json lf = load_json(dir / "lf.json", nullptr);
    EXPECT_EQ(lf, Json({{"a", {1, 2.5}}, {"b", "x"}}));
    EXPECT_EQ(load_json(dir / "crlf.json", nullptr), lf);
}

// ---- save_json

TEST_F(Storage, SaveWritesTheLayoutAndLeavesNoTemporaryFile) {
    const fs::path file = dir / "data.json";
    EXPECT_EQ(save_json(file, Json{{"a", {1, 2}}}), file);
    // The layout is two spaces per level with no line break at the end. The break itself differs
    // between platforms, so it is taken from the kit.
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
    // Neither "deep" nor "er" exists, so the save has to make both.
    const fs::path file = dir / "deep" / "er" / "value.json";
    save_json(file, value);
    EXPECT_EQ(load_json(file), value);
}

TEST_F(Storage, SaveReplacesALeftoverTemporaryFile) {
    const fs::path file = dir / "data.json";
    // Far longer than the new content, so writing over it without cutting it off would leave a
    // tail of x that does not parse.
    write_bytes(dir / "data.json.tmp", std::string(10'000, 'x'));
    // In braces, Json{1} is the list [1], not the number 1; the same goes for Json{"old"} and the
    // like below.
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

TEST_F(Storage, SaveTextWritesTheBytesAsGivenThroughTheSameWritePath) {
    const fs::path file = dir / "export" / "plan.csv";
    // Mixed line ends and a letter beyond ASCII would show any conversion of line breaks or any
    // escaping, neither of which save_text may do.
    const std::string text = "name,cidr\r\n\"Office, 2nd floor\",10.0.0.0/23\r\ncaf\xc3\xa9\n";
    EXPECT_EQ(tarnkit::save_text(file, text), file);
    EXPECT_EQ(read_bytes(file), text);
    tarnkit::save_text(file, "");
    EXPECT_EQ(read_bytes(file), "");
    EXPECT_FALSE(fs::exists(dir / "export" / "plan.csv.tmp"));
    // Joining an empty name leaves a path that ends in a separator and so has no file name to
    // write to.
    EXPECT_THROW(tarnkit::save_text(dir / "sub" / "", "x"), fs::filesystem_error);
}

TEST_F(Storage, SaveToABareFileNameFailsBeforeWriting) {
    const fs::path before = fs::current_path();
    // A bare name is relative to the current folder. Moving into the test's folder means that a
    // file written by mistake would land where expect_only sees it. The old folder is set again
    // before TearDown, since some systems will not remove a folder in use.
    fs::current_path(dir);
    EXPECT_THROW(save_json("x.json", Json{1}), fs::filesystem_error);
    EXPECT_THROW(save_json(dir / "sub" / "", Json{1}), fs::filesystem_error);
    fs::current_path(before);
    expect_only({});
}

TEST_F(Storage, SaveRefusesTextThatIsNotUtf8BeforeWriting) {
    const fs::path file = dir / "new" / "data.json";
    // The bad bytes stand in a value, in a key and one level down, so the check has to walk the
    // whole document. The bytes ed a0 80 encode a surrogate, which UTF-8 forbids.
    const Json values[] = {Json{{"a", "\xff"}}, Json{{"\xc0\xaf", 1}},
                           Json{{"a", {{"b", "\xed\xa0\x80"}}}}};
    for (const auto& value : values) {
        EXPECT_THROW(save_json(file, value), tarnkit::InputError);
    }
    // Even the folder "new" must be missing: the text is checked before any folder is made.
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
    // A folder that holds something cannot be cleared away like a leftover file, so the save has
    // to give up, with the target still holding its old list.
    fs::create_directories(dir / "data.json.tmp" / "inside");
    EXPECT_THROW(save_json(file, Json{"new"}), fs::filesystem_error);
    EXPECT_EQ(load_json(file), Json{"old"});
}

#ifndef _WIN32
// A full disk, as far as this process is concerned: files may not grow past a
// few bytes, and writing past that fails instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered, because by default SIGXFSZ ends the
    // process. The limit holds for every file the process writes, so keep the object's scope
    // small.
    explicit FileSizeLimit(rlim_t bytes) {
        _old_handler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limit = _old;
        // Only the soft limit goes down. A lowered hard limit could not be raised again without
        // privileges, and the destructor would fail to restore it.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The reverse of the constructor's order: the limit is lifted while the signal is still
        // ignored.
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

TEST_F(Storage, FailedSavesLeaveNoTemporaryFile) {
    const fs::path file = dir / "data.json";
    save_json(file, Json{"old"});
    {
        const FileSizeLimit limit(64);
        EXPECT_THROW(save_json(file, Json{std::string(1'000'000, 'n')}), fs::filesystem_error);
    }
    EXPECT_EQ(load_json(file), Json{"old"});
    // Checked once the limit is gone: a part-written data.json.tmp must have been taken away by
    // the failed save itself.
    expect_only({"data.json"});
}

TEST_F(Storage, SaveNeverWritesIntoWhatStandsInTheTemporaryFilesPlace) {
    const fs::path file = dir / "data.json";
    const fs::path temporary = dir / "data.json.tmp";
    write_bytes(dir / "victim", "keep");
    // A second name of another file, and a pipe that no one reads.
    fs::create_hard_link(dir / "victim", temporary);
    // Opening the existing name for writing would empty the victim, as both names lead to the same
    // data. The leftover has to be unlinked and a new file made in its place.
    save_json(file, Json{1});
    ASSERT_EQ(mkfifo(temporary.c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so a save that used the name as it stands
    // would hang here.
    save_json(file, Json{2});
    EXPECT_EQ(load_json(file), Json{2});
    EXPECT_EQ(read_bytes(dir / "victim"), "keep");
    expect_only({"data.json", "victim"});
}

TEST_F(Storage, SaveKeepsThePermissionsOfTheFile) {
    // In octal the modes are 600, 640, 404 and 444. The last two deny writing even to the owner,
    // yet the save succeeds, because replacing a file by rename needs rights on the folder and not
    // on the file.
    const fs::perms modes[] = {
        fs::perms::owner_read | fs::perms::owner_write,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
        fs::perms::owner_read | fs::perms::others_read,
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read};
    const auto octal = [](fs::perms mode) {
        std::ostringstream text;
        text << std::oct << static_cast<int>(mode);
        return text.str();
    };
    for (const fs::perms mode : modes) {
        const fs::path file = dir / ("mode-" + octal(mode) + ".json");
        save_json(file, Json{"old"});
        fs::permissions(file, mode);
        // The first save only creates the file. This one puts a new file in its place, which would
        // come with default permissions unless the save carried the old ones over.
        save_json(file, Json{"new"});
        EXPECT_EQ(octal(fs::status(file).permissions()), octal(mode));
        EXPECT_EQ(load_json(file), Json{"new"});
    }
}

TEST_F(Storage, SaveThroughALinkReplacesTheFileItNames) {
    const fs::path files = dir / "files";
    const fs::path links = dir / "links";
    fs::create_directories(files);
    fs::create_directories(links);
    const fs::path file = files / "data.json";
    save_json(file, Json{0});
    // A relative link is resolved from the folder it lies in, not from the current one. The
    // longest route goes from "longer chain" to "chain" to "relative" and then to the file.
    fs::create_symlink("../files/data.json", links / "relative");
    fs::create_symlink(file, links / "absolute");
    fs::create_symlink("relative", links / "chain");
    fs::create_symlink("chain", links / "longer chain");
    int n = 0;
    for (const char* link : {"relative", "absolute", "chain", "longer chain"}) {
        // The number grows with each link, so content left by the save before cannot pass for this
        // one. The link itself must survive: a rename onto its own name would turn it into a plain
        // file.
        save_json(links / link, Json{++n});
        EXPECT_TRUE(fs::is_symlink(links / link)) << link;
        EXPECT_EQ(load_json(file), Json{n}) << link;
    }
    // A link to a file yet to be made makes it.
    fs::create_symlink("../files/new.json", links / "dangling");
    save_json(links / "dangling", Json{"new"});
    EXPECT_EQ(load_json(files / "new.json"), Json{"new"});
    // A loop of links leads to no file.
    fs::create_symlink("loop b", links / "loop a");
    fs::create_symlink("loop a", links / "loop b");
    EXPECT_THROW(save_json(links / "loop a", Json{1}), fs::filesystem_error);

    std::set<std::string> in_links;
    for (const auto& entry : fs::directory_iterator(links)) {
        EXPECT_TRUE(entry.is_symlink()) << entry.path();
        in_links.insert(entry.path().filename().string());
    }
    // Four working links, the dangling one and the two of the loop make seven. With the check that
    // each entry is a link, this shows that no temporary file was left beside the links.
    EXPECT_EQ(in_links.size(), 7u);
    std::set<std::string> in_files;
    for (const auto& entry : fs::directory_iterator(files))
        in_files.insert(entry.path().filename().string());
    EXPECT_EQ(in_files, std::set<std::string>({"data.json", "new.json"}));
}
#endif

#ifdef _WIN32
TEST_F(Storage, SaveWritesWindowsLineBreaks) {
    const fs::path file = dir / "data.json";
    save_json(file, Json{{"a", {1, "x"}}, {"b", Json::object()}});
    // The breaks are spelled out here instead of taken from LINE_BREAK, so this also pins down the
    // value of that constant on Windows.
    EXPECT_EQ(read_bytes(file),
              "{\r\n  \"a\": [\r\n    1,\r\n    \"x\"\r\n  ],\r\n  \"b\": {}\r\n}");
}

// Opens `file` for reading as most programs do, sharing reading and writing
// but not its removal, and closes it after `hold` on a thread of its own.
class HeldOpen {
  public:
    // Members are initialised in the order of their declaration, so _handle has to stay above
    // _closer: the thread reads the handle as soon as it runs.
    HeldOpen(const fs::path& file, std::chrono::milliseconds hold)
        : _handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
          _closer([this, hold] {
              std::this_thread::sleep_for(hold);
              CloseHandle(_handle);
          }) {}
    // Waits out the rest of `hold`, so the file is certain to be closed once the scope has ended.
    ~HeldOpen() { _closer.join(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    // Tells whether the open succeeded. The handle's value is not reset on closing, so the answer
    // stays the same afterwards.
    bool is_open() const { return _handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE _handle;
    std::thread _closer;
};

TEST_F(Storage, SaveWaitsForAProgramThatHoldsTheFileOpenForAMoment) {
    const fs::path file = dir / "data.json";
    save_json(file, Json{"old"});
    {
        // Windows refuses to replace the file during these 300 ms, so the save succeeds only if it
        // keeps trying.
        const HeldOpen reader(file, std::chrono::milliseconds(300));
        ASSERT_TRUE(reader.is_open());
        EXPECT_NO_THROW(save_json(file, Json{"new"}));
    }
    EXPECT_EQ(load_json(file), Json{"new"});
    {
        // Four seconds have to outlast the save's patience. If the save is ever made to wait
        // longer, this hold must grow with it.
        const HeldOpen reader(file, std::chrono::seconds(4));
        ASSERT_TRUE(reader.is_open());
        try {
            save_json(file, Json{"newer"});
            ADD_FAILURE() << "the save replaced a file held open";
        } catch (const fs::filesystem_error& e) {
            EXPECT_NE(std::string(e.what()).find("another program has kept open"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(load_json(file), Json{"new"});
    expect_only({"data.json"});
}
#endif

// The program that saves two values to one file in turn: save_json_child.cpp.
fs::path saving_program() {
#ifdef _WIN32
    // Beside this program: under wine, the build's own paths name nothing.
    std::wstring self(32768, L'\0');
    // The call returns the length without the closing null, and the resize cuts the buffer down to
    // it.
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / TARNKIT_SAVE_JSON_CHILD;
#else
    return TARNKIT_SAVE_JSON_CHILD;
#endif
}

// A save_json_child process that saves the values of `first` and `second` to
// `target` in turn, ended at the latest when this goes.
class SavingChild {
  public:
    // Starts it and waits until it has loaded both values.
    SavingChild(const fs::path& target, const fs::path& first, const fs::path& second);
    // A second call of end() does nothing, so a test may end the child itself to get the answer,
    // and a failed assertion still leaves no child running.
    ~SavingChild() { end(); }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    // False as well when the child went away before its first byte, since the constructor then
    // ends it, and again after end().
    bool started() const;
    // Ends it at once. False when it had ended by itself (it crashed).
    bool end();
    // How many of its saves threw, once it has ended.
    int failures() const { return _failures; }

  private:
    // Counts the "!" that the child wrote, up to the end of its output.
    void count_failures();

#ifdef _WIN32
    HANDLE _process = nullptr;
    HANDLE _output = nullptr;
#else
    // Above zero only while there is a child to collect. end() resets it, so a number the system
    // has since given to another process is never signalled.
    pid_t _pid = -1;
    int _output = -1;
#endif
    int _failures = 0;
};

#ifdef _WIN32
SavingChild::SavingChild(const fs::path& target, const fs::path& first, const fs::path& second) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE ready = nullptr;
    HANDLE output = nullptr;
    if (!CreatePipe(&ready, &output, &inherited, 0)) return;
    // Both ends of the pipe are created inheritable. This takes the reading end back, and the
    // child gets the writing end as its standard output.
    SetHandleInformation(ready, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const fs::path program = saving_program();
    std::wstring command;
    // Quotes keep a path with spaces in one argument. The command is built in a string of its own
    // because CreateProcessW may write to that buffer.
    for (const fs::path* argument : {&program, &target, &first, &second})
        command += L"\"" + argument->wstring() + L"\" ";
    PROCESS_INFORMATION started{};
    if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &started)) {
        CloseHandle(started.hThread);
        _process = started.hProcess;
    }
    // The parent's copy of the writing end has to go; while it is open, count_failures would never
    // reach the end of the output.
    CloseHandle(output);
    _output = ready;
    char byte = 0;
    DWORD got = 0;
    // The read waits for one byte, the child's sign that it is ready. A child that dies first
    // closes the pipe, the read fails, and end() clears up so that started() is false.
    if (_process && !(ReadFile(_output, &byte, 1, &got, nullptr) && got == 1)) end();
}

bool SavingChild::started() const {
    return _process != nullptr;
}

bool SavingChild::end() {
    if (!_process) return false;
    // Asked with no wait, before the termination, since afterwards nothing would tell a child that
    // crashed from one ended here.
    const bool running = WaitForSingleObject(_process, 0) == WAIT_TIMEOUT;
    if (running) TerminateProcess(_process, 137);
    // TerminateProcess only starts the ending. Waiting for it makes sure that the child's files
    // are closed before a test looks at them.
    WaitForSingleObject(_process, INFINITE);
    CloseHandle(_process);
    _process = nullptr;
    count_failures();
    return running;
}

void SavingChild::count_failures() {
    char bytes[4096];
    DWORD got = 0;
    // Once the child is gone and the pipe is drained, ReadFile fails, and that ends the loop.
    while (ReadFile(_output, bytes, sizeof bytes, &got, nullptr) && got > 0)
        _failures += static_cast<int>(std::count(bytes, bytes + got, '!'));
    CloseHandle(_output);
    _output = nullptr;
}
#else
SavingChild::SavingChild(const fs::path& target, const fs::path& first, const fs::path& second) {
    int ready[2];
    if (pipe(ready) != 0) return;
    // Not passed on to other children, which would keep the output open.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    fcntl(ready[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not carry the close-on-exec flag, so the child keeps its standard
    // output while both original descriptors close when the program starts.
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    const std::string paths[] = {saving_program().string(), target.string(), first.string(),
                                 second.string()};
    // The array type wants pointers to non-const text. They point into `paths`, which has to live
    // until posix_spawn returns.
    char* argv[] = {const_cast<char*>(paths[0].c_str()), const_cast<char*>(paths[1].c_str()),
                    const_cast<char*>(paths[2].c_str()), const_cast<char*>(paths[3].c_str()),
                    nullptr};
    // After a failed start the content of _pid is not defined, so it is set back to the value that
    // means no child.
    if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv, environ) != 0) _pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the writing end still open here, neither the read of the first byte nor count_failures
    // would see the end of a dead child's output.
    close(ready[1]);
    _output = ready[0];
    char byte = 0;
    // Waits for the ready byte. A return of 0 means that the child closed its output without
    // sending one, so it is collected and counts as not started.
    if (_pid > 0 && read(_output, &byte, 1) != 1) end();
}

bool SavingChild::started() const {
    return _pid > 0;
}

bool SavingChild::end() {
    if (_pid <= 0) return false;
    // A child that has already ended but not been collected accepts the signal as well, so the
    // success of kill says nothing. The answer comes from the status: only a death by SIGKILL
    // counts as having run until now.
    kill(_pid, SIGKILL);
    int status = 0;
    const bool waited = waitpid(_pid, &status, 0) == _pid;
    _pid = -1;
    count_failures();
    return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void SavingChild::count_failures() {
    char bytes[4096];
    ssize_t got = 0;
    while ((got = read(_output, bytes, sizeof bytes)) > 0)
        _failures += static_cast<int>(std::count(bytes, bytes + got, '!'));
    close(_output);
    _output = -1;
}
#endif

// A value of some megabytes: a thousand small members, then `blobs` texts of
// `blob_size` copies of the first letter of `name`.
Json large_value(const char* name, int blobs, std::size_t blob_size) {
    // The letter of the blobs comes from the name, f for "first" and s for "second", so the two
    // values differ all through their length and a mixture of both matches neither.
    Json v = {{"name", name}, {"items", Json::array()}, {"blobs", Json::array()}};
    for (int i = 0; i < 1000; ++i)
        v["items"].push_back({{"n", i}, {"x", i * 0.5}});
    for (int i = 0; i < blobs; ++i)
        v["blobs"].push_back(std::string(blob_size, name[0]));
    return v;
}

TEST_F(Storage, ConcurrentSavesLeaveReadersTheOldOrTheNewContentWhole) {
    // Of different sizes, so that a part of one is never the whole of the other.
    const Json first = large_value("first", 4, 60'000);
    // Four texts of 60,000 letters make 240,000, five of 50,000 make 250,000.
    const Json second = large_value("second", 5, 50'000);
    save_json(dir / "first.json", first);
    save_json(dir / "second.json", second);
    const fs::path target = dir / "target.json";
    save_json(target, first);
    // Two processes save both values to the target in turn; this one loads it.
    SavingChild one(target, dir / "first.json", dir / "second.json");
    // The opposite order of the two values makes it likelier that the processes put different
    // content in place at the same time.
    SavingChild two(target, dir / "second.json", dir / "first.json");
    ASSERT_TRUE(one.started() && two.started()) << "cannot start " << saving_program();
    int firsts = 0;
    int seconds = 0;
    int torn = 0;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < stop) {
        // A part of either value is not JSON, and loads as the default.
        const Json loaded = load_json(target, "neither");
        if (loaded == first) {
            ++firsts;
        } else if (loaded == second) {
            ++seconds;
        } else {
            ++torn;
        }
        // Leaves the savers room to replace the file, which Windows refuses while it is open.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // True means that the child was still saving when it was stopped; one that had crashed or
    // finished fails the test.
    EXPECT_TRUE(one.end());
    EXPECT_TRUE(two.end());
    EXPECT_EQ(one.failures() + two.failures(), 0) << "saves threw";
    EXPECT_EQ(torn, 0) << torn << " of " << firsts + seconds + torn << " loads found neither value";
    EXPECT_GT(firsts, 0);
    // The target starts out as the first value, so only a load of the second proves that a child's
    // save got through.
    EXPECT_GT(seconds, 0);
}

TEST_F(Storage, KillingASaveLeavesTheOldOrTheNewContentWhole) {
    // Two values of some megabytes, of different sizes, so that a part of one
    // is never the whole of the other.
    const Json first = large_value("first", 16, 150'000);
    // Sixteen texts of 150,000 letters make 2,400,000, and twenty of 130,000 make 2,600,000, so a
    // write takes long enough for a kill to land in it.
    const Json second = large_value("second", 20, 130'000);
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
    // One save, timed on this very machine, sets the range of the waits below. At 20 ms a save,
    // the kills of the first kind fall between 0 and 61,000 microseconds.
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
        SavingChild child(target, dir / "second.json", dir / "first.json");
        ASSERT_TRUE(child.started()) << "cannot start " << saving_program();
        if (kills % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(anywhere_us(random)));
        } else {
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // An empty loop without a pause, so that the file is noticed as soon as it appears.
            // The limit of ten seconds keeps a child that never writes from holding up the test.
            while (!fs::exists(temporary) && std::chrono::steady_clock::now() < give_up) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(in_a_write_us(random)));
        }
        // The child has to be gone before the target is read; a living one could still replace it
        // between the two checks.
        ASSERT_TRUE(child.end()) << "the child ended by itself";
        ASSERT_EQ(child.failures(), 0) << "saves threw";
        if (fs::exists(temporary)) ++during_a_write;
        // The raw bytes are compared rather than a loaded value, as load_json would hide the
        // nature of the damage behind its default. The target carries over from one kill to the
        // next, so a second value may also stem from an earlier child.
        const std::string content = read_bytes(target);
        if (content == second_text) ++second_seen;
        ASSERT_TRUE(content == first_text || content == second_text)
            << "after kill " << kills + 1 << " the target holds " << content.size()
            << " bytes that are neither value";
    }
    // The counts go into the test report, where they show how well the random moments were spread.
    RecordProperty("kills", kills);
    RecordProperty("kills_during_a_write", during_a_write);
    RecordProperty("kills_after_a_second_save", second_seen);
    // Without a kill inside a write and at least one finished save, fifty whole files would say
    // little, so a run without them fails.
    EXPECT_GT(during_a_write, 0) << "no kill landed during a write";
    EXPECT_GT(second_seen, 0) << "the child never finished a save";
}

}  // namespace
