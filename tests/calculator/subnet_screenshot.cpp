// Writes PNGs of the calculator's real window, offscreen, for a person to
// look at: the default view, an IPv6 network, the largest split scrolled to
// its middle, a fit, a refused network, prefix and host count, each marked
// under its entry and in the status line, selected rows in the focused list,
// the find bar on the largest split, the focus mark on a button, a laptop's
// screen, a short window scrolled to its rows, the two context menus (drawn
// over the window where they open), a tooltip, and the help panel on its own.
// Usage: subnet_screenshot [OUTPUT_DIR]   (default: screenshots)
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "apps/subnet/_entry_subnet.hpp"
#include "apps/subnet/subnet_list.hpp"
#include "tests/screenshot_support.hpp"

namespace {

// Sets the window up; gives back a pop-up to draw over it, or null.
struct Shot {
    const char* name;
    std::function<QWidget*(Calculator&)> set_up;
};

// `network` described and split into /24s.
void split_into_24s(Calculator& c, const QString& network) {
    c.entry->setText(network);
    c.calculate();
    c.new_prefix->setText(QStringLiteral("24"));
    c.split();
}

// The largest split, selected from its sixth row to its ninth, with the focus.
SubnetList* selected_split(Calculator& c) {
    split_into_24s(c, QStringLiteral("10.0.0.0/16"));
    settle();
    auto* list = c.extra.inner->findChild<SubnetList*>();
    const auto row = [&](int index) { return QPoint(40, list->row_top(index) + 10); };
    QTest::mouseClick(list, Qt::LeftButton, {}, row(5));
    QTest::mouseClick(list, Qt::LeftButton, Qt::ShiftModifier, row(8));
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotRun run(argc, argv);
    const std::filesystem::path& out = run.out;

    const std::vector<Shot> shots = {
        {"subnet-default", [](Calculator&) -> QWidget* { return nullptr; }},
        {"subnet-ipv6",
         [](Calculator& c) -> QWidget* {
             c.entry->setText(QStringLiteral("2001:db8:abcd::/48"));
             c.calculate();
             return nullptr;
         }},
        {"subnet-facts",
         [](Calculator& c) -> QWidget* {
             // A 6to4 network typed with host bits: every line under the head row.
             c.entry->setText(QStringLiteral("2002:c000:204::1/48"));
             c.calculate();
             return nullptr;
         }},
        {"subnet-split",
         [](Calculator& c) -> QWidget* {
             split_into_24s(c, QStringLiteral("10.0.0.0/8"));
             settle();
             c.extra.bar->setValue((c.extra.bar->minimum() + c.extra.bar->maximum()) / 2);
             return nullptr;
         }},
        {"subnet-laptop",
         [](Calculator& c) -> QWidget* {
             // A laptop's 1366x768 screen: the split's rows under the tools.
             c.app.root->resize(1366, 768);
             split_into_24s(c, QStringLiteral("10.0.0.0/16"));
             return nullptr;
         }},
        {"subnet-short",
         [](Calculator& c) -> QWidget* {
             // A short window with the focus on the rows: the description
             // and tools have scrolled away above them.
             c.app.root->resize(880, 480);
             split_into_24s(c, QStringLiteral("10.0.0.0/16"));
             settle();
             c.extra.inner->findChild<SubnetList*>()->setFocus(Qt::TabFocusReason);
             return nullptr;
         }},
        {"subnet-fit",
         [](Calculator& c) -> QWidget* {
             c.entry->setText(QStringLiteral("10.0.0.0/16"));
             c.calculate();
             c.fit();
             return nullptr;
         }},
        {"subnet-error",
         [](Calculator& c) -> QWidget* {
             c.entry->setText(QStringLiteral("192.168."));
             c.calculate();
             return nullptr;
         }},
        {"subnet-refused-prefix",
         [](Calculator& c) -> QWidget* {
             // A refusal under the split card's entry, the description kept.
             c.new_prefix->setText(QStringLiteral("2x"));
             c.split();
             return nullptr;
         }},
        {"subnet-refused-hosts",
         [](Calculator& c) -> QWidget* {
             c.fit();  // 500 hosts do not fit in 192.168.1.0/24
             return nullptr;
         }},
        {"subnet-selection",
         [](Calculator& c) -> QWidget* {
             selected_split(c);
             return nullptr;
         }},
        {"subnet-find",
         [](Calculator& c) -> QWidget* {
             // An address inside a row's subnet, found in 65,536 rows.
             split_into_24s(c, QStringLiteral("10.0.0.0/8"));
             settle();
             auto* list = c.extra.inner->findChild<SubnetList*>();
             list->setFocus();
             QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
             QTest::keyClicks(list->find_bar()->entry, QStringLiteral("10.0.200.17"));
             settle();
             return nullptr;
         }},
        {"subnet-focus",
         [](Calculator& c) -> QWidget* {
             c.entry->setText(QStringLiteral("192.0.0.9"));
             c.calculate();
             c.new_prefix->setFocus(Qt::TabFocusReason);
             QTest::keyClick(c.new_prefix, Qt::Key_Tab);  // to "Split"
             return nullptr;
         }},
        {"subnet-tooltip",
         [](Calculator& c) -> QWidget* {
             QWidget* split = c.new_prefix->parentWidget()->findChildren<QPushButton*>().front();
             QToolTip::showText(split->mapToGlobal(QPoint(10, 30)), split->toolTip(), split);
             settle();
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (top->inherits("QTipLabel") && top->isVisible()) return top;
             return nullptr;
         }},
        {"subnet-row-menu",
         [](Calculator& c) -> QWidget* {
             SubnetList* list = selected_split(c);
             QMenu* menu = list->context_menu(7);
             menu->popup(list->mapToGlobal(QPoint(300, list->row_top(7) + 20)));
             return menu;
         }},
        {"subnet-value-menu",
         [](Calculator& c) -> QWidget* {
             c.entry->setText(QStringLiteral("192.0.2.0/24"));
             c.calculate();
             settle();
             QWidget* value = nullptr;
             for (auto* label : c.main->findChildren<QLabel*>())
                 if (label->text() == QStringLiteral("255.255.255.0")) value = label;
             const QPoint at = value->mapTo(c.main, QPoint(20, 8));
             QMenu* menu = c.description_menu(at);
             menu->popup(c.main->mapToGlobal(at));
             return menu;
         }},
    };
    for (const auto& shot : shots) {
        Calculator calc;
        settle();
        QWidget* popup = shot.set_up(calc);
        settle();
        QPixmap picture = calc.app.root->grab();
        if (popup != nullptr) {
            QPainter painter(&picture);
            painter.drawPixmap(calc.app.root->mapFromGlobal(popup->pos()), popup->grab());
            painter.end();
            delete popup;
        }
        const auto path = out / (std::string(shot.name) + ".png");
        if (!picture.save(QString::fromStdString(path.string()))) {
            std::fprintf(stderr, "could not write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s\n", path.string().c_str());
    }
    Calculator calc;
    settle();
    QDialog* help = calc.app.show_help();
    settle();
    const auto path = out / "subnet-help.png";
    if (!help->grab().save(QString::fromStdString(path.string()))) {
        std::fprintf(stderr, "could not write %s\n", path.string().c_str());
        return 1;
    }
    std::printf("%s\n", path.string().c_str());
    return 0;
}
