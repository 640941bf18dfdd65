// Saves two values to one path in turn, forever, until it is killed.
// Usage: save_json_child TARGET FIRST SECOND, where FIRST and SECOND are JSON
// files whose values it saves. Writes one byte to its output once it has
// loaded them.
#include <cstdio>

#include "tarnkit/tarnkit.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: save_json_child TARGET FIRST SECOND\n", stderr);
        return 2;
    }
    const nlohmann::ordered_json values[] = {tarnkit::load_json(argv[2]),
                                             tarnkit::load_json(argv[3])};
    std::fputc('.', stdout);
    std::fflush(stdout);
    for (unsigned turn = 0;; ++turn)
        tarnkit::save_json(argv[1], values[turn % 2]);
}
