#include "apps/ip/list_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tarnkit/error.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnwick_ip {

namespace {

constexpr std::size_t READ_CHUNK = std::size_t{1} << 20;

std::FILE* standard_input = stdin;

// Reads `file` to its end into `out`; refuses past MOST_LIST_BYTES with
// `too_large`, having read at most one byte past it. Reads into the room that
// `out` has, then into pieces joined at the end: a string grown as it reads
// copies itself, and would hold twice the bound just before the refusal.
bool read_all(std::FILE* file, const std::string& too_large, std::string& out) {
    constexpr std::size_t most = MOST_LIST_BYTES + 1;
    std::vector<std::string> pieces;
    std::size_t total = out.size();
    // Pieces from 64 KiB up to READ_CHUNK, doubling: a short list takes little room.
    std::size_t piece = std::size_t{64} << 10;
    for (;;) {
        const std::size_t want = std::min(piece, most - total);
        piece = std::min(2 * piece, READ_CHUNK);
        if (out.capacity() - out.size() < want) {
            pieces.emplace_back();
            pieces.back().reserve(want);
        }
        std::string& into = pieces.empty() ? out : pieces.back();
        const std::size_t had = into.size();
        into.resize(had + want);
        const std::size_t got = std::fread(into.data() + had, 1, want, file);
        into.resize(had + got);
        total += got;
        if (total > MOST_LIST_BYTES) tarnkit::refuse(too_large);
        if (got < want) break;
    }
    if (!pieces.empty()) {
        out.reserve(total);
        for (const std::string& piece : pieces)
            out += piece;
    }
    return std::ferror(file) == 0;
}

std::string too_large(const std::string& what) {
    return what + " holds more than 256 MiB, more than a list may hold.";
}

}  // namespace

std::string read_list_file(const std::string& given) {
    std::string out;
    const std::string name = tarnkit::shown(given);  // as messages show it
    if (given == "-") {
        if (!read_all(standard_input, too_large("Standard input"), out))
            tarnkit::refuse("Standard input could not be read to its end.");
        return out;
    }
    const std::filesystem::path path = tarnkit::utf8::path(given);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        tarnkit::refuse("There is no file " + name + ".");
    if (status.type() == std::filesystem::file_type::directory)
        tarnkit::refuse(name + " is a folder, not a list file.");
    if (status.type() == std::filesystem::file_type::regular) {
        const auto size = std::filesystem::file_size(path, error);
        if (!error && size > MOST_LIST_BYTES) tarnkit::refuse(too_large("The file " + name));
        // Room for the last read too, so that the text is not moved at the end.
        if (!error) out.reserve(static_cast<std::size_t>(size) + READ_CHUNK);
    }
    std::FILE* file = nullptr;
#ifdef _WIN32
    const int failure = _wfopen_s(&file, path.c_str(), L"rb");
#else
    file = std::fopen(path.c_str(), "rb");
    const int failure = file == nullptr ? errno : 0;
#endif
    if (file == nullptr)
        tarnkit::refuse("The file " + name +
                        " cannot be opened: " + std::generic_category().message(failure) + ".");
    bool complete = false;
    try {
        complete = read_all(file, too_large("The file " + name), out);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    if (!complete) tarnkit::refuse("The file " + name + " could not be read to its end.");
    return out;
}

void read_standard_input_from(std::FILE* in) {
    standard_input = in;
}

}  // namespace tarnwick_ip
