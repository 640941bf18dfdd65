// Starts the subnet calculator and runs it until its window is closed.
#include <QApplication>

#include "apps/common_options.hpp"
#include "apps/subnet/_entry_subnet.hpp"

int main(int argc, char** argv) {
    if (const auto status =
            tarnwick_apps::answer_options(tarnwick_apps::WindowProgram::calculator, argc, argv))
        return *status;
    QApplication qapp(argc, argv);
    Calculator calculator;
    calculator.app.run();
    return 0;
}
