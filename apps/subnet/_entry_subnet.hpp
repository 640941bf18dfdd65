// The subnet calculator's window: an input bar with a live description of the
// typed network, a card that splits it and a card that fits a host count, and
// a scrolling results area for their answers.
#pragma once

#include "tarnkit/ui.hpp"

class QLineEdit;
class QWidget;

class Calculator {
  public:
    Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    tarnkit::ui::App app;
    QLineEdit* entry = nullptr;       // the network
    QWidget* main = nullptr;          // the description area
    QLineEdit* new_prefix = nullptr;  // the split card's prefix length
    QLineEdit* hosts = nullptr;       // the fit card's host count
    tarnkit::ui::Scroller extra;      // the results area

    // Rebuilds the description area from the network entry.
    void calculate();
    // Lists the subnets of the new prefix length in the results area.
    void split();
    // Shows the smallest block at the network's start that holds the hosts.
    void fit();
};
