// tarnwick-ip: describe, split, fit and contains for one network, and
// summarise, range, free and plan for lists, on the command line. Each job
// works out its whole answer first and then writes it as it goes, in pieces;
// a refusal, running out of memory too, comes before any of it and leaves
// nothing on standard output.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "apps/ip/program.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace {

using namespace tarnwick_ip;

// The arguments after the program's name, in UTF-8 (on Windows from the
// wide command line, whatever the system's code page).
std::vector<std::string> utf8_arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> out;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        out.push_back(std::move(arg));
    }
    LocalFree(wide);
    return out;
#else
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes in and out as they are: the kit writes its own line breaks.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
#endif
    // Output leaves in pieces of a mebibyte: no stream buffer to fill, or to
    // take memory for when memory is short.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        return run(utf8_arguments(argc, argv), stdout, stderr);
    } catch (const std::bad_alloc&) {
        return refused("Not enough memory for this job.", stderr);
    }
}
