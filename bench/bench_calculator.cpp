// The calculator at its largest split, 10.0.0.0/8 into /24 (65,536 rows),
// offscreen, with the figures that matter to a person at the window:
//   - from the click on "Split" to the first painted frame that shows rows;
//   - the whole process's peak memory with those rows shown;
//   - one wheel step, anywhere in the list, until it is repainted;
//   - copying all 65,536 rows to the clipboard;
//   - finding rows with Ctrl+F: a key typed in the find bar, F3 and Shift+F3,
//     each through the whole list, until the row found or the bar's answer is
//     painted;
//   - one key in the network entry until the new description is painted.
// Usage: bench_calculator [rounds]
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apps/subnet/_entry_subnet.hpp"
#include "apps/subnet/subnet_list.hpp"
#include "bench/window_timing.hpp"
#include "tarnkit/ui_rows.hpp"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    Calculator calc;
    if (!QTest::qWaitForWindowExposed(calc.app.root)) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    const double idle_mb = bench::peak_megabytes();
    QPushButton* split_button = nullptr;
    for (auto* b : calc.app.root->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Split")) split_button = b;
    calc.entry->setText(QStringLiteral("10.0.0.0/8"));
    calc.new_prefix->setText(QStringLiteral("24"));

    bench::PaintWatch watch;
    watch.watches = [](QObject* object) { return qobject_cast<SubnetList*>(object) != nullptr; };
    qapp.installEventFilter(&watch);
    // Clicks on "Split", into an empty results area or over the rows of the
    // last split, which the click destroys first.
    const auto time_clicks = [&](bool empty_first) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            if (empty_first) calc.extra.clear();
            QApplication::processEvents();
            watch.painted = false;
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(split_button, Qt::LeftButton);
            times.push_back(bench::until_painted(watch, clock));
        }
        return times;
    };
    const std::vector<double> clicks = time_clicks(true);
    const std::vector<double> again = time_clicks(false);
    auto* list = calc.extra.inner->findChild<SubnetList*>();
    if (list == nullptr || list->records().size() != 65536) {
        std::fprintf(stderr, "the split did not show 65,536 rows\n");
        return 1;
    }
    const double peak_mb = bench::peak_megabytes();

    // Wheel steps with the pointer over the list, at its start, middle and end.
    QWidget* viewport = calc.extra.canvas->viewport();
    const QPoint centre = viewport->rect().center();
    QTest::mouseMove(viewport, centre);
    QApplication::processEvents();
    std::vector<double> wheels;
    for (double place : {0.0, 0.5, 0.999}) {
        calc.extra.bar->setValue(static_cast<int>(calc.extra.bar->maximum() * place));
        QApplication::processEvents();
        for (int step = 0; step < 20; ++step) {
            const int before = calc.extra.bar->value();
            const QPoint angle(0, step % 2 == 0 ? -120 : 120);  // down, then up
            QWidget* target = viewport->childAt(centre);
            if (target == nullptr) target = viewport;
            QWheelEvent wheel(QPointF(target->mapFrom(viewport, centre)),
                              QPointF(viewport->mapToGlobal(centre)), QPoint(), angle, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            watch.painted = false;
            QElapsedTimer clock;
            clock.start();
            QApplication::sendEvent(target, &wheel);
            if (calc.extra.bar->value() == before) continue;  // at an end: nothing to redraw
            wheels.push_back(bench::until_painted(watch, clock));
        }
    }

    // Copying every row: the lines written and put on the clipboard.
    std::vector<double> copies;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        list->copy_all();
        copies.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    if (QGuiApplication::clipboard()->text().count(QLatin1Char('\n')) != 65536) {
        std::fprintf(stderr, "the copy did not hold a header and 65,536 lines\n");
        return 1;
    }

    // Finding rows. Each key typed goes to the first row that holds the text:
    // the last of 10.255.255.7 is found in the last row, 10.0.0.0/25 and 999
    // in none, which reads every row. F3 and Shift+F3 on the one row that
    // holds 10.128.0.0/24 go round the whole list back to it.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    tarnkit::ui::FindBar* bar = list->find_bar();
    if (bar == nullptr) {
        std::fprintf(stderr, "Ctrl+F opened no find bar\n");
        return 1;
    }
    watch.watches = [list, frame = bar->frame](QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        return widget == list || (widget != nullptr && frame->isAncestorOf(widget));
    };
    const auto timed = [&](auto press) {
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        press();
        return bench::until_painted(watch, clock);
    };
    struct Typed {
        const char* text;
        int row;  // where the last key leaves the current row
    };
    std::vector<double> typed;
    std::vector<double> steps;
    for (int round = 0; round < rounds; ++round) {
        for (const Typed& t :
             {Typed{"10.255.255.7", 65535}, Typed{"10.0.0.0/25", 0}, Typed{"99999", 99}}) {
            bar->entry->clear();
            list->set_current_row(0);
            for (const char* c = t.text; *c != '\0'; ++c)
                typed.push_back(timed([&] { QTest::keyClick(bar->entry, *c); }));
            if (list->current_row() != t.row) {
                std::fprintf(stderr, "%s left the current row at %d, not %d\n", t.text,
                             list->current_row(), t.row);
                return 1;
            }
        }
        for (const bool forward : {true, false}) {
            bar->entry->setText(QStringLiteral("10.128.0.0/24"));
            steps.push_back(timed([&] {
                QTest::keyClick(bar->entry, Qt::Key_F3,
                                forward ? Qt::NoModifier : Qt::ShiftModifier);
            }));
            if (!bar->said->text().endsWith(QStringLiteral("the only row that holds it"))) {
                std::fprintf(stderr, "F3 did not go round the list\n");
                return 1;
            }
        }
    }
    list->close_find();

    // A key in the network entry, press and release, until the description of
    // the new text is painted; "192.0.2.0/24" and "192.0.2.0/2" both have a
    // registry line.
    calc.entry->setText(QStringLiteral("192.0.2.0/2"));
    calc.calculate();
    calc.entry->setFocus();
    calc.entry->end(false);
    watch.watches = [main = calc.main](QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        return widget != nullptr && main->isAncestorOf(widget);
    };
    std::vector<double> keys;
    for (int step = 0; step < 2 * rounds; ++step) {
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(calc.entry, step % 2 == 0 ? Qt::Key_4 : Qt::Key_Backspace);
        keys.push_back(bench::until_painted(watch, clock));
    }
    if (calc.main->findChild<QWidget*>(QStringLiteral("registry")) == nullptr) {
        std::fprintf(stderr, "the description has no registry line\n");
        return 1;
    }

    std::printf(
        "peak memory (ru_maxrss): %.1f MB with 65,536 rows shown, %.1f MB before the "
        "split (target <= 150 MB)\n",
        peak_mb, idle_mb);
    if (wheels.empty()) {
        std::printf("wheel: no step scrolled the list\n");
        return 1;
    }
    bool met = peak_mb <= 150;
    met &= bench::report("split 10.0.0.0/8 into /24: click to first painted rows", clicks, 150);
    met &= bench::report("the same click over the 65,536 rows of the last split", again, 150);
    met &= bench::report("one wheel step repainted", wheels, 16);
    met &= bench::report("copy all 65,536 rows to the clipboard", copies, 100);
    met &= bench::report("a key typed in the find bar, over 65,536 rows, repainted", typed, 16);
    met &= bench::report("F3 and Shift+F3 round 65,536 rows, repainted", steps, 16);
    met &= bench::report(
        "one key in the network entry to the painted description (with the registry "
        "line)",
        keys, 16);
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
