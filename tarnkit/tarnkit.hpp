// The kit's root module: its version, the per-user data folder of a product,
// and the JSON files kept in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tarnkit {

inline constexpr const char* VERSION = "1.0.0";

// The largest file that the kit reads back as a whole, and so the largest it
// writes: settings, sessions, plan documents and exports alike.
inline constexpr std::uintmax_t MOST_FILE_BYTES = std::uintmax_t{64} << 20;

// Throws InputError, saying how large it is and what the limit is, for what
// would be a file of `bytes` bytes when that is more than MOST_FILE_BYTES:
// "<subject> would be a file of 81.2 MB, more than the 64 MiB that can be
// read back, <outcome>."
void refuse_beyond_file_limit(std::uintmax_t bytes, std::string_view subject,
                              std::string_view outcome);

// APPDATA (when set and not empty, else the home folder), then "Tarnwick",
// then the product; created with any missing parents. Throws InputError for a
// product that is not one folder name that Windows, too, can hold: empty, not
// UTF-8, with any of < > : " / \ | ? * or a control character, ending with a
// dot or a space, or a device name such as NUL or COM1 (with or without an
// extension, in any case).
std::filesystem::path store(std::string_view product);

// The JSON value stored in `path`; on any failure, default_value, or an empty
// object when none is given. Never throws, never waits on a pipe, and takes
// memory in proportion to the file, which may hold at most MOST_FILE_BYTES.
nlohmann::ordered_json load_json(
    const std::filesystem::path& path,
    std::optional<nlohmann::ordered_json> default_value = std::nullopt);

// Writes `data` to `path` through "<name>.tmp" beside it, flushed to the disk,
// and an atomic rename; returns `path`. A reader finds the old content or the
// new, whatever saves run at once and even after a crash or a loss of power.
// Through a symbolic link, replaces the file the link names; keeps the file's
// permissions. Every failure throws, and leaves `path` as it was; a text of
// more than MOST_FILE_BYTES, which could not be read back, throws InputError
// before anything is written.
std::filesystem::path save_json(const std::filesystem::path& path,
                                const nlohmann::ordered_json& data);

// Writes `text` to `path` as it is, with the guarantees of save_json (the
// same write path); returns `path`. The text's line breaks are its own.
std::filesystem::path save_text(const std::filesystem::path& path, std::string_view text);

}  // namespace tarnkit
