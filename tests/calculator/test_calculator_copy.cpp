// The calculator's newer paths: text that changes without a key, copying
// values and rows, the keyboard in the split list, the registry line, and
// what screen readers and the Tab key meet.
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <vector>

#include "tests/calculator/calculator_fixture.hpp"

namespace theme = tarnkit::theme;

namespace {

QString clipboard() {
    return QGuiApplication::clipboard()->text();
}

// Counts the descriptions drawn: each puts one new box into the area.
class DescriptionCount : public QObject {
  public:
    explicit DescriptionCount(QWidget* area) { area->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) ++count;
        return false;
    }
};

// The value label shown under a caption of the grid.
QLabel* value_under(const QWidget* area, const QString& caption) {
    const QLabel* label = find_label(area, caption);
    if (label == nullptr) return nullptr;
    for (QLabel* other : label->parentWidget()->findChildren<QLabel*>())
        if (other != label) return other;
    return nullptr;
}

QStringList action_texts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

}  // namespace

// A paste, a drop, undo and redo or an input method change the network with
// no key release; each describes the new text at once, as a key release would.
TEST_F(CalculatorTest, ChangesWithoutAKeyDescribeTheNewText) {
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* described;
    };
    const std::vector<Step> steps = {
        {"paste from the menu",
         [&] {
             QGuiApplication::clipboard()->setText(u("10.9.0.0/16"));
             calc.entry->selectAll();
             calc.entry->paste();
         },
         "10.9.0.0/16"},
        {"undo", [&] { calc.entry->undo(); }, "192.168.1.0/24"},
        {"redo", [&] { calc.entry->redo(); }, "10.9.0.0/16"},
        {"drop",
         [&] {
             calc.entry->setText(QString());
             QMimeData data;
             data.setText(u("172.16.0.0/12"));
             QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                   Qt::NoModifier);
             QApplication::sendEvent(calc.entry, &enter);
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(calc.entry, &drop);
         },
         "172.16.0.0/12"},
        {"input method",
         [&] {
             calc.entry->setText(QString());
             QInputMethodEvent commit;
             commit.setCommitString(u("fd00::/8"));
             QApplication::sendEvent(calc.entry, &commit);
         },
         "fd00::/8"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_EQ(calc.entry->text(), u(step.described));
        EXPECT_NE(find_label(calc.main, u(step.described)), nullptr);
        EXPECT_TRUE(status().startsWith(u(step.described) + u(" — ")));
        EXPECT_EQ(child_count(calc.main), 1);
    }
}

// A key describes once, on its release, even when its press changed the text.
TEST_F(CalculatorTest, AKeyDescribesOnce) {
    type(calc.entry, u("10.0.0.0/2"));
    DescriptionCount drawn(calc.main);
    QTest::keyClick(calc.entry, Qt::Key_4);
    EXPECT_EQ(drawn.count, 1);
    // Ctrl+A and Ctrl+V: four releases (A, Ctrl, V, Ctrl), and no more for
    // the paste that the press of V made.
    QGuiApplication::clipboard()->setText(u("8.8.8.0/24"));
    QTest::keyClick(calc.entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(calc.entry, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(drawn.count, 5);
    EXPECT_NE(find_label(calc.main, u("8.8.8.0/24")), nullptr);
}

// Under the head row, in INK_3 and MONO_S: the registry entry that holds the
// network, the one block it holds, or how many; no line when it touches none.
TEST_F(CalculatorTest, RegistryLineNamesTheSpecialPurposeEntry) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"192.0.2.0/24", "IANA: Documentation (TEST-NET-1), RFC 5737"},
        {"192.0.0.9", "IANA: Port Control Protocol Anycast, RFC 7723"},
        {"10.1.0.0/16", "IANA: Private-Use, RFC 1918"},
        {"100.64.0.0/10", "IANA: Shared Address Space, RFC 6598"},
        {"192.0.2.0/23", "IANA: includes Documentation (TEST-NET-1), RFC 5737"},
        {"192.0.0.0/16", "IANA: spans 2 special-purpose blocks"},
        {"8.8.8.0/24", nullptr},
        {"2001:db8::/64", "IANA: Documentation, RFC 3849"},
        {"2001:1::2", "IANA: Traversal Using Relays around NAT Anycast, RFC 8155"},
        {"2000::/3", "IANA: spans 5 special-purpose blocks"},
        {"2606:4700::/32", nullptr},
    };
    for (const auto& [typed, line] : cases) {
        SCOPED_TRACE(typed);
        type(calc.entry, u(typed));
        const auto* registry = calc.main->findChild<QLabel*>(u("registry"));
        if (line == nullptr) {
            EXPECT_EQ(registry, nullptr);
            continue;
        }
        ASSERT_NE(registry, nullptr);
        EXPECT_EQ(registry->text(), u(line));
        EXPECT_EQ(text_colour(registry), theme::INK_3);
        EXPECT_EQ(registry->font().pointSize(), theme::MONO_S.size);
        QApplication::processEvents();
        const QLabel* kind = calc.main->findChild<QLabel*>(u("kind"));
        const QWidget* grid = calc.main->findChild<QWidget*>(u("grid"));
        EXPECT_GT(registry->mapTo(calc.main, QPoint()).y(),
                  kind->mapTo(calc.main, QPoint(0, kind->height())).y() - 1);
        EXPECT_LT(registry->mapTo(calc.main, QPoint(0, registry->height())).y(),
                  grid->mapTo(calc.main, QPoint()).y() + 1);
    }
}

// Every value can be selected and copied; a right-click offers the value
// under the pointer and the whole description.
TEST_F(CalculatorTest, DescriptionValuesAreCopied) {
    type(calc.entry, u("192.0.2.0/31"));
    QApplication::processEvents();  // the grid shows its cells
    const QStringList expected = {
        u("CIDR: 192.0.2.0/31"),
        u("Kind: documentation (RFC 5737)"),
        u("Version: IPv4"),
        u("IANA: Documentation (TEST-NET-1), RFC 5737"),
        u("Reverse zone: 0/31.2.0.192.in-addr.arpa"),
        u("Netmask: 255.255.255.254"),
        u("Wildcard: 0.0.0.1"),
        u("Network: 192.0.2.0"),
        u("Broadcast: —"),
        u("First usable: 192.0.2.0"),
        u("Last usable: 192.0.2.1"),
        u("Usable hosts: 2"),
        u("Total addresses: 2"),
        u("Mask in binary: 11111111.11111111.11111111.11111110"),
        u("Note: A /31 has no network or broadcast address to reserve, so every address in it is "
          "usable (RFC 3021)."),
    };
    EXPECT_EQ(calc.description_text(), expected.join(QLatin1Char('\n')));
    for (QLabel* label : calc.main->findChildren<QLabel*>()) {
        if (label->text() == label->text().toUpper() && !label->text().contains(QLatin1Char('.')) &&
            !label->text().contains(QLatin1Char('/')))
            continue;  // a caption
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    }

    // A right-click on a value, and on its caption, from the real event.
    QLabel* netmask = value_under(calc.main, u("NETMASK"));
    ASSERT_NE(netmask, nullptr);
    for (QWidget* target : {static_cast<QWidget*>(netmask),
                            static_cast<QWidget*>(find_label(calc.main, u("NETMASK")))}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                                target->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(target, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(action_texts(menu), (QStringList{u("Copy netmask"), u("Copy all")}));
        menu->actions()[0]->trigger();
        EXPECT_EQ(clipboard(), u("255.255.255.254"));
        EXPECT_EQ(status(), u("Copied the netmask 255.255.255.254"));
        EXPECT_EQ(status_colour(), theme::GOOD);
        menu->close();
    }
    struct Case {
        QWidget* at;
        QStringList actions;
        const char* copied;  // by the first action
    };
    const QLabel* cidr = find_label(calc.main, u("192.0.2.0/31"));
    const QLabel* registry = calc.main->findChild<QLabel*>(u("registry"));
    const std::vector<Case> cases = {
        {const_cast<QLabel*>(cidr), {u("Copy CIDR"), u("Copy all")}, "192.0.2.0/31"},
        {const_cast<QLabel*>(registry),
         {u("Copy IANA"), u("Copy all")},
         "Documentation (TEST-NET-1), RFC 5737"},
        {calc.main->findChild<QLabel*>(u("binary_mask")),
         {u("Copy mask in binary"), u("Copy all")},
         "11111111.11111111.11111111.11111110"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QMenu> menu(calc.description_menu(c.at->mapTo(calc.main, QPoint(2, 2))));
        EXPECT_EQ(action_texts(menu.get()), c.actions);
        menu->actions()[0]->trigger();
        EXPECT_EQ(clipboard(), u(c.copied));
    }
    // Between the values: the whole description only.
    std::unique_ptr<QMenu> menu(calc.description_menu(QPoint(2, 2)));
    EXPECT_EQ(action_texts(menu.get()), QStringList{u("Copy all")});
    menu->actions()[0]->trigger();
    EXPECT_EQ(clipboard(), expected.join(QLatin1Char('\n')));
    EXPECT_EQ(status(), u("Copied the description of 192.0.2.0/31"));

    // Ctrl+C copies what is selected of a value.
    netmask->setFocus(Qt::MouseFocusReason);
    netmask->setSelection(0, 7);
    QTest::keyClick(netmask, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), u("255.255"));
    EXPECT_EQ(status(), u("Copied 255.255"));
}

// A double-click on a value of the grid selects all of it, and a triple-click
// its whole line; a copy then takes the whole value.
TEST_F(CalculatorTest, ADoubleClickOnAValueSelectsAllOfIt) {
    type(calc.entry, u("10.0.0.0/8"));
    QApplication::processEvents();  // the grid shows its cells
    for (const char* caption : {"NETMASK", "USABLE HOSTS", "FIRST USABLE"}) {
        SCOPED_TRACE(caption);
        QLabel* value = value_under(calc.main, u(caption));
        ASSERT_NE(value, nullptr);
        const QPoint first_digit(value->contentsRect().left() + 3, value->height() / 2);
        QTest::mouseDClick(value, Qt::LeftButton, {}, first_digit);
        EXPECT_EQ(value->selectedText(), value->text());
        QTest::keyClick(value, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard(), value->text());
    }
    QLabel* mask = find_label(calc.main, u("mask in binary   11111111.00000000.00000000.00000000"));
    ASSERT_NE(mask, nullptr);
    const QPoint in_binary(mask->width() - 10, mask->height() / 2);
    QTest::mouseDClick(mask, Qt::LeftButton, {}, in_binary);
    EXPECT_EQ(mask->selectedText(), u("11111111.00000000.00000000.00000000"));
    QTest::mouseClick(mask, Qt::LeftButton, {}, in_binary);
    EXPECT_EQ(mask->selectedText(), mask->text());
}

TEST_F(CalculatorTest, FitLinesAreSelectable) {
    calc.entry->setText(u("10.0.0.0/16"));
    press(u("Work it out"));
    const auto lines = calc.extra.inner->findChildren<QLabel*>();
    ASSERT_EQ(lines.size(), 3);
    for (const QLabel* line : lines)
        EXPECT_EQ(line->textInteractionFlags(),
                  Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Ctrl+A and Ctrl+C copy every row of the largest split as tab-separated
// lines under a header line.
TEST_F(CalculatorTest, LargestSplitIsCopiedWhole) {
    calc.entry->setText(u("10.0.0.0/8"));
    calc.new_prefix->setText(u("24"));
    press(u("Split"));
    ASSERT_NE(list(), nullptr);
    QApplication::processEvents();
    QTest::mouseClick(list(), Qt::LeftButton, {}, QPoint(30, 10));
    QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = clipboard().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1 + 65536);
    EXPECT_EQ(lines.front(), u("Network\tFirst\tLast\tUsable"));
    EXPECT_EQ(lines[1], u("10.0.0.0/24\t10.0.0.1\t10.0.0.254\t254"));
    EXPECT_EQ(lines[1 + 256], u("10.1.0.0/24\t10.1.0.1\t10.1.0.254\t254"));
    EXPECT_EQ(lines.back(), u("10.255.255.0/24\t10.255.255.1\t10.255.255.254\t254"));
    EXPECT_EQ(status(), u("Copied 65,536 rows"));
    EXPECT_EQ(status_colour(), theme::GOOD);

    // End reaches the last row and scrolls it into view; Home comes back.
    QTest::keyClick(list(), Qt::Key_End);
    EXPECT_EQ(list()->current_row(), 65535);
    EXPECT_EQ(calc.extra.bar->value(), calc.extra.bar->maximum());
    const QPoint last =
        list()->mapTo(calc.extra.canvas->viewport(), QPoint(0, list()->row_top(65535)));
    EXPECT_GE(last.y(), 0);
    EXPECT_LE(last.y() + list()->pitch(), calc.extra.canvas->viewport()->height() + 4);
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), lines.back());
    EXPECT_EQ(status(), u("Copied 1 row"));
    QTest::keyClick(list(), Qt::Key_Home);
    EXPECT_GE(list()->mapTo(calc.extra.canvas->viewport(), QPoint()).y(), 0);
}

// Huge IPv6 counts are copied in plain digits too.
TEST_F(CalculatorTest, RowCopyWritesCountsInPlainDigits) {
    calc.entry->setText(u("2001:db8::/32"));
    calc.new_prefix->setText(u("34"));
    press(u("Split"));
    ASSERT_NE(list(), nullptr);
    list()->copy_all();
    const QStringList lines = clipboard().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1 + 4);
    EXPECT_EQ(lines[2], u("2001:db8:4000::/34\t2001:db8:4000::\t2001:db8:7fff:ffff:ffff:ffff:"
                          "ffff:ffff\t19807040628566084398385987584"));
}

// Screen readers find the rows as a list of items named by their texts, and
// Tab into the list takes them to its current row.
TEST_F(CalculatorTest, SplitListIsAListForScreenReaders) {
    calc.entry->setText(u("10.0.0.0/8"));
    calc.new_prefix->setText(u("24"));
    press(u("Split"));
    ASSERT_NE(list(), nullptr);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->role(), QAccessible::List);
    EXPECT_EQ(rows->text(QAccessible::Name), u("Subnets"));
    ASSERT_EQ(rows->childCount(), 65536);
    EXPECT_EQ(rows->child(0)->text(QAccessible::Name),
              u("10.0.0.0/24, 10.0.0.1 to 10.0.0.254, 254 usable"));
    EXPECT_EQ(rows->child(65535)->text(QAccessible::Name),
              u("10.255.255.0/24, 10.255.255.1 to 10.255.255.254, 254 usable"));
    EXPECT_EQ(rows->child(65535)->role(), QAccessible::ListItem);
    // Tab into the list: its first row is the item told to have the focus.
    EXPECT_EQ(rows->focusChild(), nullptr);
    find_button(calc.app.root, u("Work it out"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list()->hasFocus());
    ASSERT_NE(rows->focusChild(), nullptr);
    EXPECT_EQ(rows->focusChild()->text(QAccessible::Name), rows->child(0)->text(QAccessible::Name));
    EXPECT_TRUE(rows->child(0)->state().focused);
}

// The entries are named; Tab walks the controls in the order shown, the split
// list after "Work it out", then round by the "?" of the title strip;
// screen readers meet the window's parts in the same order.
TEST_F(CalculatorTest, TabAndScreenReadersFollowTheOrderShown) {
    const std::vector<std::pair<QLineEdit*, const char*>> names = {
        {calc.entry, "Network"},
        {calc.new_prefix, "New prefix length"},
        {calc.hosts, "Number of hosts"}};
    for (const auto& [entry, name] : names)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(entry)->text(QAccessible::Name), u(name));

    press(u("Split"));
    ASSERT_NE(list(), nullptr);
    type(calc.entry, u("10.0.0.0/24"));  // a new description after the list
    const std::vector<QWidget*> order = {find_button(calc.app.root, u("Calculate")),
                                         calc.new_prefix,
                                         find_button(calc.app.root, u("Split")),
                                         calc.hosts,
                                         find_button(calc.app.root, u("Work it out")),
                                         list(),
                                         calc.app.help_button,
                                         calc.entry};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }

    QAccessibleInterface* body = QAccessible::queryAccessibleInterface(calc.app.body);
    std::vector<int> places;
    for (QWidget* part : {calc.entry->parentWidget(), calc.main,
                          find_button(calc.app.root, u("Split"))
                              ->parentWidget()
                              ->parentWidget()
                              ->parentWidget()
                              ->parentWidget(),
                          calc.extra.outer}) {
        int place = -1;
        for (int i = 0; i < body->childCount(); ++i)
            if (body->child(i)->object() == part) place = i;
        places.push_back(place);
    }
    EXPECT_EQ(places, (std::vector<int>{0, 1, 2, 3}));
}
