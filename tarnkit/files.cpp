#include "tarnkit/files.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#include "tarnkit/win32.hpp"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tarnkit::files {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a save waits for another save of the same file to be done with it.
constexpr auto SAVE_WAIT = std::chrono::seconds(10);

// How many symbolic links a save follows to the file it replaces, as many as Linux does.
constexpr int MAX_LINKS = 40;

#ifdef _WIN32
using Native = HANDLE;
Native no_file() {
    return INVALID_HANDLE_VALUE;
}
void close_native(Native handle) {
    CloseHandle(handle);
}
std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}
#else
using Native = int;
Native no_file() {
    return -1;
}
void close_native(Native fd) {
    ::close(fd);
}
std::error_code last_error() {
    return {errno, std::generic_category()};
}
#endif

[[noreturn]] void fail(const char* what, const fs::path& file, std::error_code error) {
    throw fs::filesystem_error(what, file, error);
}

// An open file, closed when it goes.
class File {
  public:
    explicit File(Native native = no_file()) : _native(native) {}
    ~File() {
        if (is_open()) close_native(_native);
    }
    File(File&& other) noexcept : _native(std::exchange(other._native, no_file())) {}
    File& operator=(File&& other) noexcept {
        std::swap(_native, other._native);
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return _native != no_file(); }
    Native get() const { return _native; }

  private:
    Native _native;
};

// The file that `path` names, following symbolic links at its end; a relative
// link leads on from the folder that holds it.
fs::path named_file(const fs::path& path) {
    fs::path file = path;
    for (int links = 0; fs::is_symlink(file); ++links) {
        if (links == MAX_LINKS) {
            fail("cannot save through so many symbolic links", path,
                 std::make_error_code(std::errc::too_many_symbolic_link_levels));
        }
        const fs::path next = fs::read_symlink(file);
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

// The temporary file of one save, open and locked against other saves of the
// same file; removed when it goes unless it has replaced the file.
class Temporary {
  public:
    explicit Temporary(const fs::path& target) : _path(target) {
        _path += ".tmp";
        const auto give_up = Clock::now() + SAVE_WAIT;
        while (!open(give_up)) {
            if (Clock::now() >= give_up) {
                fail("another save of this file is still under way", _path,
                     std::make_error_code(std::errc::device_or_resource_busy));
            }
        }
    }
    ~Temporary();
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    void write(std::string_view content);
    // Flushes the file to the disk and renames it over `target`.
    void replace(const fs::path& target);

  private:
    // Opens the file and takes the lock, within `give_up`; false to try again.
    bool open(Clock::time_point give_up);

    fs::path _path;
    File _file;
    bool _replaced = false;
};

#ifdef _WIN32

// How long a load or a save tries again while another program holds the file
// open without sharing it, as indexers and virus scanners do for a moment (and
// wine does while it replaces a file).
constexpr auto BUSY_WAIT = std::chrono::seconds(2);

// The attributes of what `path` names, or INVALID_FILE_ATTRIBUTES.
DWORD attributes(const fs::path& path) {
    return GetFileAttributesW(path.c_str());
}

File open_to_read(const fs::path& path, std::uintmax_t& size) {
    const auto give_up = Clock::now() + BUSY_WAIT;
    File file;
    for (;;) {
        file = File(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.is_open() || GetLastError() != ERROR_SHARING_VIOLATION || Clock::now() >= give_up)
            break;
        Sleep(1);
    }
    LARGE_INTEGER bytes{};
    // Folders do not open this way; devices and pipes are not of the disk type.
    if (!file.is_open() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileSizeEx(file.get(), &bytes))
        return File();
    size = static_cast<std::uintmax_t>(bytes.QuadPart);
    return file;
}

std::ptrdiff_t read_some(const File& file, char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(got);
}

// Whether a rename failed with `code` because another program has the target
// open, rather than because the target is a folder or read-only.
bool may_be_held_open(DWORD code, const fs::path& target) {
    if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION &&
        code != ERROR_LOCK_VIOLATION)
        return false;
    const DWORD found = attributes(target);
    return found == INVALID_FILE_ATTRIBUTES ||
           (found & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

bool Temporary::open(Clock::time_point give_up) {
    // A folder or link left in its place is removed, never written through.
    const DWORD found = attributes(_path);
    if (found != INVALID_FILE_ATTRIBUTES &&
        (found & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        fs::remove(_path);
    // Writing is not shared, so that another save waits while this one holds the file.
    _file = File(CreateFileW(_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (_file.is_open()) return true;
    const DWORD code = GetLastError();
    // Another save holds the file, or is removing it.
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED)
        fail("cannot create the temporary file", _path,
             {static_cast<int>(code), std::system_category()});
    if (Clock::now() < give_up) Sleep(1);
    return false;
}

Temporary::~Temporary() {
    // Gone once the handle closes, so that no other save opens it meanwhile.
    if (_file.is_open() && !_replaced) DeleteFileW(_path.c_str());
}

void Temporary::write(std::string_view content) {
    while (!content.empty()) {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(_file.get(), content.data(), size, &wrote, nullptr))
            fail("cannot write the temporary file", _path, last_error());
        content.remove_prefix(wrote);
    }
}

void Temporary::replace(const fs::path& target) {
    if (!FlushFileBuffers(_file.get()))
        fail("cannot flush the temporary file to the disk", _path, last_error());
    const auto give_up = Clock::now() + BUSY_WAIT;
    while (!MoveFileExW(_path.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        const std::error_code error(static_cast<int>(code), std::system_category());
        if (!may_be_held_open(code, target))
            throw fs::filesystem_error("cannot replace the file", _path, target, error);
        if (Clock::now() >= give_up) {
            throw fs::filesystem_error(
                "cannot replace the file, which another program has kept open for 2 seconds", _path,
                target, error);
        }
        Sleep(10);
    }
    _replaced = true;
}

#else

// Opens `path` as a regular file or not at all: without waiting for the other
// end of a pipe, then checking what was opened. `flags` are open's.
File open_regular(const fs::path& path, int flags, struct stat& status) {
    File file(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.is_open()) return file;
    const int opened_flags = ::fcntl(file.get(), F_GETFL);
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || opened_flags < 0 ||
        ::fcntl(file.get(), F_SETFL, opened_flags & ~O_NONBLOCK) != 0) {
        errno = EINVAL;
        return File();
    }
    return file;
}

File open_to_read(const fs::path& path, std::uintmax_t& size) {
    struct stat status {};
    File file = open_regular(path, O_RDONLY, status);
    size = static_cast<std::uintmax_t>(status.st_size);
    return file;
}

std::ptrdiff_t read_some(const File& file, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Waits until `give_up` for the lock that saves of one file take on its
// temporary file. True once this process holds it, and where the file system
// keeps no locks.
bool lock(const File& file, Clock::time_point give_up) {
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return true;
        if (Clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether `file`, whose lock this process holds, is still the file at `path`
// (another save may have renamed it meanwhile) and a plain file with no other
// name, of this user unless this save has just `made` it (some file systems
// give every file one owner). Removes it from `path` when it is there but is
// not such a file.
bool still_ours(const File& file, const fs::path& path, bool made) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(file.get(), &opened) != 0 || ::lstat(path.c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return false;
    if (opened.st_nlink == 1 && (made || opened.st_uid == ::geteuid())) return true;
    // A hard link to another file, or another user's file: replaced, never written.
    fs::remove(path);
    return false;
}

// Flushes the folder's list of files, so that a rename in it outlives a loss of
// power. The rename has been made by then and readers see the new content, so
// a failure here cannot be undone and is not reported.
void sync_folder(const fs::path& folder) {
    const File handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.is_open()) ::fsync(handle.get());
}

bool Temporary::open(Clock::time_point give_up) {
    struct stat status {};
    // Made afresh where nothing is in its place; else that is another save's
    // temporary file, or one left over.
    bool made = true;
    File file = open_regular(_path, O_WRONLY | O_CREAT | O_EXCL, status);
    if (!file.is_open() && errno == EEXIST) {
        made = false;
        file = open_regular(_path, O_WRONLY | O_NOFOLLOW, status);
        if (!file.is_open() && errno == ENOENT) return false;  // renamed meanwhile
    }
    if (!file.is_open()) {
        // A link, folder or pipe left in its place is removed, never written through.
        const std::error_code error = last_error();
        if (!fs::remove(_path)) fail("cannot create the temporary file", _path, error);
        return false;
    }
    if (!lock(file, give_up) || !still_ours(file, _path, made)) return false;
    if (::ftruncate(file.get(), 0) != 0)
        fail("cannot empty the temporary file", _path, last_error());
    _file = std::move(file);
    return true;
}

Temporary::~Temporary() {
    // Removed while still locked, so that no other save is writing it.
    if (_file.is_open() && !_replaced) ::unlink(_path.c_str());
}

void Temporary::write(std::string_view content) {
    while (!content.empty()) {
        const ssize_t wrote = ::write(_file.get(), content.data(), content.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) fail("cannot write the temporary file", _path, last_error());
        content.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

void Temporary::replace(const fs::path& target) {
    // Changed only where they differ, as file systems without permissions refuse any change.
    struct stat old {};
    struct stat mine {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fstat(_file.get(), &mine) == 0 && (mine.st_mode & 0777) != (old.st_mode & 0777) &&
        ::fchmod(_file.get(), old.st_mode & 0777) != 0)
        fail("cannot give the temporary file the permissions of the file", _path, last_error());
    if (::fsync(_file.get()) != 0)
        fail("cannot flush the temporary file to the disk", _path, last_error());
    if (::rename(_path.c_str(), target.c_str()) != 0)
        throw fs::filesystem_error("cannot replace the file", _path, target, last_error());
    _replaced = true;
    sync_folder(target.parent_path());
}

#endif

}  // namespace

std::optional<std::string> read_regular(const std::filesystem::path& path, std::uintmax_t limit) {
    std::uintmax_t size = 0;
    const File file = open_to_read(path, size);
    if (!file.is_open() || size > limit) return std::nullopt;
    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    for (;;) {
        const std::ptrdiff_t got = read_some(file, chunk, sizeof chunk);
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        content.append(chunk, static_cast<std::size_t>(got));
        // The file may grow while it is read.
        if (content.size() > limit) return std::nullopt;
    }
}

void replace(const std::filesystem::path& path, std::string_view content) {
    const fs::path target = named_file(path);
    fs::create_directories(target.parent_path());
    Temporary temporary(target);
    temporary.write(content);
    temporary.replace(target);
}

}  // namespace tarnkit::files
