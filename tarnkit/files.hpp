// Private to the kit's core: whole files read without waiting on pipes, and
// replaced so that a reader finds the old content or the new, never a part.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnkit::files {

// The content of the regular file at `path` when it holds at most `limit`
// bytes; nothing for a missing or unreadable file, a folder, a pipe, a device
// or a larger file. Checks the file it opened, so a pipe put in the file's
// place meanwhile is refused too, never waited on. On Windows, tries again for
// up to 2 seconds while another program holds the file without sharing it.
std::optional<std::string> read_regular(const std::filesystem::path& path, std::uintmax_t limit);

// Replaces the file `path` names, through any symbolic links, with one that
// holds `content`, keeping its permission bits (on POSIX systems; on Windows
// the new file takes the folder's): writes "<name>.tmp" beside it,
// flushes that to the disk and renames it over the file. Another save of the
// same file waits for this one (up to 10 seconds); on Windows, the rename is
// tried again for up to 2 seconds while another program holds the file open.
// Every failure throws filesystem_error and leaves the file as it was, with
// no temporary file left behind.
void replace(const std::filesystem::path& path, std::string_view content);

}  // namespace tarnkit::files
