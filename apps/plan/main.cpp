// Starts the address planner and runs it until its window is closed.
#include <QApplication>

#include "apps/common_options.hpp"
#include "apps/plan/_entry_plan.hpp"

int main(int argc, char** argv) {
    if (const auto status =
            tarnwick_apps::answer_options(tarnwick_apps::WindowProgram::planner, argc, argv))
        return *status;
    QApplication qapp(argc, argv);
    Planner planner;
    planner.app.run();
    return 0;
}
