// Timing a window offscreen as a person sees it: from an input to the frame
// painted after it, with figures over several rounds and the peak memory.
// For the window benchmarks, which are plain programs (POSIX: getrusage).
#pragma once

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// Notes when a watched object has finished a paint: the filter paints it
// itself, then swallows the event so that it is not painted twice. Install it
// on the application; `watches` tells which objects count.
class PaintWatch : public QObject {
  public:
    std::function<bool(QObject*)> watches;
    bool painted = false;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && watches && watches(object)) {
            const bool handled = object->event(event);
            painted = true;
            return handled;
        }
        return false;
    }
};

// Runs the event loop until a watched object has painted, and returns the
// milliseconds since `clock` started (-1 after ten seconds without); the
// pending flush of that frame is part of the same pass of the loop. With
// `longest_pass`, the longest pass of the loop on the way, in milliseconds:
// the longest that the window could not answer.
inline double until_painted(PaintWatch& watch, const QElapsedTimer& clock,
                            double* longest_pass = nullptr) {
    while (!watch.painted) {
        const qint64 before = clock.nsecsElapsed();
        QApplication::processEvents(QEventLoop::AllEvents);
        if (longest_pass)
            *longest_pass =
                std::max(*longest_pass, static_cast<double>(clock.nsecsElapsed() - before) / 1e6);
        if (clock.elapsed() > 10000) return -1;
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Figures {
    double min, median, max;
};

inline Figures summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Prints one figure's minimum, median and maximum over its rounds; whether
// the maximum is within `target` milliseconds (none when it is 0) and every
// round painted.
inline bool report(const char* what, const std::vector<double>& times, double target = 0) {
    const Figures f = summary(times);
    if (f.min < 0) {
        std::printf("%s: not painted within 10 s\n", what);
        return false;
    }
    std::printf("%s, %zu rounds: min %.2f ms, median %.2f ms, max %.2f ms", what, times.size(),
                f.min, f.median, f.max);
    if (target > 0) std::printf(" (target <= %.0f ms)", target);
    std::printf("\n");
    return target <= 0 || f.max <= target;
}

inline double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace bench
