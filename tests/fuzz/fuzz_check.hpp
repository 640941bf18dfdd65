// What the fuzz targets check: a broken rule stops the run, as a crash, so
// that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>

inline void check(bool ok) {
    if (!ok) std::abort();
}
