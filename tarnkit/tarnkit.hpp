// The kit's root module: its version, the per-user data folder of a product,
// and the JSON files kept in it.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tarnkit {

inline constexpr const char* VERSION = "1.0.0";

// APPDATA (when set and not empty, else the home folder), then "Tarnwick",
// then the product; created with any missing parents.
std::filesystem::path store(std::string_view product);

// The JSON value stored in `path`; on any failure, default_value, or an empty
// object when none is given. Never throws.
nlohmann::ordered_json load_json(
    const std::filesystem::path& path,
    std::optional<nlohmann::ordered_json> default_value = std::nullopt);

// Writes `data` to `path` through "<name>.tmp" and an atomic rename; returns
// `path`. Every failure throws, and leaves `path` as it was.
std::filesystem::path save_json(const std::filesystem::path& path,
                                const nlohmann::ordered_json& data);

}  // namespace tarnkit
