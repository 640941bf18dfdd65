// The calculator at its largest split, 10.0.0.0/8 into /24 (65,536 rows),
// offscreen, with the figures that matter to a person at the window:
//   - from the click on "Split" to the first painted frame that shows rows;
//   - the whole process's peak memory with those rows shown;
//   - one wheel step, anywhere in the list, until it is repainted;
//   - copying all 65,536 rows to the clipboard;
//   - one key in the network entry until the new description is painted.
// Usage: bench_calculator [rounds]
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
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

namespace {

// Notes when a watched widget has finished a paint: the filter paints it
// itself, then swallows the event so that it is not painted twice. It
// watches a SubnetList, or, with `description` set, the description's widgets.
class PaintWatch : public QObject {
  public:
    bool painted = false;
    QWidget* description = nullptr;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched(object)) {
            const bool handled = object->event(event);
            painted = true;
            return handled;
        }
        return false;
    }

  private:
    bool watched(QObject* object) const {
        if (description == nullptr) return qobject_cast<SubnetList*>(object) != nullptr;
        auto* widget = qobject_cast<QWidget*>(object);
        return widget != nullptr && description->isAncestorOf(widget);
    }
};

// Runs the event loop until a watched widget has painted, and returns the
// milliseconds since `clock` started; the pending flush of that frame is part
// of the same pass of the loop.
double until_painted(PaintWatch& watch, const QElapsedTimer& clock) {
    while (!watch.painted) {
        QApplication::processEvents(QEventLoop::AllEvents);
        if (clock.elapsed() > 10000) return -1;
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Figures {
    double min, median, max;
};

Figures summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Prints one figure's minimum, median and maximum over its rounds; whether
// the maximum is within `target` milliseconds.
bool report(const char* what, const std::vector<double>& times, double target) {
    const Figures f = summary(times);
    std::printf("%s, %zu rounds: min %.2f ms, median %.2f ms, max %.2f ms (target <= %.0f ms)\n",
                what, times.size(), f.min, f.median, f.max, target);
    return f.max <= target;
}

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    Calculator calc;
    if (!QTest::qWaitForWindowExposed(calc.app.root)) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    const double idle_mb = peak_megabytes();
    QPushButton* split_button = nullptr;
    for (auto* b : calc.app.root->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Split")) split_button = b;
    calc.entry->setText(QStringLiteral("10.0.0.0/8"));
    calc.new_prefix->setText(QStringLiteral("24"));

    PaintWatch watch;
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
            times.push_back(until_painted(watch, clock));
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
    const double peak_mb = peak_megabytes();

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
            wheels.push_back(until_painted(watch, clock));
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
    if (QGuiApplication::clipboard()->text().count(QLatin1Char('\n')) != 65535) {
        std::fprintf(stderr, "the copy did not hold 65,536 lines\n");
        return 1;
    }

    // A key in the network entry, press and release, until the description of
    // the new text is painted; "192.0.2.0/24" and "192.0.2.0/2" both have a
    // registry line.
    calc.entry->setText(QStringLiteral("192.0.2.0/2"));
    calc.calculate();
    calc.entry->setFocus();
    calc.entry->end(false);
    watch.description = calc.main;
    std::vector<double> keys;
    for (int step = 0; step < 2 * rounds; ++step) {
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(calc.entry, step % 2 == 0 ? Qt::Key_4 : Qt::Key_Backspace);
        keys.push_back(until_painted(watch, clock));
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
    met &= report("split 10.0.0.0/8 into /24: click to first painted rows", clicks, 150);
    met &= report("the same click over the 65,536 rows of the last split", again, 150);
    met &= report("one wheel step repainted", wheels, 16);
    met &= report("copy all 65,536 rows to the clipboard", copies, 100);
    met &= report(
        "one key in the network entry to the painted description (with the registry "
        "line)",
        keys, 16);
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
