// Saves two values to one path in turn, forever, until it is killed.
// Usage: save_json_child TARGET FIRST SECOND, where FIRST and SECOND are JSON
// files whose values it saves. Writes "." to its output once it has loaded
// them, then "!" for every save that throws, and goes on.
#include <cstdio>
#include <exception>

#include "tarnkit/tarnkit.hpp"

// On Windows the arguments come as wide strings, so that paths with any name pass.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    if (argc != 4) {
        std::fputs("usage: save_json_child TARGET FIRST SECOND\n", stderr);
        return 2;
    }
    const nlohmann::ordered_json values[] = {tarnkit::load_json(argv[2]),
                                             tarnkit::load_json(argv[3])};
    std::fputc('.', stdout);
    std::fflush(stdout);
    for (unsigned turn = 0;; ++turn) {
        try {
            tarnkit::save_json(argv[1], values[turn % 2]);
        } catch (const std::exception&) {
            std::fputc('!', stdout);
            std::fflush(stdout);
        }
    }
}
