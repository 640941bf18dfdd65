// What the screenshot programs share: an offscreen application on a screen
// of a desktop's size (unless a platform is chosen), the folder their PNGs go to, and a wait for
// layouts and paints before a window is grabbed.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "tests/offscreen_screen.hpp"

struct ScreenshotRun {
    // The folder is the first argument, else "screenshots".
    ScreenshotRun(int& argc, char** argv)
        : app(argc, argv), out(argc > 1 ? argv[1] : "screenshots") {
        std::filesystem::create_directories(out);
    }

    OffscreenScreen screen;  // before the application, which reads it
    QApplication app;
    std::filesystem::path out;
};

inline void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
