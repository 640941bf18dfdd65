// tarnwick-ip: describe, split, fit and contains for one network, and
// summarise, range, free and plan for lists, on the command line. Writes all
// its output at the end, so that a refusal leaves nothing half written.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "apps/ip/arguments.hpp"
#include "apps/ip/commands.hpp"
#include "apps/ip/output.hpp"
#include "tarnkit/error.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/tarnkit.hpp"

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

// Text with "\n" line breaks, with the system's line breaks.
std::string with_line_breaks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += tarnkit::json::LINE_BREAK;
        else
            out += c;
    }
    return out;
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
    const std::string nl(tarnkit::json::LINE_BREAK);
    Outcome o{Output(stdout), "", 0};
    try {
        const Arguments args = read_arguments(utf8_arguments(argc, argv));
        if (args.help)
            o.out += with_line_breaks(HELP);
        else if (args.version)
            o.out += "tarnwick-ip " + std::string(tarnkit::VERSION) + nl;
        else
            run_command(args, o);
    } catch (const tarnkit::InputError& e) {
        o.out.drop();
        o.err = e.what() + nl;
        o.status = 2;
    } catch (const std::bad_alloc&) {
        o.out.drop();
        o.err = "There is not enough memory for this job." + nl;
        o.status = 2;
    }
    const bool written = o.out.finish();
    Output err(stderr);
    err += o.err;
    if (!written) {
        err += "The output could not be written." + nl;
        o.status = 2;
    }
    err.finish();
    return o.status;
}
