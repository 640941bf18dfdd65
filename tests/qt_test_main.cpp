// GoogleTest main for the window tests: one QApplication for the whole run,
// offscreen on a screen of a desktop's size unless a platform is chosen.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/offscreen_screen.hpp"

int main(int argc, char** argv) {
    const OffscreenScreen screen;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
