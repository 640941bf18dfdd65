// The scrolling area: placement of the content, clearing, and the wheel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "kit_test_support.hpp"
#include "tarnkit/ui.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;

using kit_test::Window;

namespace {

// A widget of a fixed requested height.
class Tall : public QWidget {
  public:
    // The height is only what the widget asks for through sizeHint(); no size is set here, so the
    // heights that the tests measure come from the layout.
    Tall(QWidget* parent, int height) : QWidget(parent), _height(height) {}
    QSize sizeHint() const override { return {50, _height}; }

  private:
    int _height;
};

// Sent straight to the widget, so no real pointer is needed. sendEvent returns after delivery,
// which is why the event can live on the stack, here and in the two helpers below.
void enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// A wheel event of `delta` as the windowing system delivers it to `target`.
void wheel(QWidget* target, int delta) {
    // Only the angle delta is filled in; the pixel delta stays null. A common wheel notch is 120,
    // positive when turned away from the user, so a negative `delta` scrolls down.
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

int position(const ui::Scroller& scroller) {
    return scroller.bar->value();
}

}  // namespace

TEST(Scroller, PackYieldsTheScrollerAndTheContentSpansTheWidth) {
    Window window;
    ui::Scroller scroller =
        ui::Scroller(window.root).pack({.fill = ui::Fill::both, .expand = true});
    EXPECT_EQ(scroller.inner->parentWidget(), scroller.window);
    EXPECT_EQ(scroller.inner->palette().color(QPalette::Window), theme::GROUND);
    EXPECT_EQ(scroller.canvas->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(scroller.canvas->focusPolicy(), Qt::NoFocus);
    // One line of text is far shorter than the 600-pixel view, which gives the case of content
    // that does not fill it.
    ui::pack(ui::label(scroller.inner, "short content"), {.anchor = ui::Anchor::w});
    kit_test::settle();
    EXPECT_EQ(scroller.outer->size(), QSize(800, 600));
    EXPECT_TRUE(scroller.bar->isVisible());
    // QRect::right() is left + width - 1, so the last column of an 800-pixel area is 799.
    EXPECT_EQ(kit_test::rect_in(scroller.bar, scroller.outer).right(), 799);
    EXPECT_EQ(scroller.bar->height(), 600);
    EXPECT_EQ(scroller.inner->width(), scroller.window->width());
    // Shorter than the view: at the top, not scrollable.
    EXPECT_EQ(scroller.inner->pos(), QPoint(0, 0));
    EXPECT_EQ(scroller.bar->maximum(), 0);

    // A wider window must widen the content too: the bar keeps its width and the view takes the
    // rest.
    window.root->resize(1000, 600);
    kit_test::settle();
    EXPECT_EQ(scroller.inner->width(), scroller.window->width());
    EXPECT_EQ(scroller.window->width(), 1000 - scroller.bar->width());
}

TEST(Scroller, TheScrollRangeFollowsTheContentAndClearEmptiesIt) {
    Window window;
    ui::Scroller scroller =
        ui::Scroller(window.root).pack({.fill = ui::Fill::both, .expand = true});
    // Fifty widgets of 40 pixels make 2000, so the equality below also shows that packing adds no
    // gaps between them.
    for (int i = 0; i < 50; ++i)
        ui::pack(new Tall(scroller.inner, 40));
    kit_test::settle();
    EXPECT_EQ(scroller.inner->height(), 2000);
    // The range is the part that does not fit: a 600-pixel view of 2000 pixels would scroll by
    // 1400.
    EXPECT_EQ(scroller.bar->maximum(), 2000 - scroller.window->height());
    scroller.clear();
    // No events run between clear() and this check, so the widgets must leave `inner` at once;
    // deleteLater() alone would still have them listed here.
    EXPECT_TRUE(scroller.inner->findChildren<QWidget*>().isEmpty());
    ui::pack(new Tall(scroller.inner, 100));
    kit_test::settle();
    EXPECT_EQ(scroller.inner->children().size(), 2);  // the new widget and the layout
    EXPECT_EQ(scroller.inner->height(), 100);
    EXPECT_EQ(scroller.bar->maximum(), 0);
}

TEST(Scroller, OneTallWidgetOfMillionsOfPixelsScrolls) {
    Window window;
    ui::Scroller scroller =
        ui::Scroller(window.root).pack({.fill = ui::Fill::both, .expand = true});
    // Far past 16-bit coordinates (32,767), yet below Qt's widget size limit of 16,777,215.
    ui::pack(new Tall(scroller.inner, 3'000'000), {.fill = ui::Fill::x});
    kit_test::settle();
    EXPECT_EQ(scroller.inner->height(), 3'000'000);
    scroller.bar->setValue(scroller.bar->maximum());
    kit_test::settle();
    // At the end of the range the content's bottom edge meets the view's: with a 600-pixel view, y
    // is -2,999,400.
    EXPECT_EQ(scroller.inner->y(), -(3'000'000 - scroller.window->height()));
}

TEST(Scroller, TheWheelScrollsWholeUnitsOfATenthOfTheView) {
    Window window;
    ui::Scroller scroller =
        ui::Scroller(window.root).pack({.fill = ui::Fill::both, .expand = true});
    ui::pack(new Tall(scroller.inner, 20'000));
    kit_test::settle();
    const int unit = scroller.window->height() / 10;
    // Starts ten units down because the first case scrolls up; from the top it would be clamped at
    // 0 and show no movement.
    scroller.bar->setValue(10 * unit);
    enter(scroller.canvas);
    struct Case {
        int delta, units;  // units down
    };
    // Each event counts alone and is cut toward zero: -359 / 120 gives 2 units, not 3, and two
    // events of 60 do not add up to a notch. In units the position runs 10, 8, 8, 8, 9, 11, 10,
    // 10.
    const Case cases[] = {{240, -2}, {60, 0}, {60, 0}, {-120, 1}, {-359, 2}, {120, -1}, {-1, 0}};
    for (const Case& c : cases) {
        const int before = position(scroller);
        wheel(scroller.inner, c.delta);
        // Read without settling first, so the scrolling must be done by the time the event has
        // been handled.
        EXPECT_EQ(position(scroller) - before, c.units * unit) << c.delta;
    }
    leave(scroller.canvas);
}

TEST(Scroller, TheWheelScrollsOnlyTheScrollerUnderThePointer) {
    Window window;
    ui::Scroller a = ui::Scroller(window.root)
                         .pack({.side = ui::Side::left, .fill = ui::Fill::both, .expand = true});
    ui::Scroller b = ui::Scroller(window.root)
                         .pack({.side = ui::Side::left, .fill = ui::Fill::both, .expand = true});
    // Both need content taller than the view; without a range to scroll, a position that stays put
    // would prove nothing.
    ui::pack(new Tall(a.inner, 20'000));
    ui::pack(new Tall(b.inner, 20'000));
    kit_test::settle();

    leave(a.canvas);  // the pointer is over neither
    leave(b.canvas);
    // Being the target of the event is not enough: the same event moves `a` only after the enter
    // below.
    wheel(a.window, -120);
    EXPECT_EQ(position(a), 0);
    enter(a.canvas);
    wheel(a.window, -120);
    EXPECT_GT(position(a), 0);
    const int a_moved = position(a);
    leave(a.canvas);
    enter(b.canvas);
    wheel(b.inner, -240);
    // `a` has already scrolled, so this catches a move in either direction, which a check against
    // 0 could not.
    EXPECT_EQ(position(a), a_moved);
    EXPECT_GT(position(b), 0);
    const int b_moved = position(b);
    leave(b.canvas);
    wheel(b.inner, -240);  // after leaving: no scroller scrolls
    wheel(window.root, -240);
    EXPECT_EQ(position(a), a_moved);
    EXPECT_EQ(position(b), b_moved);
}
