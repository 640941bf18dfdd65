// A planner in a process of its own, for the tests that kill it: opens a
// window on the per-user folder APPDATA, types a parent network and requests,
// places them into the plan document DOCUMENT (opened first) or a new one,
// types more requests, prints "typed" and goes on typing a letter at a time
// until it is killed.
// Usage: session_child APPDATA [DOCUMENT]
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "apps/plan/_entry_plan.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    qputenv("APPDATA", argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    Planner planner;
    if (argc > 2) planner.open_document(std::filesystem::path(argv[2]));
    planner.parent->selectAll();
    QTest::keyClicks(planner.parent, "10.20.0.0/22");
    planner.list->selectAll();
    QTest::keyClicks(planner.list, "Lab 20");
    QTest::keyClick(planner.list, Qt::Key_Return);
    QTest::keyClicks(planner.list, "Ops 10");
    planner.plan();
    QTest::keyClicks(planner.list, "Kept 5");
    std::printf("typed\n");
    std::fflush(stdout);
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] { QTest::keyClick(planner.list, Qt::Key_Z); });
    typing.start(20);
    return QApplication::exec();
}
