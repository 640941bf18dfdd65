// Widget factories: colours, fonts, sizes and states of what they make.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest/QTest>
#include <memory>
#include <vector>

#include "kit_test_support.hpp"
#include "tarnkit/ui.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;
using kit_test::near;
using kit_test::render;

using kit_test::Window;

namespace {

// A shown top-level window in GROUND to build widgets in.

QColor text_colour(const QWidget* widget) {
    // Takes any widget, and reads the colour that its palette gives for text.
    return widget->palette().color(QPalette::WindowText);
}

}  // namespace

TEST(Factories, LabelsTakeTheParentsBackground) {
    Window window({600, 400});
    // The frame's colour differs from the window's, so the two labels below show whether each
    // follows its own parent.
    QFrame* card = ui::frame(window.root, theme::CARD, theme::LINE);
    QLabel* on_card = ui::label(card, "into /");
    QLabel* on_ground = ui::label(window.root, "hint", theme::INK_3, theme::FONT_SUB);
    EXPECT_EQ(on_card->palette().color(QPalette::Window), theme::CARD);
    EXPECT_EQ(on_ground->palette().color(QPalette::Window), theme::GROUND);
    // The label paints this background itself; without the fill its palette colour would have no
    // effect.
    EXPECT_TRUE(on_card->autoFillBackground());
    EXPECT_EQ(text_colour(on_card), theme::INK_2);  // the default colour and font
    EXPECT_EQ(on_card->font().pointSize(), theme::FONT.size);
    EXPECT_EQ(text_colour(on_ground), theme::INK_3);
    EXPECT_EQ(on_ground->font().pointSize(), theme::FONT_SUB.size);
    EXPECT_EQ(on_card->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // Text is shown as it stands, so markup in a value is neither interpreted nor lost.
    EXPECT_EQ(ui::label(card, "<b>not bold</b>")->textFormat(), Qt::PlainText);
    // Without a parent there is no colour to take over, so GROUND is used, and no owner either, so
    // the test deletes the label itself.
    const std::unique_ptr<QLabel> alone(ui::label(nullptr, "a window of its own"));
    EXPECT_EQ(alone->palette().color(QPalette::Window), theme::GROUND);

    QLabel* title = ui::heading(card, "Split it up");
    EXPECT_EQ(text_colour(title), theme::INK);
    EXPECT_EQ(title->font().pointSize(), theme::FONT_T.size);
    EXPECT_TRUE(title->font().bold());
    // The size can be chosen for a heading; left out, it is that of FONT_T as above.
    EXPECT_EQ(ui::heading(card, "Big", theme::FONT_XL)->font().pointSize(), theme::FONT_XL.size);
}

TEST(Factories, EntryIsMonoOnCard2WithALineBorderUntilItHasTheFocus) {
    Window window({600, 400});
    QLineEdit* entry = ui::entry(window.root, 20);
    QLineEdit* other = ui::entry(window.root, 20);
    ui::pack(entry, {.pady = 10});
    ui::pack(other, {.pady = 10});
    kit_test::settle();
    EXPECT_EQ(entry->font().pointSize(), theme::MONO.size);
    EXPECT_EQ(entry->echoMode(), QLineEdit::Normal);
    entry->setText("10.0.0.0/24");
    EXPECT_EQ(entry->displayText(), "10.0.0.0/24");
    // Halfway down, column 0 is plain border, away from the corners.
    const int middle = entry->height() / 2;
    QImage image = render(entry);
    EXPECT_TRUE(near(image.pixelColor(0, middle), theme::LINE, 2));
    // Five pixels in from the right lies inside the border and beyond the short text, so it shows
    // only the fill.
    EXPECT_TRUE(near(image.pixelColor(entry->width() - 5, middle), theme::CARD_2, 2));

    // An entry in an inactive window would not get the focus, and its border would stay as it was.
    window.root->activateWindow();
    entry->setFocus();
    ASSERT_TRUE(kit_test::wait_until([&] { return entry->hasFocus(); }));
    // The earlier image is a snapshot, so the entry has to be rendered again to show the new
    // border.
    image = render(entry);
    EXPECT_TRUE(near(image.pixelColor(0, middle), theme::CYAN, 2));
}

TEST(Factories, FieldShowsTheMaskForEveryCharacterButKeepsTheText) {
    Window window({600, 400});
    const QChar bullet(0x2022);
    QLineEdit* secret = ui::field(window.root, "Password", "hunter2", 24, bullet);
    kit_test::settle();
    EXPECT_EQ(secret->text(), "hunter2");
    // One bullet for each character: "hunter2" has seven, and the three typed below make ten.
    EXPECT_EQ(secret->displayText(), QString(7, bullet));
    secret->setFocus();
    // Moves the cursor to the end without selecting, so the typed keys are added after the text
    // and replace nothing.
    secret->end(false);
    QTest::keyClicks(secret, "abc");
    EXPECT_EQ(secret->text(), "hunter2abc");
    EXPECT_EQ(secret->displayText(), QString(10, bullet));

    // The caption sits above the entry, 8 above and 2 below it.
    QLabel* caption = nullptr;
    // field returns just the entry, so its caption has to be found among the window's labels.
    for (QLabel* label : window.root->findChildren<QLabel*>()) {
        if (label->text() == "Password") caption = label;
    }
    ASSERT_TRUE(caption);
    EXPECT_EQ(text_colour(caption), theme::INK_2);
    EXPECT_EQ(caption->font().pointSize(), theme::FONT_SUB.size);
    EXPECT_EQ(caption->y(), 8);
    EXPECT_EQ(secret->y(), caption->geometry().bottom() + 1 + 2);
    EXPECT_EQ(secret->width(), 600);  // fills the width
    // The entry is 8 higher than it would be by itself.
    EXPECT_EQ(secret->height(), secret->sizeHint().height() + 8);

    // Without a mask argument the text is shown as it is.
    QLineEdit* plain = ui::field(window.root, "Host", "gateway", 24);
    EXPECT_EQ(plain->displayText(), "gateway");
}

TEST(Factories, ButtonColoursInEveryState) {
    // One combination of the two flags, with the fill, the text colour and the fill while pressed
    // that it should give.
    struct Case {
        bool primary, danger;
        QColor normal, ink, active;
    };
    const QColor danger_red(0x7A, 0x20, 0x20);
    // The four rows cover both flags. `danger` decides the fill and wins over `primary`; `primary`
    // still decides the pressed colour. With both set, the button is red and turns CYAN when
    // pressed.
    const Case cases[] = {
        {false, false, theme::CARD, theme::INK, theme::LINE},
        {true, false, theme::BLUE, theme::WHITE, theme::CYAN},
        {false, true, danger_red, theme::WHITE, theme::LINE},
        {true, true, danger_red, theme::WHITE, theme::CYAN},
    };
    Window window({600, 400});
    for (const Case& c : cases) {
        // Lives for one pass only, while the button that refers to it stays in the window, so a
        // button must not be clicked after its own pass.
        int clicks = 0;
        QPushButton* button = ui::button(
            window.root, "Work it out", [&] { ++clicks; }, c.primary, c.danger);
        ui::pack(button, {.side = ui::Side::left});
        kit_test::settle();
        SCOPED_TRACE(c.normal.name().toStdString());
        // Point 2, 2 lies just inside the room for the focus border and clear of the text, so it
        // shows the fill.
        EXPECT_TRUE(near(render(button).pixelColor(2, 2), c.normal, 2));
        // Smoothed letters have few pixels of the exact colour, hence the wide tolerance and a low
        // count instead of one chosen pixel.
        EXPECT_GT(kit_test::pixels_near(render(button), button->rect(), c.ink, 30), 10);
        // Press and release are sent apart so that the pressed look can be rendered in between.
        // The click is counted at the release.
        QTest::mousePress(button, Qt::LeftButton);
        const QImage pressed = render(button);
        EXPECT_TRUE(near(pressed.pixelColor(2, 2), c.active, 2));
        // Pressed, the text is white in every case, also on the plain button whose text is
        // otherwise INK.
        EXPECT_GT(kit_test::pixels_near(pressed, button->rect(), theme::WHITE, 30), 10);
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
        button->setEnabled(false);
        const QImage disabled = render(button);
        EXPECT_GT(kit_test::pixels_near(disabled, button->rect(), theme::INK_3, 16), 10);
        // The tolerance is narrower here, so that the grey of disabled text is not taken for the
        // normal text colour.
        EXPECT_EQ(kit_test::pixels_near(disabled, button->rect(), c.ink, 16), 0);

        // A disabled button cannot take the focus, so it is enabled again for the border checks.
        button->setEnabled(true);

        // With the keyboard focus, a two-pixel INK border round the same fill;
        // the button keeps its size.
        const QSize size = button->size();
        button->setFocus(Qt::TabFocusReason);
        const QImage focused = render(button);
        // The corner and the second pixels in from the left and right show a border two wide. The
        // fill at 2, 2 starts right after it.
        EXPECT_TRUE(near(focused.pixelColor(0, 0), theme::INK, 2));
        EXPECT_TRUE(near(focused.pixelColor(1, focused.height() / 2), theme::INK, 2));
        EXPECT_TRUE(near(focused.pixelColor(focused.width() - 2, 1), theme::INK, 2));
        EXPECT_TRUE(near(focused.pixelColor(2, 2), c.normal, 2));
        // The border must come out of room the button already has, or its neighbours would move
        // with each change of focus.
        EXPECT_EQ(button->size(), size);
        button->clearFocus();
        EXPECT_TRUE(near(render(button).pixelColor(0, 0), c.normal, 2));

        EXPECT_TRUE(button->font().bold());
        EXPECT_EQ(button->font().pointSize(), theme::FONT_B.size);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        // In a dialog, Qt lets Enter press an auto-default button, which would start work that was
        // not asked for.
        EXPECT_FALSE(button->autoDefault());
        const QFontMetrics metrics(button->font());
        // The hint is measured against the button's own font, so it holds for whichever font is
        // installed: 32 wider than the text and 14 higher.
        EXPECT_NEAR(button->sizeHint().width(), metrics.horizontalAdvance("Work it out") + 32, 2);
        EXPECT_NEAR(button->sizeHint().height(), metrics.height() + 14, 2);
    }
}

TEST(Factories, CheckboxTogglesOnAClickAndShowsItsState) {
    Window window({600, 400});
    QFrame* card = ui::pack(ui::frame(window.root, theme::CARD), {.fill = ui::Fill::both});
    // Keeps each call's value in order, so a missing or doubled call would show as well as a wrong
    // one.
    std::vector<bool> seen;
    QCheckBox* box = ui::checkbox(card, "IPv6 on nibble boundaries", false,
                                  [&](bool on) { seen.push_back(on); });
    ui::pack(box, {.anchor = ui::Anchor::w});
    kit_test::settle();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->font().pointSize(), theme::FONT.size);
    // The box is reached by Tab, and a click on it leaves the focus where it was.
    EXPECT_EQ(box->focusPolicy(), Qt::TabFocus);
    // The box's own colours: CARD_2 unchecked, CYAN checked, text in INK_2, on CARD.
    const QImage off = render(box);
    // Near the right edge there is no text, so this is the background taken from the card.
    EXPECT_TRUE(near(off.pixelColor(box->width() - 2, 2), theme::CARD, 2));
    EXPECT_GT(kit_test::pixels_near(off, box->rect(), theme::CARD_2, 2), 20);
    EXPECT_GT(kit_test::pixels_near(off, box->rect(), theme::INK_2, 30), 10);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_GT(kit_test::pixels_near(render(box), box->rect(), theme::CYAN, 2), 20);
    // Changing the state from code calls the function as a click does, which gives the second
    // entry, false, in `seen`.
    box->setChecked(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // Starts checked, and shows that the function may be left out.
    EXPECT_TRUE(ui::checkbox(card, "on", true)->isChecked());
}

TEST(Factories, CardKeepsTheSizeItIsGiven) {
    Window window({600, 400});
    // One content is larger than the 200 by 120 card and one is smaller, so neither growing nor
    // shrinking to fit could pass.
    for (QSize content : {QSize(900, 900), QSize(4, 4)}) {
        QFrame* card = ui::card(window.root);
        EXPECT_EQ(card->palette().color(QPalette::Window), theme::CARD);
        auto* child = new QWidget(card);
        child->setMinimumSize(content);
        ui::pack(child);
        // Even with a child at least 900 wide the card asks for no more than 2, so its size has to
        // be set from outside.
        EXPECT_LE(card->sizeHint().width(), 2);  // asks for no room of its own
        card->setFixedSize(200, 120);
        ui::pack(card, {.side = ui::Side::left, .anchor = ui::Anchor::n});
        kit_test::settle();
        EXPECT_EQ(card->size(), QSize(200, 120));
        // Column 0 at half the height of 120 is the left border, which must not be covered by the
        // content.
        EXPECT_TRUE(near(render(card).pixelColor(0, 60), theme::LINE, 2));
    }
}

// A text box shows the keyboard focus as the buttons do: its one-pixel LINE
// border becomes two pixels of INK, and goes back when the focus leaves.
TEST(Factories, TextBoxDrawsTheKeyboardFocus) {
    Window window({600, 400});
    // Made before the box, so that Tab leads from this entry into the text.
    auto* before = ui::pack(ui::entry(window.root, 10));
    auto [box, text] = ui::numbered_box(window.root, 4);
    ui::pack(box, {.fill = ui::Fill::x, .pady = 6});
    kit_test::settle();
    // The name `box` comes from a structured binding, which C++17 does not let a lambda capture
    // directly, hence the capture with its own name. It returns the two outermost pixels at half
    // height.
    const auto edge_ink = [&box = box] {
        const QImage image = render(box);
        const int y = image.height() / 2;
        return std::pair{image.pixelColor(0, y), image.pixelColor(1, y)};
    };
    // Puts the focus elsewhere first, so that the unfocused border is what gets measured.
    before->setFocus(Qt::OtherFocusReason);
    kit_test::settle();
    EXPECT_TRUE(near(edge_ink().first, theme::LINE, 2));
    // The second pixel tells the two borders apart: it is fill while the border is one wide and
    // INK once it is two wide.
    EXPECT_TRUE(near(edge_ink().second, theme::CARD_2, 2));
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(text->hasFocus());
    kit_test::settle();
    EXPECT_TRUE(near(edge_ink().first, theme::INK, 2));
    EXPECT_TRUE(near(edge_ink().second, theme::INK, 2));
    before->setFocus(Qt::OtherFocusReason);
    kit_test::settle();
    EXPECT_TRUE(near(edge_ink().first, theme::LINE, 2));
}

TEST(Factories, MonoBoxHoldsAScrolledTextBoxInCard2) {
    Window window({600, 400});
    auto [box, text] = ui::mono_box(window.root, 6);
    ui::pack(box, {.fill = ui::Fill::x});
    kit_test::settle();
    EXPECT_EQ(box->palette().color(QPalette::Window), theme::CARD_2);
    EXPECT_EQ(text->palette().color(QPalette::Base), theme::CARD_2);
    EXPECT_EQ(text->palette().color(QPalette::Text), theme::INK_2);
    EXPECT_EQ(text->font().pointSize(), theme::MONO.size);
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    const int line = QFontMetrics(text->font()).lineSpacing();
    // Six lines, with 10 pixels left and right of the text and 8 above and below.
    EXPECT_EQ(text->height(), 6 * line + 16);
    EXPECT_EQ(text->viewport()->geometry().topLeft(), QPoint(10, 8));
    // Qt's own document margin is switched off, as it would be added to the 10 and 8 and push the
    // text further in.
    EXPECT_EQ(text->document()->documentMargin(), 0);

    // The scrollbar runs the full height at the right and follows the text.
    QScrollBar* bar = text->verticalScrollBar();
    // Visible although there is no text to scroll yet, so the text's width does not change once it
    // grows.
    ASSERT_TRUE(bar->isVisible());
    const QRect at = kit_test::rect_in(bar, box);
    // QRect::right() is the last column inside, so width - 3 leaves two columns free. The 4 taken
    // off the height are two rows each at the top and bottom.
    EXPECT_EQ(at.right(), box->width() - 3);  // inside the room for the focus border
    EXPECT_EQ(at.height(), box->height() - 4);
    QStringList lines;
    // 200 lines in a box of six are sure to need scrolling.
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    text->setPlainText(lines.join('\n'));
    kit_test::settle();
    EXPECT_GT(bar->maximum(), 0);
    text->moveCursor(QTextCursor::End);
    // Moving the cursor to the end must bring the view along, so the bar stands in its lower half.
    EXPECT_GT(bar->value(), bar->maximum() / 2);

    // The third argument sets the wrapping: "char" may break anywhere, "word" prefers word
    // boundaries but still breaks a word too long for the line.
    EXPECT_EQ(ui::mono_box(window.root, 4, "char").second->wordWrapMode(),
              QTextOption::WrapAnywhere);
    auto words = ui::mono_box(window.root, 4, "word").second;
    EXPECT_EQ(words->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(words->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Counted before the call that throws. A count that had grown would mean the wrap mode was
    // checked only after widgets had been made in the window.
    const int children = window.root->findChildren<QWidget*>().size();
    EXPECT_THROW(ui::mono_box(window.root, 4, "lines"), std::invalid_argument);
    EXPECT_EQ(window.root->findChildren<QWidget*>().size(), children);  // nothing half-made
}

TEST(Factories, SelectableLabelsAreReachedByClickInTheEntrysSelectionColours) {
    Window window({600, 400});
    QLabel* value = ui::label(window.root, "255.255.255.0", theme::INK, theme::MONO);
    ui::pack(value);
    ui::make_selectable(value);
    EXPECT_EQ(value->textInteractionFlags(),
              Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab passes such labels by, so making values selectable adds no stops between the controls.
    EXPECT_EQ(value->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(value->palette().color(QPalette::Highlight), theme::BLUE);
    EXPECT_EQ(value->palette().color(QPalette::HighlightedText), theme::WHITE);
    value->setSelection(0, 3);
    EXPECT_EQ(value->selectedText(), "255");
}

// The point of a selectable label over its character `at`.
QPoint over(const QLabel* label, int at) {
    const QFontMetrics metrics(label->font());
    const int x = metrics.horizontalAdvance(label->text().left(at)) +
                  metrics.horizontalAdvance(label->text().at(at)) / 2;
    return {label->contentsRect().left() + x, label->height() / 2};
}

TEST(Factories, ADoubleClickSelectsTheWholeValueAndATripleClickTheLine) {
    struct Case {
        const char* text;
        const char* clicked;  // the text is clicked on the first character of this
        const char* selected;
    };
    const Case cases[] = {
        {"255.255.0.0", "255", "255.255.0.0"},
        {"255.255.0.0", "0.0", "255.255.0.0"},
        {"16,777,214", "777", "16,777,214"},
        {"2001:db8::/48", "db8", "2001:db8::/48"},
        {"10.0.0.1 \u2013 10.0.0.62", "62", "10.0.0.62"},
        {"IANA: 0.0.0.0/8, RFC 791", "0.0.0.0", "0.0.0.0/8"},
        {"Holds 510 usable addresses \u2014 enough for 500, with 10 spare.", "500", "500"},
        {"every address in it is usable (RFC 3021).", "RFC", "RFC"},
        {"every address in it is usable (RFC 3021).", "3021", "3021"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case has a window of its own, so no selection or click count carries over from the
        // one before.
        Window window({900, 200});
        QLabel* value = ui::label(window.root, QString::fromUtf8(c.text), theme::INK, theme::MONO);
        ui::pack(value);
        ui::make_selectable(value);
        ui::make_selectable(value);  // once or twice, the same
        window.root->show();
        const int at = static_cast<int>(value->text().indexOf(QString::fromUtf8(c.clicked)));
        // A `clicked` text that is not in the label would give -1 and a meaningless point, so the
        // case stops here.
        ASSERT_GE(at, 0);
        QTest::mouseDClick(value, Qt::LeftButton, {}, over(value, at + 1));
        EXPECT_EQ(value->selectedText(), QString::fromUtf8(c.selected));
        // A press at the same point right after the double click makes it a triple click, so
        // nothing that takes time may come between them.
        QTest::mousePress(value, Qt::LeftButton, {}, over(value, at + 1));
        QTest::mouseRelease(value, Qt::LeftButton, {}, over(value, at + 1));
        EXPECT_EQ(value->selectedText(), value->text());
    }
}

TEST(Factories, MenuIsInTheKitsColours) {
    Window window({600, 400});
    QMenu* menu = ui::menu(window.root);
    menu->addAction("Copy row");
    // Disabled so that the menu shows both text colours, INK and INK_3, in one image.
    menu->addAction("Copy all rows")->setEnabled(false);
    // popup returns at once, where exec would keep the test waiting until the menu was closed.
    menu->popup(window.root->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(kit_test::wait_until([&] { return menu->isVisible(); }));
    const QImage image = menu->grab().toImage();
    // The corner is the border, and three pixels in is the fill beside the entries.
    EXPECT_TRUE(near(image.pixelColor(0, 0), theme::LINE, 2));
    EXPECT_TRUE(near(image.pixelColor(3, 3), theme::CARD, 2));
    EXPECT_GT(kit_test::pixels_near(image, menu->rect(), theme::INK, 30), 10);
    EXPECT_GT(kit_test::pixels_near(image, menu->rect(), theme::INK_3, 16), 10);
    menu->close();
    // The window owns the menu, and deleting it here takes it off the window's children, so it is
    // not deleted twice.
    delete menu;
}
