// The row list: selection by mouse and keyboard inside a scrolling area,
// copying, finding rows, Enter and double-clicks on rows, the current row
// through resizes, the tooltip of a cut row, and the list that screen
// readers see.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <memory>
#include <string>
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
    QString copy_header() const override { return header; }
    QString accessible_name(int row) const override { return QStringLiteral("Row %1").arg(row); }

    QString header;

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

QColor ink_of(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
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

// Several rows go on the clipboard under the list's header line, one row
// alone without it; a list without a header copies its rows alone.
TEST(RowList, CopiesRowsAsLinesInOrder) {
    ScrolledList s(12);
    s.list->header = QStringLiteral("Name\tNumber");
    std::vector<int> copied;
    QObject::connect(s.list, &ui::RowList::copied, [&](int rows) { copied.push_back(rows); });
    s.click(7);
    s.click(3, Qt::ControlModifier);
    QTest::keyClick(s.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "Name\tNumber\nrow\t3\nrow\t7");
    s.list->clear_selection();
    QTest::keyClick(s.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "row\t3");  // nothing selected: the current row
    s.click(5);
    QTest::keyClick(s.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "row\t5");  // one row selected
    s.list->copy_all();
    EXPECT_EQ(clipboard().split('\n').size(), 1 + 12);
    EXPECT_TRUE(clipboard().startsWith("Name\tNumber\nrow\t0\n"));
    EXPECT_TRUE(clipboard().endsWith("row\t11"));
    EXPECT_EQ(copied, (std::vector<int>{2, 1, 1, 12}));
    // The texts of the rows themselves have no header.
    EXPECT_TRUE(s.list->all_text().startsWith("row\t0\n"));
    s.list->header.clear();
    s.list->copy_all();
    EXPECT_TRUE(clipboard().startsWith("row\t0\n"));
    EXPECT_EQ(clipboard().split('\n').size(), 12);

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

// Tab into the list makes its current row the item a screen reader is told
// has the focus: the first row when none is current yet, else the row the
// keyboard left, which a row moved to loses to its successor.
TEST(RowList, TabIntoTheListFocusesItsCurrentRow) {
    kit_test::Window window({600, 400});
    auto* before = ui::pack(new QLineEdit(window.root), {.fill = ui::Fill::x});
    auto* list = ui::pack(new Numbers(window.root, 10), {.fill = ui::Fill::x});
    kit_test::settle();
    QAccessibleInterface* items = QAccessible::queryAccessibleInterface(list);
    before->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(items->focusChild(), nullptr);

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->current_row(), 0);
    ASSERT_NE(items->focusChild(), nullptr);
    EXPECT_EQ(items->focusChild(), items->child(0));
    EXPECT_TRUE(items->child(0)->state().focused);

    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_FALSE(items->child(1)->state().selected);  // deselected on the way
    QTest::keyClick(list, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(before->hasFocus());
    EXPECT_EQ(items->focusChild(), nullptr);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(items->focusChild(), items->child(2));
    EXPECT_TRUE(items->child(2)->state().selected);
}

// ---- Finding rows ---------------------------------------------------------------

// What the find bar looks for: a text in any case, an address inside a
// network, and a count as rows show it.
TEST(FindText, FindsTextsAddressesInNetworksAndCounts) {
    namespace ip = tarnkit::ip;
    struct Case {
        const char* find;
        const char* text;     // looked in as UTF-8 and as a QString
        const char* network;  // nullptr: none
        unsigned count;       // 0: none
        bool in_text, in_network, in_count;
    };
    const std::vector<Case> cases = {
        {"ROW 1", "a row 12", nullptr, 0, true, false, false},
        {"  row 1 ", "a row 12", nullptr, 0, true, false, false},  // trimmed
        {"b\u00fcro", "B\u00dcRO 2", nullptr, 0, true, false, false},
        {"10.0.2", "10.0.20.0/24", "10.0.20.0/24", 0, true, false, false},
        {"10.0.2", "10.1.0.0/24", nullptr, 0, false, false, false},
        {"10.0.200.17", "10.0.200.0/24", "10.0.200.0/24", 0, false, true, false},
        {"10.0.200.17", "", "10.0.201.0/24", 0, false, false, false},
        {"10.0.200.17", "", "2001:db8::/32", 0, false, false, false},
        {"2001:DB8::1", "2001:db8::/64", "2001:db8::/64", 0, false, true, false},
        {"2001:DB8::", "2001:db8::/64", nullptr, 0, true, false, false},
        {"1,022", "", nullptr, 1022, false, false, true},
        {"1022", "", nullptr, 1022, false, false, true},  // the commas left out
        {"22", "", nullptr, 1022, false, false, true},
        {"2,2", "", nullptr, 1022, false, false, false},
        {"1022 usable", "", nullptr, 1022, false, false, false},
        {"", "anything", "0.0.0.0/0", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " / " + c.text);
        const ui::FindText find(QString::fromUtf8(c.find));
        EXPECT_EQ(find.in_text(std::string_view(c.text)), c.in_text);
        EXPECT_EQ(find.in_text(QString::fromUtf8(c.text)), c.in_text);
        if (c.network != nullptr) {
            EXPECT_EQ(find.in_network(ip::parse_network(c.network)), c.in_network);
        }
        if (c.count != 0) {
            EXPECT_EQ(find.in_count(c.count), c.in_count);
            EXPECT_EQ(find.in_count(c.count), c.in_count);  // the kept answer
            EXPECT_FALSE(find.in_count(c.count + 3)) << "another count";
        }
    }
}

// Ctrl+F opens the bar under the list's view; typing goes to the first row
// that holds the text, Enter and F3 to the next, with Shift to the previous,
// round the ends, each said in the bar; Escape closes it.
TEST(RowList, FindBarGoesFromRowToRowThatHoldsTheText) {
    ScrolledList s(5000);
    QWidget* view = s.scroller.canvas->viewport();
    const int full = view->height();
    s.list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s.list, Qt::Key_F, Qt::ControlModifier);
    ui::FindBar* bar = s.list->find_bar();
    ASSERT_NE(bar, nullptr);
    kit_test::settle();
    EXPECT_TRUE(bar->entry->hasFocus());
    EXPECT_TRUE(bar->frame->isVisible());
    // Across the foot of the area: the view is that much shorter.
    EXPECT_EQ(view->height(), full - bar->frame->height());
    EXPECT_EQ(bar->frame->geometry().top(), view->geometry().bottom() + 1);
    EXPECT_EQ(bar->frame->width(), view->width());

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        const char* said;
        QColor ink;
    };
    const auto check = [&](int row, const char* said, const QColor& ink) {
        EXPECT_EQ(s.list->current_row(), row);
        EXPECT_EQ(s.list->selected_count(), 1);
        EXPECT_TRUE(s.list->is_selected(row));
        EXPECT_TRUE(s.in_view(row));
        EXPECT_EQ(bar->said->text(), said);
        EXPECT_EQ(ink_of(bar->said), ink);
    };
    QTest::keyClicks(bar->entry, "ROW 4999");
    check(4999, "Row 5,000 of 5,000", theme::INK_2);
    // Rows 499 and 4990 to 4999 hold "row 499"; the first is found first.
    QTest::keyClick(bar->entry, Qt::Key_Backspace);
    check(499, "Row 500 of 5,000", theme::INK_2);
    const std::vector<Step> steps = {
        {Qt::Key_Return, {}, 4990, "Row 4,991 of 5,000", theme::INK_2},
        {Qt::Key_F3, {}, 4991, "Row 4,992 of 5,000", theme::INK_2},
        {Qt::Key_Return, Qt::ShiftModifier, 4990, "Row 4,991 of 5,000", theme::INK_2},
        {Qt::Key_F3, Qt::ShiftModifier, 499, "Row 500 of 5,000", theme::INK_2},
        {Qt::Key_F3, Qt::ShiftModifier, 4999, "Row 5,000 of 5,000, from the bottom again",
         theme::WARN},
        {Qt::Key_Enter, Qt::KeypadModifier, 499, "Row 500 of 5,000, from the top again",
         theme::WARN},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.said);
        QTest::keyClick(bar->entry, step.key, step.modifiers);
        check(step.row, step.said, step.ink);
    }
    // The buttons do the same.
    QTest::mouseClick(bar->next, Qt::LeftButton);
    check(4990, "Row 4,991 of 5,000", theme::INK_2);
    QTest::mouseClick(bar->previous, Qt::LeftButton);
    check(499, "Row 500 of 5,000", theme::INK_2);

    // One row alone holds "row 1234 ": going on comes back to it.
    bar->entry->setText("row 1234 ");
    QTest::keyClick(bar->entry, Qt::Key_F3);
    check(1234, "Row 1,235 of 5,000, the only row that holds it", theme::INK_2);

    // No row holds it: said in BAD, the current row stays.
    bar->entry->setText("row 12345");
    EXPECT_EQ(bar->said->text(), "No row holds \u201crow 12345\u201d");
    EXPECT_EQ(ink_of(bar->said), theme::BAD);
    QTest::keyClick(bar->entry, Qt::Key_F3);
    EXPECT_EQ(bar->said->text(), "No row holds \u201crow 12345\u201d");
    EXPECT_EQ(s.list->current_row(), 1234);
    // A long text is cut in what the bar says.
    bar->entry->setText(QString(5000, u'x'));
    EXPECT_EQ(bar->said->text(), "No row holds \u201c" + QString(39, u'x') + "\u2026\u201d");

    // Escape closes the bar and gives the keyboard back to the list, its
    // current row in view; the view takes its height back.
    QTest::keyClick(bar->entry, Qt::Key_Escape);
    EXPECT_EQ(s.list->find_bar(), nullptr);
    EXPECT_TRUE(s.list->hasFocus());
    kit_test::settle();
    EXPECT_EQ(view->height(), full);
    EXPECT_TRUE(s.in_view(1234));
    // Open again from the list, F3 in the list goes on; Escape in the list closes it.
    QTest::keyClick(s.list, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(s.list->find_bar(), nullptr);
    s.list->find_bar()->entry->setText("row 4");
    EXPECT_EQ(s.list->current_row(), 4);
    s.list->setFocus();
    QTest::keyClick(s.list, Qt::Key_F3);
    EXPECT_EQ(s.list->current_row(), 40);
    QTest::keyClick(s.list, Qt::Key_Escape);
    EXPECT_EQ(s.list->find_bar(), nullptr);
    kit_test::settle();
    EXPECT_EQ(view->height(), full);
}

// Enter on the current row and a double-click on a row tell of that row.
TEST(RowList, EnterAndDoubleClickActivateARow) {
    ScrolledList s(20);
    QSignalSpy activated(s.list, &ui::RowList::activated);
    s.list->setFocus(Qt::TabFocusReason);  // row 0 current
    QTest::keyClick(s.list, Qt::Key_Down);
    QTest::keyClick(s.list, Qt::Key_Down);
    QTest::keyClick(s.list, Qt::Key_Return);
    QTest::keyClick(s.list, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(s.list, Qt::Key_Return, Qt::ControlModifier);  // not a plain Enter
    QTest::mouseDClick(s.list, Qt::LeftButton, {},
                       QPoint(20, s.list->row_top(7) + s.list->pitch() / 2));
    QTest::mouseDClick(s.list, Qt::RightButton, {},
                       QPoint(20, s.list->row_top(9) + s.list->pitch() / 2));
    QTest::mouseDClick(s.list, Qt::LeftButton, {}, QPoint(20, s.list->row_top(20) + 2));
    std::vector<int> rows;
    for (const QList<QVariant>& args : activated)
        rows.push_back(args.at(0).toInt());
    EXPECT_EQ(rows, (std::vector<int>{2, 2, 7}));
}

// A current row in view stays in view when the window is resized; one that
// was scrolled away stays away.
TEST(RowList, CurrentRowStaysInViewAfterAResize) {
    ScrolledList s(300);
    s.window.root->resize(600, 600);
    kit_test::settle();
    const int last_whole = s.scroller.canvas->viewport()->height() / s.list->pitch() - 1;
    s.click(last_whole);
    ASSERT_TRUE(s.in_view(last_whole));
    for (const int height : {300, 140, 500}) {
        SCOPED_TRACE(height);
        s.window.root->resize(600, height);
        kit_test::settle();
        EXPECT_TRUE(s.in_view(last_whole));
    }
    s.scroller.bar->setValue(s.scroller.bar->maximum());
    kit_test::settle();
    ASSERT_FALSE(s.in_view(last_whole));
    s.window.root->resize(600, 250);
    kit_test::settle();
    EXPECT_FALSE(s.in_view(last_whole));
}
