#include "tarnkit/tarnkit.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "tarnkit/error.hpp"
#include "tarnkit/files.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/utf8.hpp"

#ifdef _WIN32
#include "tarnkit/win32.hpp"
#else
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

// The folder an environment variable names, when it is set and not empty.
std::optional<fs::path> folder_from_environment(const char* name) {
#ifdef _WIN32
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    // The size that the value takes with its final zero: 1 for an empty value, 0 when unset.
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size <= 1) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (length == 0 || length >= size) return std::nullopt;
    value.resize(length);
    return fs::path(value);
#else
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0) return std::nullopt;
    return fs::path(value);
#endif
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

// Whether `product` is a name that Windows keeps for a device in every folder
// (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, and COM and LPT with a
// superscript 1, 2 or 3), in any case and with or without an extension.
bool is_device_name(std::string_view product) {
    std::string_view stem = product.substr(0, product.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    std::string name(stem);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
    if (!name.starts_with("COM") && !name.starts_with("LPT")) return false;
    const std::string_view number = std::string_view(name).substr(3);
    constexpr std::array<std::string_view, 3> superscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
           std::find(superscripts.begin(), superscripts.end(), number) != superscripts.end();
}

// A product names one folder below "Tarnwick" that every system can hold,
// Windows included, never a path that leads elsewhere or a device.
void check_product(std::string_view product) {
    if (product.empty()) refuse("A product name must not be empty.");
    for (std::size_t at = 0; at < product.size();) {
        const utf8::Decoded d = utf8::decode(product, at);
        if (d.length == 0) refuse("A product name must be UTF-8 text", product);
        at += d.length;
    }
    const auto reserved = [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
               std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    };
    if (std::any_of(product.begin(), product.end(), reserved)) {
        refuse(
            "A product name must be one folder name, without < > : \" / \\ | ? * or control "
            "characters",
            product);
    }
    if (product.back() == '.' || product.back() == ' ')
        refuse("A product name must not end with a dot or a space", product);
    if (is_device_name(product)) {
        refuse(
            "A product name must not be a name that Windows keeps for a device (CON, PRN, AUX, "
            "NUL, COM0 to COM9, LPT0 to LPT9), with or without an extension",
            product);
    }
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
        if (const auto content = files::read_regular(path, MOST_FILE_BYTES))
            return json::read(*content);
    } catch (...) {
        // Unreadable text, or no memory to hold its value: both load as the default.
    }
    if (default_value) return std::move(*default_value);
    return nlohmann::ordered_json::object();
}

namespace {

// A size in bytes as people read it: "81.2 MB".
std::string megabytes(std::uintmax_t bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return size;
}

}  // namespace

void refuse_beyond_file_limit(std::uintmax_t bytes, std::string_view subject,
                              std::string_view outcome) {
    if (bytes <= MOST_FILE_BYTES) return;
    refuse(std::string(subject) + " would be a file of " + megabytes(bytes) + ", more than the " +
           std::to_string(MOST_FILE_BYTES >> 20) + " MiB that can be read back, " +
           std::string(outcome) + ".");
}

std::filesystem::path save_text(const std::filesystem::path& path, std::string_view text) {
    if (!path.has_filename()) {
        throw fs::filesystem_error("cannot save to a folder name", path,
                                   std::make_error_code(std::errc::is_a_directory));
    }
    if (path.parent_path().empty()) {
        throw fs::filesystem_error("cannot save to a bare file name without its folder", path,
                                   std::make_error_code(std::errc::invalid_argument));
    }
    // Written, it would load as nothing: the old file stays, whole.
    refuse_beyond_file_limit(text.size(), "This", "so nothing was saved");
    files::replace(path, text);
    return path;
}

std::filesystem::path save_json(const std::filesystem::path& path,
                                const nlohmann::ordered_json& data) {
    // Written out first, so that a value with no JSON form is refused before
    // anything is written.
    const std::string text = json::write(data);
    return save_text(path, text);
}

}  // namespace tarnkit
