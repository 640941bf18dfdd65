// Starts the address planner and runs it until its window is closed.
#include <QApplication>

#include "apps/plan/_entry_plan.hpp"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    Planner planner;
    planner.app.run();
    return 0;
}
