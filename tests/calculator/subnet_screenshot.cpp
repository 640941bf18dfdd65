// Writes PNGs of the calculator's real window, offscreen, for a person to
// look at: the default view, an IPv6 network, the largest split scrolled to
// its middle, a fit, and an error in the status line.
// Usage: subnet_screenshot [OUTPUT_DIR]   (default: screenshots)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "apps/subnet/_entry_subnet.hpp"

namespace {

// Lets layouts and paints settle for a moment.
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Shot {
    const char* name;
    std::function<void(Calculator&)> set_up;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const std::filesystem::path out = argc > 1 ? argv[1] : "screenshots";
    std::filesystem::create_directories(out);

    const std::vector<Shot> shots = {
        {"subnet-default", [](Calculator&) {}},
        {"subnet-ipv6",
         [](Calculator& c) {
             c.entry->setText(QStringLiteral("2001:db8:abcd::/48"));
             c.calculate();
         }},
        {"subnet-split",
         [](Calculator& c) {
             c.entry->setText(QStringLiteral("10.0.0.0/8"));
             c.calculate();
             c.new_prefix->setText(QStringLiteral("24"));
             c.split();
             settle();
             c.extra.bar->setValue((c.extra.bar->minimum() + c.extra.bar->maximum()) / 2);
         }},
        {"subnet-fit",
         [](Calculator& c) {
             c.entry->setText(QStringLiteral("10.0.0.0/16"));
             c.calculate();
             c.fit();
         }},
        {"subnet-error",
         [](Calculator& c) {
             c.entry->setText(QStringLiteral("192.168."));
             c.calculate();
         }},
    };
    for (const auto& shot : shots) {
        Calculator calc;
        settle();
        shot.set_up(calc);
        settle();
        const auto path = out / (std::string(shot.name) + ".png");
        if (!calc.app.root->grab().save(QString::fromStdString(path.string()))) {
            std::fprintf(stderr, "could not write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s\n", path.string().c_str());
    }
    return 0;
}
