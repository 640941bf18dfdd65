// Keys and help: Enter as an action, the buttons' keys, the keys of every
// window (closing, the help, Escape) and the help panel.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "kit_test_support.hpp"
#include "tarnkit/ui.hpp"
#include "tests/widget_test_support.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;
using kit_test::Window;

namespace {

struct Key {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// The panel's text as the user reads it, a line for each paragraph or cell
// of a table; empty while there is none.
QString panel_text(const QDialog* panel) {
    const auto* text = panel ? panel->findChild<QTextEdit*>() : nullptr;
    return text ? text->toPlainText().split(u'\n', Qt::SkipEmptyParts).join(u'\n') : QString();
}

// Escape in the panel's text, where it has the keyboard.
void escape(QDialog* panel) {
    QTest::keyClick(panel->findChild<QTextEdit*>(), Qt::Key_Escape);
}

QDialog* shown_panel(const ui::App& app) {
    auto* panel = app.root->findChild<QDialog*>();
    return panel && panel->isVisible() ? panel : nullptr;
}

}  // namespace

TEST(Keys, EnterAndSpacePressAFocusedButtonOnce) {
    const Key keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    Window window;
    int pressed = 0;
    QPushButton* button = ui::button(window.root, "Go", [&] { ++pressed; });
    ui::pack(button);
    kit_test::settle();
    for (const Key& key : keys) {
        SCOPED_TRACE(key.what);
        pressed = 0;
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, key.key, key.modifiers);
        EXPECT_EQ(pressed, 1);
        // Disabled, it takes no key.
        button->setEnabled(false);
        QTest::keyClick(button, key.key, key.modifiers);
        button->setEnabled(true);
        EXPECT_EQ(pressed, 1);
    }
    // Enter held down presses it once, and Enter with Ctrl not at all.
    pressed = 0;
    button->setFocus(Qt::TabFocusReason);
    QTest::keyPress(button, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(button, &repeat);
    }
    QTest::keyRelease(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pressed, 1);
}

// on_enter takes Enter with exactly its modifiers, before the widget: a text
// box given Ctrl+Enter keeps its text, and plain Enter still breaks the line.
TEST(Keys, OnEnterTakesItsModifiersBeforeTheWidget) {
    Window window;
    auto [box, text] = ui::mono_box(window.root, 4);
    ui::pack(box);
    int ran = 0;
    ui::on_enter(
        text, [&] { ++ran; }, Qt::ControlModifier);
    text->setFocus();
    QTest::keyClicks(text, "a");
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(text->toPlainText(), "a");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(text->toPlainText(), "a\n");
    EXPECT_EQ(ui::enter_text(), "Enter");
    EXPECT_EQ(ui::enter_text(Qt::ControlModifier), "Ctrl+Enter");
}

// Ctrl+W and Ctrl+Q close the window as its title bar's button does: a
// window that refuses the close stays open.
TEST(Keys, CtrlWAndCtrlQCloseTheWindowThroughItsCloseEvent) {
    struct Refuses : QObject {
        bool refuse = true;
        int asked = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::Close) return false;
            ++asked;
            if (refuse) event->ignore();
            return refuse;
        }
    };
    for (const Qt::Key key : {Qt::Key_W, Qt::Key_Q}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ui::App app("T", "t");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.root));
        Refuses guard;
        app.root->installEventFilter(&guard);
        auto* entry = ui::pack(ui::entry(app.body));
        entry->setFocus();  // the keys work from a text entry too
        QTest::keyClick(entry, key, Qt::ControlModifier);
        EXPECT_EQ(guard.asked, 1);
        EXPECT_TRUE(app.root->isVisible());
        guard.refuse = false;
        QTest::keyClick(entry, key, Qt::ControlModifier);
        EXPECT_EQ(guard.asked, 2);
        EXPECT_FALSE(app.root->isVisible());
    }
}

TEST(Keys, EscapeClosesAnOpenMenuAndOtherwiseDoesNothing) {
    ui::App app("T", "t");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.root));
    auto* entry = ui::pack(ui::entry(app.body));
    entry->setText("10.0.0.0/8");
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Escape);
    EXPECT_TRUE(app.root->isVisible());
    EXPECT_EQ(entry->text(), "10.0.0.0/8");
    EXPECT_EQ(shown_panel(app), nullptr);

    QMenu* menu = ui::menu(app.root);
    menu->addAction("Copy");
    menu->popup(app.root->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(kit_test::wait_until([&] { return menu->isVisible(); }));
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(app.root->isVisible());
}

// F1 and the "?" show one panel, filled from the window's help each time,
// which Escape and its Close button close.
TEST(Help, F1AndTheQuestionMarkShowTheWindowsHelp) {
    ui::App app("Tool", "t");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.root));
    EXPECT_EQ(app.help_button->text(), "?");
    EXPECT_EQ(app.help_button->toolTip(), "Show the help of this window (F1)");
    EXPECT_EQ(app.help_button->accessibleName(), "Help");

    // Without the window's help, the window's keys.
    QTest::keyClick(app.root, Qt::Key_F1);
    QDialog* panel = shown_panel(app);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Tarnwick Tool help");
    EXPECT_EQ(panel_text(panel),
              "Keys\nF1\nShow this help\nCtrl+W, Ctrl+Q\nClose the window\n"
              "Esc\nClose the open menu");
    escape(panel);
    EXPECT_EQ(shown_panel(app), nullptr);

    int made = 0;
    app.set_help([&] {
        ++made;
        return ui::Help{{{"Writing <a> network", {{"10.0.0.0/8", "A network"}, {{}, "Or so."}}},
                         {"Keys", ui::window_keys_help()}}};
    });
    QTest::mouseClick(app.help_button, Qt::LeftButton);
    panel = shown_panel(app);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(made, 1);
    const QString text = panel_text(panel);
    EXPECT_TRUE(text.startsWith("Writing <a> network\n10.0.0.0/8\nA network\nOr so.\nKeys\nF1"))
        << text.toStdString();

    // Read-only, and selectable with the mouse and the keyboard.
    auto* box = panel->findChild<QTextEdit*>();
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->textInteractionFlags(),
              Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    EXPECT_EQ(box->palette().color(QPalette::Base), theme::CARD_2);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->textCursor().selectedText().size(), box->toPlainText().size());

    // Shown again: the same panel, filled anew; Close closes it.
    QTest::keyClick(app.root, Qt::Key_F1);
    EXPECT_EQ(shown_panel(app), panel);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(app.root->findChildren<QDialog*>().size(), 1);
    QPushButton* close = find_button(panel, QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(shown_panel(app), nullptr);

    // Closing the window closes its panel too.
    QTest::keyClick(app.root, Qt::Key_F1);
    ASSERT_EQ(shown_panel(app), panel);
    app.root->close();
    EXPECT_FALSE(panel->isVisible());
}

// The "?" is the title strip's last part for screen readers, as it is shown,
// and Tab reaches it before the body, round from the body's last control.
TEST(Help, TheQuestionMarkComesAfterTheBadgesAndBeforeTheBody) {
    ui::App app("T", "t");
    app.badge("Offline", theme::GOOD);
    auto* first = ui::pack(ui::entry(app.body));
    auto* last = ui::pack(ui::button(app.body, "Go", {}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.root));
    QAccessibleInterface* strip =
        QAccessible::queryAccessibleInterface(app.help_button->parentWidget());
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->childCount(), 3);
    EXPECT_EQ(strip->child(1)->object(), app.head_right);
    EXPECT_EQ(strip->child(2)->object(), app.help_button);

    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app.help_button);
    QTest::keyClick(app.help_button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST(Help, TipsNameTheirKeys) {
    Window window;
    QWidget* widget = ui::entry(window.root);
    ui::set_tip(widget, "Save the plan", ui::keys_text({QKeySequence("Ctrl+S")}));
    EXPECT_EQ(widget->toolTip(), "Save the plan (Ctrl+S)");
    ui::set_tip(widget, "Redo",
                ui::keys_text({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_EQ(widget->toolTip(), "Redo (Ctrl+Shift+Z, Ctrl+Y)");
    ui::set_tip(widget, "The network");
    EXPECT_EQ(widget->toolTip(), "The network");
}
