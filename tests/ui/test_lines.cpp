// The marks of refused entries, and the text box with its line numbers.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "kit_test_support.hpp"
#include "tarnkit/ui.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;

using kit_test::Window;

namespace {

// The message line of a refused entry: the one label of its window named so.
QLabel* refusal_line(const QLineEdit* entry) {
    return entry->window()->findChild<QLabel*>(QStringLiteral("refusal"));
}

// The colour of the entry's outline, at the middle of its left edge.
QColor outline_of(QLineEdit* entry) {
    return kit_test::render(entry).pixelColor(0, entry->height() / 2);
}

// `count` lines "line 1" to "line <count>".
QString numbered_lines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

TEST(Refusal, OutlinesTheEntryAndShowsTheMessageUnderItUntilCleared) {
    Window window;
    // Centred in the window, so that a narrower window moves the entries.
    QFrame* bar = ui::pack(ui::frame(window.root, theme::GROUND), {.pady = 20});
    QLineEdit* entry = ui::pack(ui::entry(bar, 20), {.side = ui::Side::left, .padx = 30});
    QLineEdit* other = ui::pack(ui::entry(bar, 10), {.side = ui::Side::left});
    entry->setAccessibleDescription(QStringLiteral("The network to describe."));
    kit_test::settle();
    EXPECT_TRUE(kit_test::near(outline_of(entry), theme::LINE, 4));

    ui::show_refusal(entry, QStringLiteral("Enter a network, for example 192.168.1.0/24"));
    kit_test::settle();
    EXPECT_EQ(ui::refusal(entry), "Enter a network, for example 192.168.1.0/24");
    // Screen readers read the refusal as the entry's description meanwhile.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(entry)->text(QAccessible::Description),
              ui::refusal(entry));
    EXPECT_TRUE(kit_test::near(outline_of(entry), theme::BAD, 4));
    // With the focus, too: the focus's CYAN gives way.
    entry->setFocus();
    kit_test::settle();
    EXPECT_TRUE(kit_test::near(outline_of(entry), theme::BAD, 4));
    QLabel* line = refusal_line(entry);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), ui::refusal(entry));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), theme::BAD);
    const auto under = [&] {
        return refusal_line(entry)->pos() - entry->mapTo(window.root, QPoint(0, entry->height()));
    };
    const QPoint gap = under();
    EXPECT_EQ(gap.x(), 0);
    EXPECT_GT(gap.y(), 0);
    EXPECT_LE(gap.y() + line->height(), ui::refusal_room());
    // The other entry is untouched.
    EXPECT_TRUE(ui::refusal(other).isEmpty());
    EXPECT_TRUE(kit_test::near(outline_of(other), theme::LINE, 4));

    // Marked again, the one line says the new message.
    ui::show_refusal(entry, QStringLiteral("How many hosts?"));
    EXPECT_EQ(window.root->findChildren<QLabel*>(QStringLiteral("refusal")).size(), 1);
    EXPECT_EQ(refusal_line(entry)->text(), "How many hosts?");
    EXPECT_EQ(entry->accessibleDescription(), "How many hosts?");

    // The line follows the entry when the window moves it.
    const int before = entry->mapTo(window.root, QPoint()).x();
    window.root->resize(600, 500);
    kit_test::settle();
    ASSERT_NE(entry->mapTo(window.root, QPoint()).x(), before);
    EXPECT_EQ(under(), gap);

    ui::clear_refusal(entry);
    kit_test::settle();
    EXPECT_TRUE(ui::refusal(entry).isEmpty());
    EXPECT_EQ(refusal_line(entry), nullptr);
    EXPECT_EQ(entry->accessibleDescription(), "The network to describe.");
    entry->clearFocus();
    kit_test::settle();
    EXPECT_TRUE(kit_test::near(outline_of(entry), theme::LINE, 4));
    ui::clear_refusal(entry);  // clearing twice is nothing
}

TEST(NumberedText, NumbersTheLinesInViewAndSelectsALineByItsNumber) {
    Window window({600, 400});
    auto [box, text] = ui::numbered_box(window.root, 10);
    ui::pack(box, {.fill = ui::Fill::both, .expand = true});
    text->setPlainText(numbered_lines(100'000));
    kit_test::settle();

    std::vector<int> shown = text->numbers_in_view();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 1);
    EXPECT_GE(shown.size(), 10U);
    // The gutter fits the largest number, and sits left of the text.
    EXPECT_GE(text->gutter()->width(),
              QFontMetrics(theme::qfont(theme::MONO)).horizontalAdvance(QStringLiteral("100000")));
    EXPECT_LE(text->gutter()->geometry().right(), text->viewport()->geometry().left());
    EXPECT_EQ(text->gutter()->font(), theme::qfont(theme::MONO));

    struct Case {
        int asked, selected;
    };
    for (const Case c : {Case{50'000, 50'000}, Case{100'000, 100'000}, Case{7, 7}, Case{0, 1},
                         Case{-3, 1}, Case{250'000, 100'000}}) {
        SCOPED_TRACE(c.asked);
        text->select_line(c.asked);
        kit_test::settle();
        EXPECT_EQ(text->textCursor().selectedText(), QStringLiteral("line %1").arg(c.selected));
        EXPECT_EQ(text->current_line(), c.selected);
        shown = text->numbers_in_view();
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.selected), shown.end());
        // The numbers in view run on, one a line.
        for (std::size_t i = 1; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], shown[i - 1] + 1);
    }
}

TEST(NumberedText, PaintsTheNumbersInInk3AndAClickOnOneSelectsItsLine) {
    Window window({600, 400});
    auto [box, text] = ui::numbered_box(window.root, 10);
    ui::pack(box, {.fill = ui::Fill::both, .expand = true});
    text->setPlainText(numbered_lines(30));
    kit_test::settle();
    const QImage gutter = kit_test::render(text->gutter());
    EXPECT_GT(kit_test::pixels_near(gutter, gutter.rect(), theme::INK_3, 30), 20);
    EXPECT_EQ(kit_test::pixels_near(gutter, gutter.rect(), theme::INK_2, 8), 0);

    // The third line's number: its line is selected, and nothing scrolls.
    const int pitch = QFontMetrics(text->font()).lineSpacing();
    const int scrolled = text->verticalScrollBar()->value();
    QTest::mouseClick(text->gutter(), Qt::LeftButton, {},
                      text->viewport()->geometry().topLeft() - text->gutter()->pos() +
                          QPoint(4, 2 * pitch + pitch / 2));
    EXPECT_EQ(text->textCursor().selectedText(), "line 3");
    EXPECT_EQ(text->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(text->hasFocus());
}
