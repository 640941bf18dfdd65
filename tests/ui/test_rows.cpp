// The row list: selection by mouse and keyboard inside a scrolling area,
// copying, the tooltip of a cut row, and the list that screen readers see.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <memory>
#include <vector>

#include "kit_test_support.hpp"
#include "tarnkit/ui.hpp"
#include "tarnkit/ui_rows.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;
using kit_test::near;

namespace {

// Rows "row 0" to "row N-1", with a long middle text and a short last one.
class Numbers : public ui::RowList {
  public:
    Numbers(QWidget* parent, int count) : RowList(parent), _count(count) {
        set_columns({{theme::MONO_B, theme::INK, 80},
                     {theme::MONO, theme::CYAN, 300, true},
                     {theme::MONO_S, theme::INK_3, 40}});
    }
    int row_count() const override { return _count; }
    QString text(int row, int column) const override {
        if (column == 0) return QStringLiteral("row %1").arg(row);
        if (column == 1) return QStringLiteral("a middle text for row %1 of the list").arg(row);
        return QStringLiteral("#%1").arg(row);
    }
    QString copy_text(int row) const override { return QStringLiteral("row\t%1").arg(row); }
    QString accessible_name(int row) const override { return QStringLiteral("Row %1").arg(row); }

  private:
    int _count;
};

// A list of `count` rows in the kit's scrolling area, 600 wide.
struct ScrolledList {
    kit_test::Window window{{600, 400}};
    ui::Scroller scroller{window.root};
    Numbers* list;

    explicit ScrolledList(int count) {
        scroller.pack({.fill = ui::Fill::both, .expand = true});
        list = ui::pack(new Numbers(scroller.inner, count), {.fill = ui::Fill::x});
        kit_test::settle();
    }

    // Whether the whole of `row` shows in the scrolling area.
    bool in_view(int row) const {
        const QPoint top = list->mapTo(scroller.canvas->viewport(), QPoint(0, list->row_top(row)));
        return top.y() >= 0 &&
               top.y() + list->pitch() - ui::RowList::GAP <= scroller.canvas->viewport()->height();
    }

    void click(int row, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton) const {
        QTest::mouseClick(list, button, modifiers,
                          QPoint(20, list->row_top(row) + list->pitch() / 2));
    }

    std::vector<int> selected() const {
        std::vector<int> rows;
        for (int row = 0; row < list->row_count(); ++row)
            if (list->is_selected(row)) rows.push_back(row);
        return rows;
    }
};

QString clipboard() {
    return QGuiApplication::clipboard()->text();
}

}  // namespace

TEST(RowList, ClickShiftClickAndCtrlClickSelectRows) {
    ScrolledList s(20);
    s.click(2);
    EXPECT_EQ(s.selected(), (std::vector<int>{2}));
    EXPECT_EQ(s.list->current_row(), 2);
    EXPECT_TRUE(s.list->hasFocus());  // a click gives the keyboard to the list
    s.click(5, Qt::ShiftModifier);
    EXPECT_EQ(s.selected(), (std::vector<int>{2, 3, 4, 5}));
    s.click(8, Qt::ControlModifier);
    s.click(3, Qt::ControlModifier);
    EXPECT_EQ(s.selected(), (std::vector<int>{2, 4, 5, 8}));
    // Shift with Ctrl adds the range from the last Ctrl+click.
    s.click(10, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(s.selected(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // A right-click keeps a selection it lands in, and replaces one it misses.
    s.click(4, {}, Qt::RightButton);
    EXPECT_EQ(s.list->selected_count(), 9);
    s.click(15, {}, Qt::RightButton);
    EXPECT_EQ(s.selected(), (std::vector<int>{15}));
    s.click(1);
    EXPECT_EQ(s.selected(), (std::vector<int>{1}));
    EXPECT_EQ(s.list->row_at(s.list->row_top(20)), -1);
}

// The keys move the current row and scroll to keep it whole in view.
TEST(RowList, KeysMoveTheCurrentRowAndKeepItInView) {
    ScrolledList s(5000);
    s.list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(s.list->current_row(), 0);  // the first row in view, not yet selected
    EXPECT_EQ(s.list->selected_count(), 0);
    const int page = s.scroller.canvas->viewport()->height() / s.list->pitch();
    ASSERT_GT(page, 3);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current;
        int selected;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Down, {}, 1, 1},
        {Qt::Key_PageDown, {}, 1 + page, 1},
        {Qt::Key_End, {}, 4999, 1},
        {Qt::Key_Up, {}, 4998, 1},
        {Qt::Key_PageUp, {}, 4998 - page, 1},
        {Qt::Key_End, Qt::ShiftModifier, 4999, 1 + page + 1},
        {Qt::Key_Home, Qt::ControlModifier, 0, 1 + page + 1},  // Ctrl: the selection stays
        {Qt::Key_Home, {}, 0, 1},
        {Qt::Key_Up, {}, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.current);
        QTest::keyClick(s.list, step.key, step.modifiers);
        EXPECT_EQ(s.list->current_row(), step.current);
        EXPECT_EQ(s.list->selected_count(), step.selected);
        EXPECT_TRUE(s.in_view(step.current));
    }
    QTest::keyClick(s.list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(s.list->selected_count(), 5000);

    // Focus comes back to a row in view, whatever was current before.
    s.scroller.bar->setValue(s.scroller.bar->maximum() / 2);
    s.list->clearFocus();
    s.list->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(s.in_view(s.list->current_row()));
}

TEST(RowList, CopiesRowsAsLinesInOrder) {
    ScrolledList s(12);
    std::vector<int> copied;
    QObject::connect(s.list, &ui::RowList::copied, [&](int rows) { copied.push_back(rows); });
    s.click(7);
    s.click(3, Qt::ControlModifier);
    QTest::keyClick(s.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "row\t3\nrow\t7");
    s.list->clear_selection();
    QTest::keyClick(s.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "row\t3");  // nothing selected: the current row
    s.list->copy_all();
    EXPECT_EQ(clipboard().split('\n').size(), 12);
    EXPECT_TRUE(clipboard().endsWith("row\t11"));
    EXPECT_EQ(copied, (std::vector<int>{2, 1, 12}));

    // The menu of a right-click on a row, from the real event.
    s.click(5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, s.list->row_top(9) + 5),
                            s.list->mapToGlobal(QPoint(20, s.list->row_top(9) + 5)));
    QApplication::sendEvent(s.list, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Copy row", "Copy selected rows", "Copy all rows"}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(clipboard(), "row\t9");
    menu->actions()[1]->trigger();
    EXPECT_EQ(clipboard(), "row\t5");
    menu->close();

    s.list->clear_selection();
    std::unique_ptr<QMenu> below(s.list->context_menu(-1));
    EXPECT_FALSE(below->actions()[0]->isEnabled());
    EXPECT_FALSE(below->actions()[1]->isEnabled());
    EXPECT_TRUE(below->actions()[2]->isEnabled());
}

// Selected rows are BLUE with a CYAN border and white text; the current row of
// the focused list has a two-pixel INK border.
TEST(RowList, PaintsSelectedAndCurrentRows) {
    ScrolledList s(6);
    s.click(1);
    s.click(4, Qt::ControlModifier);
    s.click(4, Qt::ControlModifier);  // current, not selected
    const int width = s.list->width();
    const auto row = [&](int index) {
        return s.list->grab(QRect(0, s.list->row_top(index), width, s.list->pitch())).toImage();
    };
    const QImage selected = row(1), current = row(4), plain = row(0);
    EXPECT_EQ(selected.pixelColor(0, 0), theme::CYAN);
    EXPECT_EQ(selected.pixelColor(1, 1), theme::BLUE);
    EXPECT_GT(kit_test::pixels_near(selected, selected.rect(), theme::WHITE, 40), 10);
    EXPECT_EQ(kit_test::pixels_near(selected, selected.rect(), theme::INK_3, 8), 0);
    EXPECT_EQ(current.pixelColor(0, 0), theme::INK);
    EXPECT_EQ(current.pixelColor(1, 1), theme::INK);
    EXPECT_EQ(current.pixelColor(2, 2), theme::CARD);
    EXPECT_EQ(plain.pixelColor(0, 0), theme::LINE);
    EXPECT_EQ(plain.pixelColor(1, 1), theme::CARD);
    s.click(4, Qt::ControlModifier);  // current and selected
    EXPECT_EQ(row(4).pixelColor(1, 1), theme::INK);
    EXPECT_EQ(row(4).pixelColor(2, 2), theme::BLUE);
    // Without the focus, the current row is drawn like any other.
    s.list->clearFocus();
    EXPECT_EQ(row(4).pixelColor(0, 0), theme::CYAN);
}

TEST(RowList, CutRowShowsWhole) {
    ScrolledList s(3);
    const QPoint middle(20, s.list->row_top(1) + 5);
    const auto tip = [&] {
        QHelpEvent help(QEvent::ToolTip, middle, s.list->mapToGlobal(middle));
        QApplication::sendEvent(s.list, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_FALSE(s.list->is_cut(1));
    EXPECT_EQ(tip(), QString());
    s.window.root->resize(300, 400);
    kit_test::settle();
    ASSERT_LT(s.list->width(), 400);
    EXPECT_TRUE(s.list->is_cut(1));
    EXPECT_EQ(tip(), "row 1   a middle text for row 1 of the list   #1");
    QToolTip::hideText();
}

// A screen reader sees a list whose items are the rows, made only when asked
// for, with the selection and the current row in their states. (Offscreen,
// Qt delivers no accessibility events; the end-to-end test reads the list
// through AT-SPI.)
TEST(RowList, ScreenReadersSeeAListOfItems) {
    ScrolledList s(100000);
    s.list->setAccessibleName("Numbers");
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(s.list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Numbers");
    EXPECT_TRUE(list->state().multiSelectable);
    ASSERT_EQ(list->childCount(), 100000);
    QAccessibleInterface* last = list->child(99999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->role(), QAccessible::ListItem);
    EXPECT_EQ(last->text(QAccessible::Name), "Row 99999");
    EXPECT_EQ(last->parent(), list);
    EXPECT_EQ(list->indexOfChild(last), 99999);
    EXPECT_EQ(list->child(99999), last);  // made once
    EXPECT_TRUE(last->state().offscreen);
    EXPECT_EQ(list->child(100000), nullptr);

    s.click(3);
    QAccessibleInterface* third = list->child(3);
    EXPECT_TRUE(third->state().selected);
    EXPECT_TRUE(third->state().focused);
    EXPECT_FALSE(third->state().offscreen);
    EXPECT_EQ(list->focusChild(), third);
    const QPoint centre = third->rect().center();
    EXPECT_EQ(list->childAt(centre.x(), centre.y()), third);

    QTest::keyClick(s.list, Qt::Key_Down);
    EXPECT_FALSE(third->state().focused);
    EXPECT_TRUE(list->child(4)->state().focused);
    s.click(9, Qt::ControlModifier);
    QTest::keyClick(s.list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(last->state().selected);
}
