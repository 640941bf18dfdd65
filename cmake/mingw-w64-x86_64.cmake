# Builds 64-bit Windows programs on Debian with mingw-w64 (the posix thread
# model, which std::thread needs), to be run under wine. For the Qt-free core
# and its tests: configure with -DTARNKIT_BUILD_UI=OFF -DTARNKIT_BUILD_BENCH=OFF
# (scripts/test-windows does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and headers come from the mingw-w64 tree only, never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in, so that the programs need no DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests (and gtest_discover_tests, at test time) run the programs under wine.
find_program(TARNKIT_WINE wine)
if(TARNKIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TARNKIT_WINE}")
endif()

# Boost, nlohmann/json and GoogleTest from the host's Debian packages.
list(APPEND CMAKE_PROJECT_TOP_LEVEL_INCLUDES "${CMAKE_CURRENT_LIST_DIR}/windows-dependencies.cmake")
