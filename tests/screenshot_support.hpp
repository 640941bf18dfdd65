// What the screenshot programs share: an offscreen application (unless a
// platform is chosen), the folder their PNGs go to, and a wait for layouts
// and paints before a window is grabbed.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>

inline int& offscreen_unless_chosen(int& argc) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

struct ScreenshotRun {
    // The folder is the first argument, else "screenshots".
    ScreenshotRun(int& argc, char** argv)
        : app(offscreen_unless_chosen(argc), argv), out(argc > 1 ? argv[1] : "screenshots") {
        std::filesystem::create_directories(out);
    }

    QApplication app;
    std::filesystem::path out;
};

inline void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
