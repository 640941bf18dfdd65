// The options that the window programs answer themselves, before they make
// their QApplication and open a window: --help and --version. Every other
// argument is left to Qt (-platform, -display, -style ...).
#pragma once

#include <optional>

namespace tarnwick_apps {

enum class WindowProgram { calculator, planner };

// When the arguments ask for --help or --version (--help first), writes the
// answer to standard output and gives the exit status: 0, or 2 when standard
// output could not be written. Otherwise nothing: the program opens its window.
std::optional<int> answer_options(WindowProgram program, int argc, char** argv);

}  // namespace tarnwick_apps
