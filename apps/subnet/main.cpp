// Starts the subnet calculator and runs it until its window is closed.
#include <QApplication>

#include "apps/subnet/_entry_subnet.hpp"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    Calculator calculator;
    calculator.app.run();
    return 0;
}
