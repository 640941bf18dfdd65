// Refusals shown by the mistake: the entry a refusal is about is outlined and
// has the message under it, as the status line has it, until it reads again;
// the description area keeps its height meanwhile.
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <vector>

#include "tarnkit/theme.hpp"
#include "tarnkit/ui.hpp"
#include "tests/calculator/calculator_fixture.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;

namespace {

class CalculatorRefusals : public CalculatorTest {
  protected:
    // Where the tools row starts, in the window.
    int tools_y() const {
        return find_label(calc.app.root, u("Split it up"))->mapTo(calc.app.root, QPoint()).y();
    }
    // The entries that a refusal marks now.
    std::vector<QLineEdit*> marked() const {
        std::vector<QLineEdit*> out;
        for (QLineEdit* e : {calc.entry, calc.new_prefix, calc.hosts})
            if (!ui::refusal(e).isEmpty()) out.push_back(e);
        return out;
    }
    QLabel* message_line() const {
        return calc.app.root->findChild<QLabel*>(QStringLiteral("refusal"));
    }
};

}  // namespace

TEST_F(CalculatorRefusals, ABadNetworkIsMarkedUnderTheEntryAndTheToolsStayPut) {
    const auto enter = [&](const char* text) {
        calc.entry->setText(u(text));
        calc.calculate();
        QApplication::processEvents();
    };
    for (const char* network : {"192.168.1.0/24", "2002:c000:204::1/48"}) {
        SCOPED_TRACE(network);
        enter(network);
        const int tools = tools_y();
        for (const char* bad : {"192.168.", "", "10.0.0.0/33"}) {
            SCOPED_TRACE(bad);
            enter(bad);
            EXPECT_EQ(status_colour(), theme::BAD);
            EXPECT_EQ(marked(), std::vector<QLineEdit*>{calc.entry});
            EXPECT_EQ(ui::refusal(calc.entry), status());
            ASSERT_NE(message_line(), nullptr);
            EXPECT_TRUE(message_line()->isVisible());
            EXPECT_EQ(message_line()->text(), status());
            EXPECT_EQ(text_colour(message_line()), theme::BAD);
            EXPECT_EQ(message_line()->x(), calc.entry->mapTo(calc.app.root, QPoint()).x());
            EXPECT_EQ(child_count(calc.main), 0);
            EXPECT_EQ(tools_y(), tools);
        }
        // The next text that reads takes the mark away.
        enter(network);
        EXPECT_TRUE(marked().empty());
        EXPECT_EQ(message_line(), nullptr);
        EXPECT_EQ(tools_y(), tools);
    }
    // Typed key by key, no refusal on the way moves the tools.
    type(calc.entry, QString());
    QApplication::processEvents();
    int tools = tools_y();
    for (const QChar key : u("10.0.0.0/33")) {
        QTest::keyClicks(calc.entry, QString(key));
        QApplication::processEvents();
        if (status_colour() == theme::BAD) {
            EXPECT_EQ(tools_y(), tools) << calc.entry->text().toStdString();
        }
        tools = tools_y();
    }
    // A description after a refusal is as tall as it is.
    enter("192.168.1.0/24");
    const int short_tools = tools_y();
    enter("192.168.");
    enter("2002:c000:204::1/48");
    EXPECT_GT(tools_y(), short_tools);
    enter("192.168.");
    enter("192.168.1.0/24");
    EXPECT_EQ(tools_y(), short_tools);
}

TEST_F(CalculatorRefusals, AToolsRefusalMarksTheEntryItIsAbout) {
    struct Case {
        const char *network, *prefix, *hosts, *button;
        QLineEdit* Calculator::*marked;
    };
    const Case cases[] = {
        {"192.168.1.0/24", "2x", "500", "Split", &Calculator::new_prefix},
        {"192.168.1.0/24", "24", "500", "Split", &Calculator::new_prefix},
        {"10.0.0.0/8", "25", "500", "Split", &Calculator::new_prefix},  // too many
        {"192.168.1.0/24", "26", "500", "Work it out", &Calculator::hosts},
        {"192.168.1.0/24", "26", "0", "Work it out", &Calculator::hosts},
        {"192.168.1.0/24", "26", "many", "Work it out", &Calculator::hosts},
        // Described, but the tools read no mask form.
        {"10.0.0.5 255.255.255.0", "26", "10", "Split", &Calculator::entry},
        {"10.0.0.5 255.255.255.0", "26", "10", "Work it out", &Calculator::entry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " / " + c.prefix + " / " + c.hosts + " " + c.button);
        type(calc.entry, u(c.network));
        calc.new_prefix->setText(u(c.prefix));
        calc.hosts->setText(u(c.hosts));
        press(u(c.button));
        EXPECT_EQ(status_colour(), theme::BAD);
        EXPECT_EQ(marked(), std::vector<QLineEdit*>{calc.*c.marked});
        EXPECT_EQ(ui::refusal(calc.*c.marked), status());
        // Pressed again with good inputs, the tool takes its mark away.
        type(calc.entry, u("10.0.0.0/16"));
        calc.new_prefix->setText(u("24"));
        calc.hosts->setText(u("500"));
        press(u(c.button));
        EXPECT_EQ(status_colour(), theme::GOOD);
        EXPECT_TRUE(marked().empty());
    }
}

TEST_F(CalculatorRefusals, MarksGoWhenTheirTextIsMended) {
    // The tools' entries: at the first edit.
    calc.new_prefix->setText(u("2x"));
    press(u("Split"));
    calc.hosts->setText(u("0"));
    press(u("Work it out"));
    EXPECT_EQ(marked(), (std::vector<QLineEdit*>{calc.new_prefix, calc.hosts}));
    calc.new_prefix->setFocus();
    QTest::keyClick(calc.new_prefix, Qt::Key_Backspace);
    EXPECT_EQ(marked(), std::vector<QLineEdit*>{calc.hosts});
    calc.hosts->setFocus();
    QTest::keyClicks(calc.hosts, u("5"));
    EXPECT_TRUE(marked().empty());

    // The network, refused by a tool but described: it stays while the text
    // does, whatever keys leave the text alone; a changed text describes
    // again and takes it away.
    type(calc.entry, u("10.0.0.5 255.255.255.0"));
    press(u("Split"));
    const QString refused = status();
    QTest::keyClick(calc.entry, Qt::Key_Left);
    QTest::keyClick(calc.entry, Qt::Key_Shift);
    EXPECT_EQ(ui::refusal(calc.entry), refused);
    calc.entry->setCursorPosition(7);  // after "10.0.0."
    QTest::keyClick(calc.entry, Qt::Key_Delete);
    EXPECT_EQ(ui::refusal(calc.entry), status());  // the description's refusal now
    EXPECT_NE(status(), refused);
    QTest::keyClicks(calc.entry, u("6"));
    EXPECT_EQ(calc.entry->text(), u("10.0.0.6 255.255.255.0"));
    EXPECT_EQ(status_colour(), theme::GOOD);
    EXPECT_TRUE(marked().empty());
}
