// The offscreen platform with one screen of a desktop's size (the platform's
// own is 800 x 800, smaller than the windows' default size), or of the size
// in TARNWICK_TEST_SCREEN ("1366x768"); QT_SCALE_FACTOR scales it as on a
// real display. A platform chosen other than plain "offscreen" is left alone.
#pragma once

#include <unistd.h>
#include <QByteArray>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

class OffscreenScreen {
  public:
    OffscreenScreen() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (!platform.isEmpty() && platform != "offscreen") return;
        int width = 1920;
        int height = 1200;
        const QByteArray size = qgetenv("TARNWICK_TEST_SCREEN");
        if (!size.isEmpty()) std::sscanf(size.constData(), "%dx%d", &width, &height);
        _file = std::filesystem::temp_directory_path() /
                ("tarnwick-screen-" + std::to_string(getpid()) + ".json");
        std::ofstream(_file) << "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, "
                             << "\"width\": " << width << ", \"height\": " << height
                             << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QByteArray(_file.string().c_str()));
    }
    ~OffscreenScreen() {
        if (_file.empty()) return;
        std::error_code ignored;
        std::filesystem::remove(_file, ignored);
    }
    OffscreenScreen(const OffscreenScreen&) = delete;
    OffscreenScreen& operator=(const OffscreenScreen&) = delete;

  private:
    std::filesystem::path _file;
};
