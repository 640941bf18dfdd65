// Both windows on the screen that TARNWICK_TEST_SCREEN and QT_SCALE_FACTOR
// give (1366x768 at 1x, 1600x1000 at 2x), offscreen: each window fits the
// screen, and a short window scrolls its description and tools away with the
// results rather than squeezing them, so that TARNWICK_TEST_LEAST_ROWS rows
// of a long answer are in view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <filesystem>
#include <memory>

#include "apps/plan/_entry_plan.hpp"
#include "apps/subnet/_entry_subnet.hpp"
#include "tarnkit/ui_rows.hpp"

namespace ui = tarnkit::ui;

namespace {

void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The page that scrolls a window's body.
QScrollArea* page_of(const ui::App& app) {
    return qobject_cast<QScrollArea*>(app.body->parentWidget()->parentWidget());
}

// The rows of `list` that show whole: inside its own scrolling area's view
// and the page's.
int rows_in_view(const ui::RowList* list) {
    const QRect view = list->visibleRegion().boundingRect();
    int rows = 0;
    for (int row = 0; row < list->row_count(); ++row) {
        const QRect box(0, list->row_top(row), list->width(), list->pitch() - ui::RowList::GAP);
        if (view.contains(box)) ++rows;
    }
    return rows;
}

// One notch of the wheel toward the user over `area`, as the pointer gives it.
void wheel_down(ui::Scroller& area) {
    const QPoint at(area.window->width() / 2, 20);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(area.canvas, &enter);
    QWheelEvent wheel(at, area.window->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.window, &wheel);
}

int least_rows() {
    return qEnvironmentVariableIntValue("TARNWICK_TEST_LEAST_ROWS");
}

// The window fits the room its screen leaves: its least size and its frame.
void expect_fits_screen(const ui::App& app) {
    const QSize room = app.root->screen()->availableGeometry().size();
    EXPECT_LE(app.root->minimumWidth(), room.width());
    EXPECT_LE(app.root->minimumHeight(), room.height());
    EXPECT_LE(app.root->frameGeometry().width(), room.width());
    EXPECT_LE(app.root->frameGeometry().height(), room.height());
    // As large as the screen allows, up to the kit's least size.
    EXPECT_EQ(
        app.root->minimumSize(),
        QSize(880, 600).boundedTo(room - (app.root->frameGeometry().size() - app.root->size())));
}

// Puts the focus on `list` as Tab does, and checks what the window then shows.
void expect_rows_in_view(ui::App& app, ui::Scroller& results, ui::RowList* list,
                         const QWidget* above) {
    ASSERT_NE(list, nullptr);
    settle();
    QScrollArea* page = page_of(app);
    // Nothing above the results is squeezed: it is as tall as it asks.
    EXPECT_EQ(above->height(), above->sizeHint().height());
    // Scrolled to its top, the page shows the tools. When the window is
    // short, the wheel over the results first scrolls them away, then the rows.
    QScrollBar* scrolled = page->verticalScrollBar();
    EXPECT_EQ(scrolled->value(), 0);
    while (scrolled->value() < scrolled->maximum()) {
        const int before = scrolled->value();
        wheel_down(results);
        ASSERT_GT(scrolled->value(), before);
        if (scrolled->value() < scrolled->maximum()) {
            EXPECT_EQ(results.bar->value(), 0);
        }
    }
    EXPECT_GE(rows_in_view(list), least_rows());
    wheel_down(results);
    EXPECT_GT(results.bar->value(), 0);

    // From the top again, the focus on the list brings its area into view.
    page->verticalScrollBar()->setValue(0);
    results.bar->setValue(0);
    list->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_GE(rows_in_view(list), least_rows());
}

TEST(Screens, TheCalculatorFitsAndShowsEnoughRows) {
    Calculator calc;
    settle();
    expect_fits_screen(calc.app);
    calc.entry->setText(QStringLiteral("10.0.0.0/16"));
    calc.calculate();
    calc.new_prefix->setText(QStringLiteral("24"));
    calc.split();
    expect_rows_in_view(calc.app, calc.extra, calc.extra.inner->findChild<ui::RowList*>(),
                        calc.main);
}

TEST(Screens, ThePlannerFitsAndShowsEnoughRows) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tarnwick-screens-" + std::to_string(QCoreApplication::applicationPid()));
    qputenv("APPDATA", QByteArray(folder.string().c_str()));
    {
        auto planner = std::make_unique<Planner>();
        settle();
        expect_fits_screen(planner->app);
        // Forty blocks apart from each other: forty rows.
        QString list;
        for (int i = 0; i < 80; i += 2)
            list += QStringLiteral("10.0.%1.0/24\n").arg(i);
        planner->list->setPlainText(list);
        planner->summarise();
        expect_rows_in_view(planner->app, planner->extra,
                            planner->extra.inner->findChild<ui::RowList*>(),
                            planner->list->parentWidget());
    }
    qunsetenv("APPDATA");
    std::filesystem::remove_all(folder);
}

}  // namespace
