#include "tarnkit/tarnkit.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "tarnkit/error.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/utf8.hpp"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace tarnkit {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* HOME_VARIABLE = "USERPROFILE";
#else
constexpr const char* HOME_VARIABLE = "HOME";
#endif

// Our files hold settings and lists; anything larger loads as the default
// rather than being read whole into memory.
constexpr std::uintmax_t MAX_FILE_SIZE = std::uintmax_t{64} << 20;

// The folder an environment variable names, when it is set and not empty.
std::optional<fs::path> folder_from_environment(const char* name) {
#ifdef _WIN32
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide_name.c_str());
#else
    const char* value = std::getenv(name);
#endif
    if (value == nullptr || *value == 0) return std::nullopt;
    return fs::path(value);
}

// The user's home folder from the account database, for a process started
// without HOME (by a service manager, say).
std::optional<fs::path> home_from_account() {
#ifdef _WIN32
    return std::nullopt;
#else
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || *found->pw_dir == 0)
        return std::nullopt;
    return fs::path(found->pw_dir);
#endif
}

// A product names one folder below "Tarnwick", never a path that leads elsewhere.
void check_product(std::string_view product) {
    if (product.empty() || product == "." || product == ".." ||
        product.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        throw InputError(
            "A product name must be one folder name: not empty, not \".\" or \"..\", and "
            "without \"/\" or \"\\\".");
    }
}

// The whole content of a regular file of at most MAX_FILE_SIZE bytes, or
// nothing. Folders, pipes and devices are refused, since reading them could
// block or never end.
std::optional<std::string> read_small_file(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        content.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (content.size() > MAX_FILE_SIZE) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return content;
}

[[noreturn]] void fail_writing(const char* what, const fs::path& file) {
    const int code = errno != 0 ? errno : EIO;
    throw fs::filesystem_error(what, file, std::error_code(code, std::generic_category()));
}

// Writes `content` to `file`, checking the open, the write and the close.
void write_file(const fs::path& file, std::string_view content) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) fail_writing("cannot create the temporary file", file);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) fail_writing("cannot write the temporary file", file);
    out.close();
    if (!out) fail_writing("cannot finish writing the temporary file", file);
}

}  // namespace

std::filesystem::path store(std::string_view product) {
    check_product(product);
    std::optional<fs::path> root = folder_from_environment("APPDATA");
    if (!root) root = folder_from_environment(HOME_VARIABLE);
    if (!root) root = home_from_account();
    if (!root) {
        throw fs::filesystem_error(std::string("no per-user folder: neither APPDATA nor ") +
                                       HOME_VARIABLE +
                                       " is set, and the account has no home folder",
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    const fs::path folder = *root / "Tarnwick" / utf8::path(product);
    fs::create_directories(folder);
    return folder;
}

nlohmann::ordered_json load_json(const std::filesystem::path& path,
                                 std::optional<nlohmann::ordered_json> default_value) {
    try {
        if (const auto content = read_small_file(path)) return json::read(*content);
    } catch (...) {
        // Unreadable text, or no memory to hold its value: both load as the default.
    }
    if (default_value) return std::move(*default_value);
    return nlohmann::ordered_json::object();
}

std::filesystem::path save_json(const std::filesystem::path& path,
                                const nlohmann::ordered_json& data) {
    if (!path.has_filename()) {
        throw fs::filesystem_error("cannot save JSON to a folder name", path,
                                   std::make_error_code(std::errc::is_a_directory));
    }
    const fs::path folder = path.parent_path();
    if (folder.empty()) {
        throw fs::filesystem_error("cannot save JSON to a bare file name without its folder", path,
                                   std::make_error_code(std::errc::invalid_argument));
    }
    // Made first, so that a value with no JSON form is refused before anything is written.
    const std::string content = json::write(data);
    fs::create_directories(folder);
    fs::path temporary = path;
    temporary += ".tmp";
    // A leftover is removed rather than emptied, so that a link left in its place
    // is replaced and never written through.
    fs::remove(temporary);
    write_file(temporary, content);
    fs::rename(temporary, path);
    return path;
}

}  // namespace tarnkit
