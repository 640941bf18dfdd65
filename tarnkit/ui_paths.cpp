// Where the kit finds the data files that ship with a tool, and the per-user
// folder of a product.
#include <QCoreApplication>
#include <string>
#include <system_error>

#include "tarnkit/config.hpp"
#include "tarnkit/tarnkit.hpp"
#include "tarnkit/ui.hpp"
#include "tarnkit/ui_resource_base.hpp"
#include "tarnkit/utf8.hpp"

#ifdef _WIN32
#include "tarnkit/win32.hpp"
#endif

namespace fs = std::filesystem;

namespace tarnkit::ui {
namespace detail {
namespace {

// The path with symbolic links and "..", as far as it exists, resolved.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path.lexically_normal() : result;
}

bool lies_in(const fs::path& path, const fs::path& folder) {
    const fs::path relative = resolved(path).lexically_relative(resolved(folder));
    return !relative.empty() && *relative.begin() != "..";
}

fs::path executable_dir() {
    if (QCoreApplication::instance()) {
        return fs::path(QCoreApplication::applicationDirPath().toStdU16String());
    }
    std::error_code error;
#ifdef _WIN32
    // The buffer grows until the whole path fits, up to the longest path Windows has.
    for (std::wstring self(260, L'\0'); self.size() <= 65536; self.resize(2 * self.size())) {
        const DWORD length =
            GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) break;
        if (length < self.size()) return fs::path(self.substr(0, length)).parent_path();
    }
    return fs::current_path(error);
#else
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path(error) : self.parent_path();
#endif
}

}  // namespace

fs::path resource_base(const fs::path& executable_dir, const fs::path& build_root,
                       const fs::path& source_root, const fs::path& data_subdir) {
    if (lies_in(executable_dir, build_root)) return resolved(source_root);
    return resolved(executable_dir / ".." / data_subdir);
}

}  // namespace detail

fs::path resource(std::string_view name) {
    // Chosen once, whether or not a given file exists.
    static const fs::path base =
        detail::resource_base(detail::executable_dir(), utf8::path(config::BUILD_ROOT),
                              utf8::path(config::SOURCE_ROOT), utf8::path(config::DATA_SUBDIR));
    return base / utf8::path(name);
}

fs::path appdata(std::string_view product) {
    return store(product);
}

}  // namespace tarnkit::ui
