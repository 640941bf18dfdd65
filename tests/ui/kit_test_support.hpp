// What the kit's tests share: waiting on the event loop, and reading pixels.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>

#include "tarnkit/ui.hpp"

namespace kit_test {

// A shown top-level frame in GROUND to build widgets in.
struct Window {
    QWidget* root;
    explicit Window(QSize size = {800, 600})
        : root(tarnkit::ui::frame(nullptr, tarnkit::theme::GROUND)) {
        root->resize(size);
        root->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(root);
    }
    ~Window() { delete root; }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
};

// Runs the event loop until `done` holds or five seconds have passed.
inline bool wait_until(const std::function<bool()>& done, int ms = 5000) {
    return QTest::qWaitFor(done, ms);
}

// Lets pending layout and paint work run.
inline void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

inline bool near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of `image` inside `area` are close to `colour`.
inline int pixels_near(const QImage& image, const QRect& area, QColor colour, int tolerance = 24) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (near(image.pixelColor(x, y), colour, tolerance)) ++count;
        }
    }
    return count;
}

// The widget as it draws itself now.
inline QImage render(QWidget* widget) {
    return widget->grab().toImage();
}

// The widget's rectangle in the coordinates of `ancestor`.
inline QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

}  // namespace kit_test
