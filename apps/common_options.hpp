// The options that the window programs answer themselves, before they make
// their QApplication and open a window: --help and --version; and what keeps
// them from opening one: an argument that is not Qt's own (-platform,
// -display, -style ...), or no display to open it on.
#pragma once

#include <optional>

namespace tarnwick_apps {

enum class WindowProgram { calculator, planner };

// When the arguments ask for --help or --version (--help first), writes the
// answer to standard output and gives the exit status: 0, or 2 when standard
// output could not be written. Else, for an argument that is neither those
// nor one of Qt's options, writes why and the usage to standard error and
// gives 2; on Linux without a display (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM,
// -platform and -display all missing), says so there and gives 1. Otherwise
// nothing: the program opens its window.
std::optional<int> answer_options(WindowProgram program, int argc, char** argv);

}  // namespace tarnwick_apps
