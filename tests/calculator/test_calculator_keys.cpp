// The calculator's keys, tooltips and help: Enter in each entry runs what it
// belongs to, Enter on a focused button presses it, every control tells what
// it does, and F1 shows the help.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTextEdit>
#include <vector>

#include "tests/calculator/calculator_fixture.hpp"

namespace {}  // namespace

TEST_F(CalculatorTest, EnterInEachEntryRunsItsTool) {
    struct Case {
        const char* what;
        QLineEdit* Calculator::*entry;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* status;
        int results;  // widgets the results area then holds
    };
    const Case cases[] = {
        {"network", &Calculator::entry, Qt::Key_Return, Qt::NoModifier,
         "10.0.0.0/16 — 65,534 usable addresses", 0},
        {"into /", &Calculator::new_prefix, Qt::Key_Return, Qt::NoModifier,
         "Split into 4 non-overlapping subnets.", 2},
        {"into /, keypad", &Calculator::new_prefix, Qt::Key_Enter, Qt::KeypadModifier,
         "Split into 4 non-overlapping subnets.", 2},
        {"hosts", &Calculator::hosts, Qt::Key_Return, Qt::NoModifier, "Smallest fit: 10.0.0.0/23",
         1},
        {"hosts, keypad", &Calculator::hosts, Qt::Key_Enter, Qt::KeypadModifier,
         "Smallest fit: 10.0.0.0/23", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calc.extra.clear();
        calc.entry->setText(u("10.0.0.0/16"));  // no key: not described yet
        calc.new_prefix->setText(u("18"));
        QLineEdit* entry = calc.*c.entry;
        entry->setFocus();
        QTest::keyClick(entry, c.key, c.modifiers);
        EXPECT_EQ(status(), u(c.status));
        EXPECT_EQ(child_count(calc.extra.inner), c.results);
        EXPECT_EQ(QApplication::focusWidget(), entry);
    }
}

// Tab to a button, then Enter or Space presses it; the focus stays on it.
TEST_F(CalculatorTest, EnterOrSpaceOnAFocusedButtonPressesIt) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        calc.extra.clear();
        calc.new_prefix->setFocus(Qt::TabFocusReason);
        QTest::keyClick(calc.new_prefix, Qt::Key_Tab);
        QWidget* split = QApplication::focusWidget();
        ASSERT_EQ(split, find_button(calc.app.root, u("Split")));
        QTest::keyClick(split, key);
        EXPECT_EQ(status(), u("Split into 4 non-overlapping subnets."));
        EXPECT_EQ(QApplication::focusWidget(), split);
    }
}

// Every control, the split's list and the title strip's "?" among them, has
// a tooltip; those that a key runs name it.
TEST_F(CalculatorTest, EveryControlTellsWhatItDoesAndItsKeys) {
    press(u("Split"));
    ASSERT_NE(list(), nullptr);
    int controls = 0;
    for (QWidget* w : calc.app.root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<SubnetList*>(w);
        if (!control) continue;
        ++controls;
        EXPECT_FALSE(w->toolTip().isEmpty())
            << w->metaObject()->className() << " " << w->accessibleName().toStdString();
    }
    EXPECT_EQ(controls, 8);  // three entries, three buttons, the list and the "?"
    const std::vector<std::pair<QWidget*, const char*>> keys = {
        {calc.entry, "(Enter)"},
        {calc.new_prefix, "(Enter)"},
        {calc.hosts, "(Enter)"},
        {find_button(calc.app.root, u("Calculate")), "(Enter in the network)"},
        {find_button(calc.app.root, u("Split")), "(Enter in \"into /\")"},
        {find_button(calc.app.root, u("Work it out")), "(Enter in \"hosts\")"},
        {calc.app.help_button, "(F1)"},
    };
    for (const auto& [control, key] : keys)
        EXPECT_TRUE(control->toolTip().endsWith(u(key))) << control->toolTip().toStdString();
    EXPECT_EQ(find_button(calc.app.root, u("Split"))->toolTip(),
              u("List every subnet of that prefix length inside the network (Enter in \"into "
                "/\")"));
}

TEST_F(CalculatorTest, F1ShowsTheFormsOfANetworkAndTheKeys) {
    calc.entry->setFocus();
    QTest::keyClick(calc.entry, Qt::Key_F1);
    auto* panel = calc.app.root->findChild<QDialog*>();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), u("Tarnwick Subnet Calculator help"));
    const QString text = panel->findChild<QTextEdit*>()->toPlainText();
    for (const char* part :
         {"Writing a network", "192.168.1.0/24", "10.0.0.5/24", "10.0.0.5 255.255.255.0",
          "2001:db8::/48", "Splitting and fitting", "Keys", "Enter in \"into /\"",
          "Split the network", "Enter in \"hosts\"", "Ctrl+W, Ctrl+Q", "Ctrl+F",
          "Enter, double-click", "F1", "Data", "The calculator keeps nothing"})
        EXPECT_TRUE(text.contains(u(part))) << part;
    // The window stays as it was.
    EXPECT_EQ(calc.entry->text(), u("192.168.1.0/24"));
    EXPECT_TRUE(calc.app.root->isVisible());
}
