// Private to the window kit: where resource() looks for data files.
#pragma once

#include <filesystem>

namespace tarnkit::ui::detail {

// The folder that data files are found in, for a program whose executable
// lies in `executable_dir`: the source tree's root when the executable lies
// inside the build tree, else the data folder of the install prefix (the
// executable's parent folder).
std::filesystem::path resource_base(const std::filesystem::path& executable_dir,
                                    const std::filesystem::path& build_root,
                                    const std::filesystem::path& source_root,
                                    const std::filesystem::path& data_subdir);

}  // namespace tarnkit::ui::detail
