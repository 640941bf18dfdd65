// The split list as a way through long answers: finding a row by a text or
// an address inside it, and describing a row's subnet from the list.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <vector>

#include "tarnkit/ui_rows.hpp"
#include "tests/calculator/calculator_fixture.hpp"

namespace theme = tarnkit::theme;

namespace {

class SplitRowsTest : public CalculatorTest {
  protected:
    // 10.0.0.0/16 into /24: 256 rows, 10.0.N.0/24 in row N.
    void SetUp() override {
        CalculatorTest::SetUp();
        calc.entry->setText(u("10.0.0.0/16"));
        calc.calculate();
        calc.new_prefix->setText(u("24"));
        press(u("Split"));
        ASSERT_NE(list(), nullptr);
        ASSERT_EQ(list()->row_count(), 256);
        QApplication::processEvents();
    }

    // Whether the whole of `row` shows in the results area.
    bool in_view(int row) const {
        const QWidget* view = calc.extra.canvas->viewport();
        const int top = list()->mapTo(view, QPoint(0, list()->row_top(row))).y();
        return top >= 0 && top + list()->pitch() - tarnkit::ui::RowList::GAP <= view->height();
    }
    // The middle of `row`, in the list.
    QPoint centre(int row) const { return {40, list()->row_top(row) + list()->pitch() / 2}; }
};

}  // namespace

// The find bar looks through the rows' texts and, for an address, their
// subnets; the status line is the window's own meanwhile.
TEST_F(SplitRowsTest, FindBarFindsAnAddressInsideARowsSubnet) {
    const QString said_before = status();
    QTest::mouseClick(list(), Qt::LeftButton, {}, centre(0));
    QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
    tarnkit::ui::FindBar* bar = list()->find_bar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* typed;
        int row;  // -1: none holds it
        const char* said;
    };
    const std::vector<Case> cases = {
        {"10.0.200.17", 200, "Row 201 of 256"},  // inside 10.0.200.0/24
        {"10.0.20", 20, "Row 21 of 256"},        // a text: 10.0.20.0/24 first
        {"10.0.77.254", 77, "Row 78 of 256"},    // the last usable address
        {"10.0.3.255", 3, "Row 4 of 256"},       // the broadcast address, in no text
        {"10.1.0.1", -1, "No row holds \u201c10.1.0.1\u201d"},
        {"2001:db8::1", -1, "No row holds \u201c2001:db8::1\u201d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = list()->current_row();
        bar->entry->setText(u(c.typed));
        EXPECT_EQ(bar->said->text(), u(c.said));
        EXPECT_EQ(list()->current_row(), c.row < 0 ? before : c.row);
        if (c.row >= 0) {
            EXPECT_TRUE(in_view(c.row));
        }
    }
    // From 10.0.20.0/24, F3 goes to the next row that holds 10.0.20: 10.0.200.0/24.
    bar->entry->setText(u("10.0.20"));
    QTest::keyClick(bar->entry, Qt::Key_F3);
    EXPECT_EQ(list()->current_row(), 200);
    EXPECT_TRUE(in_view(200));
    EXPECT_EQ(status(), said_before);
    QTest::keyClick(bar->entry, Qt::Key_Escape);
    EXPECT_EQ(list()->find_bar(), nullptr);
    EXPECT_TRUE(list()->hasFocus());

    // The bar takes room of its own under the rows, never over them; a new
    // split takes the bar away with the old list, and its room.
    const auto settle = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a closed bar
        QApplication::processEvents();
    };
    settle();
    const QWidget* view = calc.extra.canvas->viewport();
    const int full = view->height();
    QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(list()->find_bar(), nullptr);
    settle();
    const QWidget* open_bar = calc.extra.canvas->findChild<QWidget*>(u("find_bar"));
    ASSERT_NE(open_bar, nullptr);
    EXPECT_GE(open_bar->geometry().top(), view->geometry().bottom());
    press(u("Split"));
    settle();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->find_bar(), nullptr);
    EXPECT_EQ(calc.extra.canvas->findChild<QWidget*>(u("find_bar")), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->height() == full; }, 1000)) << view->height();
}

// Enter on a row, or a double-click, puts its subnet into the network entry
// and describes it; the split stays as it was, scrolled where it was.
TEST_F(SplitRowsTest, EnterOrADoubleClickOnARowDescribesItsSubnet) {
    const std::vector<std::pair<const char*, std::function<void(SubnetList*, int)>>> ways = {
        {"Enter",
         [](SubnetList* l, int row) {
             l->set_current_row(row);
             QTest::keyClick(l, Qt::Key_Return);
         }},
        {"double-click",
         [this](SubnetList* l, int row) {
             QTest::mouseDClick(l, Qt::LeftButton, {}, centre(row));
         }},
    };
    SubnetList* shown = list();
    calc.extra.bar->setValue(calc.extra.bar->maximum() / 2);
    QApplication::processEvents();
    int row = list()->row_at(list()->mapFrom(calc.extra.canvas->viewport(), QPoint()).y()) + 2;
    for (const auto& [how, act] : ways) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(in_view(row));
        const int scrolled = calc.extra.bar->value();
        const QString cidr = QStringLiteral("10.0.%1.0/24").arg(row);
        act(list(), row);
        QApplication::processEvents();
        EXPECT_EQ(calc.entry->text(), cidr);
        ASSERT_FALSE(calc.description().empty());
        EXPECT_EQ(calc.description().front().second, cidr);
        EXPECT_EQ(status(), cidr + u(" \u2014 254 usable addresses"));
        EXPECT_EQ(status_colour(), theme::GOOD);
        EXPECT_EQ(list(), shown);
        EXPECT_EQ(list()->row_count(), 256);
        EXPECT_NE(calc.extra.inner->findChild<QLabel*>(u("split_header")), nullptr);
        EXPECT_EQ(calc.extra.bar->value(), scrolled);
        EXPECT_EQ(list()->current_row(), row);
        ++row;
    }
}
