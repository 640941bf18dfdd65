// Finding rows, the save dialog and the message boxes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <functional>
#include <vector>

#include "kit_test_support.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/ui.hpp"
#include "tarnkit/ui_findings_evidence.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;

using kit_test::Window;

namespace {

// The row's labels, top to bottom and left to right.
QList<QLabel*> labels_of(QFrame* row) {
    // findChildren() returns the labels in the order of the object tree, which says nothing about
    // where they stand. The sort below needs real positions, so settle() runs first and any layout
    // still pending is done before they are read.
    QList<QLabel*> labels = row->findChildren<QLabel*>();
    kit_test::settle();
    // mapTo() brings both labels into the row's coordinates, because pos() is relative to a
    // label's own parent and would not compare across nested frames. Tops are compared exactly: a
    // label one pixel higher comes first even if it stands further right.
    std::sort(labels.begin(), labels.end(), [row](QLabel* a, QLabel* b) {
        const QPoint pa = a->mapTo(row, QPoint()), pb = b->mapTo(row, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return labels;
}

// This reads the palette and not painted pixels, so it gives the colour the label was assigned,
// whatever its text is.
QColor colour_of(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// Calls `act` on the modal dialog once it is open.
template <class Dialog>
void when_open(std::function<void(Dialog*)> act) {
    // The dialog calls of these tests block in an event loop of their own, so this has to be
    // called before them: the timer then fires inside that loop. `act` is copied into the timer,
    // but what it captures by reference must live until the dialog call returns.
    QTimer::singleShot(0, [act] {
        // The cast gives null both when no modal widget is open and when the active one is of
        // another type; either way the search is posted again.
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            when_open<Dialog>(act);  // not open yet: look again
            return;
        }
        // `act` has to end the dialog, by a button, accept() or reject(), or the blocking call
        // under test does not return.
        act(dialog);
    });
}

}  // namespace

// A row without evidence or fix has four labels, which labels_of() puts in the order dot, title,
// word, detail. The severity picks one colour for both dot and word; the lookup is case-sensitive,
// while the word is put in capitals whatever the severity is.
TEST(FindingRow, SeverityDotTitleAndWord) {
    Window window({900, 600});
    struct Case {
        QString severity;
        QColor colour;
        QString word;
    };
    const Case cases[] = {
        {"critical", theme::BAD, "CRITICAL"},
        {"notice", theme::CYAN, "NOTICE"},
        {"High", theme::INK_3, "HIGH"},  // capitalised: no entry
        {"bogus", theme::INK_3, "BOGUS"},
    };
    for (const Case& c : cases) {
        QFrame* row = ui::finding_row(window.root, c.severity, "Telnet is open", "Port 23.");
        const QList<QLabel*> labels = labels_of(row);
        // An assertion that stops the test, since the labels are indexed from here on.
        ASSERT_EQ(labels.size(), 4);
        EXPECT_EQ(labels[0]->text(), QString(QChar(0x25CF)));
        EXPECT_EQ(colour_of(labels[0]), c.colour);
        EXPECT_EQ(labels[1]->text(), "Telnet is open");
        EXPECT_EQ(colour_of(labels[1]), theme::INK);
        EXPECT_TRUE(labels[1]->font().bold());
        EXPECT_EQ(labels[2]->text(), c.word);
        EXPECT_EQ(colour_of(labels[2]), c.colour);
        EXPECT_EQ(labels[3]->text(), "Port 23.");
        EXPECT_EQ(colour_of(labels[3]), theme::INK_2);
        for (QLabel* label : labels)
            EXPECT_EQ(label->palette().color(QPalette::Window), theme::CARD);
    }
}

// The sizes here are exact pixels, so a change to the margins or gaps of finding_row() has to be
// made here too.
TEST(FindingRow, RowsStackInOrderWithTheirLinesIndented) {
    Window window({900, 600});
    QFrame* first = ui::finding_row(window.root, "high", "First", "", "Renew it.", "evidence");
    QFrame* second = ui::finding_row(window.root, "low", "Second", "Detail.");
    // The window is 900 wide and the row keeps one pixel free on each side: 900 - 2 = 898. The
    // height comes from the row itself, so only position and width are tested.
    EXPECT_EQ(first->geometry(), QRect(1, 1, 898, first->height()));
    // QRect::bottom() is the last row of pixels inside the rectangle, so + 1 gives the first one
    // below it; the 2 is the gap between rows.
    EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + 2);
    const QList<QLabel*> labels = labels_of(first);
    ASSERT_EQ(labels.size(), 6);  // dot, title, word, empty detail, evidence, fix
    EXPECT_EQ(labels[3]->text(), "");
    EXPECT_GT(labels[3]->height(), 0);  // an empty detail still takes its line
    EXPECT_EQ(labels[4]->text(), "evidence");
    EXPECT_EQ(colour_of(labels[4]), theme::CYAN);
    EXPECT_EQ(labels[5]->text(), "Fix: Renew it.");
    EXPECT_EQ(colour_of(labels[5]), theme::GOOD);
    EXPECT_EQ(labels[0]->mapTo(first, QPoint()), QPoint(14, 10));
    // The detail starts 20 to the right of the dot's left edge, at x = 34, and 4 below the title,
    // whose top is at 10.
    EXPECT_EQ(labels[3]->mapTo(first, QPoint()), QPoint(14 + 20, labels[1]->height() + 10 + 4));
    // y() and geometry() are relative to the parent, unlike the mapTo() positions around them, so
    // this line relies on both labels having the same parent.
    EXPECT_EQ(labels[4]->y(), labels[3]->geometry().bottom() + 1 + 3);
    // The severity word ends at the right margin: 898 - 14 = 884.
    EXPECT_EQ(labels[2]->mapTo(first, QPoint()).x() + labels[2]->width(), 898 - 14);
    EXPECT_EQ(labels_of(second).size(), 4);  // no evidence, no fix
}

TEST(FindingRow, EvidenceTextForms) {
    // One character outside the Basic Multilingual Plane, which QString stores as two UTF-16
    // units. It tells a limit counted in characters from one counted in units.
    const QString astral = QString::fromUcs4(U"\U0001F512");
    struct Case {
        QVariant evidence;
        QString shown;
    };
    // Null, zero, false and empty containers give no text. Lists are joined by commas, and maps
    // list their entries in key order, as QVariantMap keeps them. Longer text is cut at 400
    // characters with no mark of the cut. The last case has 400 characters but 401 units and must
    // stay whole: a cut by units would split its surrogate pair.
    const Case cases[] = {
        {QVariant(), ""},
        {QVariant(QString()), ""},
        {QVariant(0), ""},
        {QVariant(0.0), ""},
        {QVariant(false), ""},
        {QVariant(QVariantList()), ""},
        {QVariant("23/tcp open"), "23/tcp open"},
        {QVariant(443), "443"},
        {QVariant(2.5), "2.5"},
        {QVariant(QStringList{"eth0", "eth1"}), "eth0, eth1"},
        {QVariant(QVariantList{1, "a"}), "1, a"},
        {QVariant(QVariantMap()), ""},
        {QVariant(QVariantMap{{"port", 23}, {"state", "open"}}), "port: 23, state: open"},
        {QVariant(QString(400, 'x')), QString(400, 'x')},
        {QVariant(QString(401, 'x')), QString(400, 'x')},
        {QVariant(astral.repeated(401)), astral.repeated(400)},  // 400 characters, 800 units
        {QVariant(QString(399, 'x') + astral), QString(399, 'x') + astral},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::detail::evidence_text(c.evidence), c.shown)
            << c.evidence.toString().left(20).toStdString();
    }
    Window window({900, 600});
    // Evidence of 0 has no text, so the row gets no evidence label; the empty fix adds none
    // either.
    EXPECT_EQ(labels_of(ui::finding_row(window.root, "info", "t", "d", {}, 0)).size(), 4);
}

namespace {

// 1 to n, each times three.
std::vector<int> every_third(int n) {
    // The number at index i is 3 * (i + 1), which differs from i, so a test can tell a line number
    // from its place in the list. An n of 0 gives an empty list.
    std::vector<int> lines;
    for (int i = 1; i <= n; ++i)
        lines.push_back(3 * i);
    return lines;
}

}  // namespace

TEST(FindingRow, LineLinksReadAsTheLinesOfTheFinding) {
    // As the report words them, in capitals: every line named, up to 40.
    for (const int n : {1, 2, 3, 40, 41, 5000}) {
        SCOPED_TRACE(n);
        const std::vector<int> lines = every_third(n);
        // The report's own wording is the reference, so the two cannot drift apart unnoticed. The
        // counts 40 and 41 stand on either side of the limit, where the text changes from naming
        // each line to summing up the rest.
        QString expected = ui::qstring(tarnkit::report::lines_text(lines, 40));
        expected[0] = u'L';
        // Turning the HTML into plain text drops the link markup, which leaves the words the user
        // reads to be compared.
        EXPECT_EQ(
            QTextDocumentFragment::fromHtml(ui::detail::line_links("Line", lines)).toPlainText(),
            expected);
    }
    // The noun is passed in the singular and made plural for more than one line. An empty list
    // gives no text at all, not a noun without numbers.
    EXPECT_TRUE(ui::detail::line_links("Line", {}).isEmpty());
    EXPECT_TRUE(ui::detail::line_links("Block", {4, 9}).startsWith("Blocks "));
}

TEST(FindingRow, ALineLinkOpensItsLineAndMoreListsEveryLine) {
    Window window({900, 600});
    std::vector<int> opened;
    // 45 lines are five more than the 40 named in the row, so the link for the rest appears.
    const std::vector<int> lines = every_third(45);
    QFrame* row = ui::finding_row(window.root, "notice", "Duplicate entries", "d", "f",
                                  ui::LineLinks{lines, [&](int line) { opened.push_back(line); }});
    auto* links = row->findChild<QLabel*>(QStringLiteral("line_links"));
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(colour_of(links), theme::CYAN);
    // Each number's target is where it stands in the finding's lines.
    emit links->linkActivated(QStringLiteral("0"));
    emit links->linkActivated(QStringLiteral("39"));
    // Targets are indices, not line numbers: 0 gives 3, and 39, the last one named, gives 3 * 40 =
    // 120.
    EXPECT_EQ(opened, (std::vector<int>{3, 120}));

    opened.clear();
    emit links->linkActivated(QString::fromLatin1(ui::detail::MORE_LINES));
    kit_test::settle();
    // The dialog is looked up below the row, so it has to be the row's child; the count of dialogs
    // further down relies on that too.
    auto* dialog = row->findChild<QDialog*>(QStringLiteral("lines_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* view = dialog->findChild<QListView*>(QStringLiteral("lines"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 45);
    // The list holds the lines named in the row as well as the rest: index 44 is the last, 3 * 45
    // = 135.
    EXPECT_EQ(view->model()->index(44, 0).data().toString(), "Line 135");
    const QModelIndex last = view->model()->index(44, 0);
    // The visualRect() of an item out of view lies outside the viewport, so without scrolling to
    // it first the click would miss.
    view->scrollTo(last);
    kit_test::settle();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
    EXPECT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), 135);
    // "and N more" again brings the same dialog back.
    emit links->linkActivated(QString::fromLatin1(ui::detail::MORE_LINES));
    EXPECT_EQ(row->findChildren<QDialog*>().size(), 1);
    // A finding of one line links it alone.
    QFrame* one = ui::finding_row(window.root, "notice", "t", "d", {}, ui::LineLinks{{7}, {}});
    EXPECT_EQ(QTextDocumentFragment::fromHtml(
                  one->findChild<QLabel*>(QStringLiteral("line_links"))->text())
                  .toPlainText(),
              "Line 7");
    EXPECT_EQ(one->findChildren<QLabel*>(QStringLiteral("line_links")).size(), 1);
    // No lines, no evidence line.
    QFrame* none = ui::finding_row(window.root, "notice", "t", "d", {}, ui::LineLinks{});
    EXPECT_EQ(none->findChild<QLabel*>(QStringLiteral("line_links")), nullptr);
}

TEST(Dialogs, SaveDialogOffersTheKindAndAllFilesAndAppendsTheExtension) {
    // A fresh directory holds no file of the typed names, so accepting does not stop at a question
    // about overwriting.
    QTemporaryDir temp;
    struct Case {
        QString kind, extension, filter, typed, chosen;
    };
    // An empty extension is derived from the kind: "PDF" gives .pdf, and the lower-case "pdf"
    // falls to .txt because the match is case-sensitive. A given extension is used as it is. A
    // typed name that has an extension keeps it, even one outside the filter, such as plan.json
    // under *.csv.
    const Case cases[] = {
        {"PDF", {}, "PDF file (*.pdf)", "report", "report.pdf"},
        {"TXT", {}, "TXT file (*.txt)", "notes", "notes.txt"},
        {"pdf", {}, "pdf file (*.txt)", "lower", "lower.txt"},
        {"TXT", {}, "TXT file (*.txt)", "kept.log", "kept.log"},
        {"CSV", ".csv", "CSV file (*.csv)", "plan", "plan.csv"},
        {"CSV", ".csv", "CSV file (*.csv)", "plan.json", "plan.json"},
    };
    for (const Case& c : cases) {
        QStringList filters;
        QString selected, proposed;
        when_open<QFileDialog>([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            // The proposed name is read before selectFile() replaces it. Without a line edit among
            // the dialog's children it stays empty, and the check of "scan-report" fails.
            if (auto* name = dialog->findChild<QLineEdit*>()) proposed = name->text();
            // The directory is set before the file is selected, so that the typed name is taken
            // within it.
            dialog->setDirectory(temp.path());
            dialog->selectFile(c.typed);
            // QFileDialog declares accept() protected, while QDialog has it public. The call is
            // virtual, so QFileDialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        const QString path = ui::save_dialog("scan-report", c.kind, c.extension);
        EXPECT_EQ(filters, QStringList({c.filter, "All files (*.*)"}));
        EXPECT_EQ(selected, c.filter);
        EXPECT_EQ(proposed, "scan-report");
        EXPECT_EQ(path, QDir(temp.path()).filePath(c.chosen));
    }
}

TEST(Dialogs, CancelledSaveDialogReturnsAnEmptyText) {
    when_open<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(ui::save_dialog("report").isEmpty());
}

TEST(Dialogs, WarnAndInformShowOneOkButton) {
    struct Case {
        void (*show)(const QString&, const QString&);
        QMessageBox::Icon icon;
    };
    for (const Case& c :
         {Case{ui::warn, QMessageBox::Warning}, Case{ui::inform, QMessageBox::Information}}) {
        QString title, text;
        // No icon is the starting value, so the test fails if the action did not run.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QAbstractButton*> buttons;
        when_open<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            box->button(QMessageBox::Ok)->click();
        });
        c.show("Export", "Saved 3 files.");
        EXPECT_EQ(title, "Export");
        EXPECT_EQ(text, "Saved 3 files.");
        EXPECT_EQ(icon, c.icon);
        // The box owns its buttons, so once show() has returned they are counted but their
        // pointers are not followed.
        EXPECT_EQ(buttons.size(), 1);
    }
}

// The questions and messages show their text as text: a file name such as
// "<b>plan</b>.json" is not markup.
TEST(Dialogs, MessageBoxesShowTheirTextAsText) {
    // With Qt's automatic text format this would be taken for rich text: the tags would vanish
    // from view and the image would be looked up.
    const QString text = "Save the changes to <b>plan</b>.json? <img src=x>";
    const std::function<void()> shows[] = {
        [&] { ui::warn("Save", text); },
        [&] { ui::inform("Save", text); },
        [&] { ui::ask_save("Save", text); },
        [&] { ui::ask_discard("Save", text); },
    };
    for (const auto& show : shows) {
        // It starts at the wrong format, so a box that was not reached cannot pass.
        Qt::TextFormat format = Qt::RichText;
        QString shown;
        when_open<QMessageBox>([&](QMessageBox* box) {
            format = box->textFormat();
            shown = box->text();
            // reject() ends any of the four boxes, whichever buttons it has. What the two
            // questions return is not looked at here.
            box->reject();
        });
        show();
        EXPECT_EQ(format, Qt::PlainText);
        // text() gives back the string as it was set, in any format, so this checks that nothing
        // was escaped or altered; the format above decides how it is drawn.
        EXPECT_EQ(shown, text);
    }
}

TEST(Dialogs, AskDiscardIsTrueOnlyForDiscard) {
    struct Case {
        QMessageBox::StandardButton button;
        bool discard;
    };
    for (const Case& c : {Case{QMessageBox::Discard, true}, Case{QMessageBox::Cancel, false}}) {
        QMessageBox::StandardButton first = QMessageBox::NoButton;
        when_open<QMessageBox>([&](QMessageBox* box) {
            // The default button is the one Enter presses. It must be Cancel, so that a hasty
            // Enter does not discard anything.
            first = box->standardButton(box->defaultButton());
            box->button(c.button)->click();
        });
        EXPECT_EQ(ui::ask_discard("Close", "Lose it?"), c.discard);
        EXPECT_EQ(first, QMessageBox::Cancel);
    }
}

TEST(FindingRow, NameSaysAllTheRowShowsAsSentences) {
    struct Case {
        QString severity, title, detail, evidence, fix, name;
    };
    // The severity is written with one capital, so "CRITICAL" becomes "Critical", and an empty one
    // leaves out its colon too. A part without an end mark gets a full stop, while "?" and the
    // ellipsis count as end marks. Spaces around the fix are trimmed.
    const Case cases[] = {
        {"warning", "Overlapping entries", "Lines 3 and 7 share 10.0.0.128/25.", "Lines 3 and 7",
         "Remove one of them.",
         "Warning: Overlapping entries. Lines 3 and 7 share 10.0.0.128/25. Lines 3 and 7. Fix: "
         "Remove one of them."},
        // Marks of their own are kept; empty parts are left out.
        {"CRITICAL", "Telnet is open?", "", "", "", "Critical: Telnet is open?"},
        {"", "Title", "Detail\u2026", "23/tcp", " Close it ",
         "Title. Detail\u2026 23/tcp. Fix: Close it."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::detail::finding_name(c.severity, c.title, c.detail, c.evidence, c.fix),
                  c.name)
            << c.title.toStdString();
}

// Each finding row is one stop of Tab, named by what it says, with its dot
// and labels out of the accessible tree; Enter on it opens its first line,
// Tab goes on through its line links, and its focus shows as a two-pixel
// INK border.
TEST(FindingRow, IsOneNamedStopOfTheKeyboardThatEnterOpens) {
    Window window({900, 600});
    QPushButton* before = ui::button(window.root, "Before", {});
    ui::pack(before);
    std::vector<int> opened;
    QFrame* lines = ui::finding_row(
        window.root, "warning", "Overlapping entries", "Lines 3 and 7 share 10.0.0.128/25.",
        "Remove one.", ui::LineLinks{{3, 7}, [&](int line) { opened.push_back(line); }});
    QFrame* plain = ui::finding_row(window.root, "info", "Telnet", "Port 23.", {}, "23/tcp");
    QPushButton* after = ui::pack(ui::button(window.root, "After", {}));
    window.root->activateWindow();
    // Focus and keys depend on the window being active, so the test stops here if it does not
    // become so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.root));

    // From the row, Tab goes through its two line links (the label keeps the
    // focus while it moves between them), then on to the next row.
    auto* links = lines->findChild<QLabel*>("line_links");
    before->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, (std::vector<QWidget*>{lines, links, links, plain, after}));
    links->setFocus(Qt::TabFocusReason);
    QTest::keyClick(links, Qt::Key_Tab);  // the second link, line 7
    EXPECT_EQ(QApplication::focusWidget(), links);
    QTest::keyClick(links, Qt::Key_Return);
    plain->setFocus(Qt::TabFocusReason);  // Shift+Tab back comes to the last link
    QTest::keyClick(plain, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), links);
    QTest::keyClick(links, Qt::Key_Return);

    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(lines);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_TRUE(read->state().focusable);
    EXPECT_EQ(read->text(QAccessible::Name),
              "Warning: Overlapping entries. Lines 3 and 7 share 10.0.0.128/25. Lines 3 and 7. "
              "Fix: Remove one.");
    ASSERT_EQ(read->childCount(), 1);  // the line links
    EXPECT_EQ(read->child(0)->object(), links);
    // Screen readers walk the tree both ways, so indexOfChild() has to agree with child().
    EXPECT_EQ(read->indexOfChild(read->child(0)), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->childCount(), 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->text(QAccessible::Name),
              "Info: Telnet. Port 23. 23/tcp.");

    QTest::keyClick(lines, Qt::Key_Return);
    QTest::keyClick(plain, Qt::Key_Return);  // no lines: nothing to open
    // The two 7s come from Enter on the second link, reached first by Tab and then by Backtab; the
    // 3 is the first line, opened from the row itself.
    EXPECT_EQ(opened, (std::vector<int>{7, 7, 3}));

    // Counts the pixels close to INK in the two leftmost columns, where the focus border is drawn.
    const auto edge = [](QFrame* row) {
        return kit_test::pixels_near(kit_test::render(row), QRect(0, 0, 2, row->height()),
                                     theme::INK, 8);
    };
    lines->setFocus(Qt::TabFocusReason);
    kit_test::settle();
    // A full border would give twice the height. Four pixel rows may be missing: a row 60 high
    // needs 112 of its 120 pixels.
    EXPECT_GE(edge(lines), 2 * (lines->height() - 4));
    EXPECT_EQ(edge(plain), 0);
    links->setFocus(Qt::TabFocusReason);  // the row shows where its links' focus is
    kit_test::settle();
    EXPECT_GE(edge(lines), 2 * (lines->height() - 4));
    plain->setFocus(Qt::TabFocusReason);
    kit_test::settle();
    EXPECT_EQ(edge(lines), 0);
}

// Screen readers meet each line link as a link of its own, named by its
// line, which has the focus while Tab has chosen it and which they can press.
TEST(FindingRow, LineLinksAreLinksThatScreenReadersFollow) {
    Window window({900, 600});
    QPushButton* before = ui::pack(ui::button(window.root, "Before", {}));
    std::vector<int> lines(45);
    for (int i = 0; i < 45; ++i)
        lines[static_cast<std::size_t>(i)] = 3 * i + 1;
    std::vector<int> opened;
    QFrame* row = ui::finding_row(window.root, "warning", "Duplicate entries", "Listed twice.", {},
                                  ui::LineLinks{lines, [&](int line) { opened.push_back(line); }});
    window.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.root));
    auto* links = row->findChild<QLabel*>("line_links");
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(links);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->text(QAccessible::Name).startsWith("Lines 1, 4, 7, "));
    // 40 lines named, then the rest in one link.
    ASSERT_EQ(read->childCount(), 41);
    EXPECT_EQ(read->child(0)->role(), QAccessible::Link);
    EXPECT_EQ(read->child(1)->text(QAccessible::Name), "Line 4");
    // Child 40 follows the 40 named lines and stands for the remaining 45 - 40 = 5.
    EXPECT_EQ(read->child(40)->text(QAccessible::Name), "5 more lines");
    EXPECT_EQ(read->indexOfChild(read->child(1)), 1);
    // Nothing has been focused through Tab yet, so no link may claim the focus.
    EXPECT_EQ(read->focusChild(), nullptr);

    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);  // the row
    QTest::keyClick(row, Qt::Key_Tab);     // its first link
    QTest::keyClick(links, Qt::Key_Tab);   // the second
    ASSERT_TRUE(links->hasFocus());
    // This has to stop the test on null, because the next line follows the pointer.
    ASSERT_NE(read->focusChild(), nullptr);
    EXPECT_EQ(read->focusChild()->text(QAccessible::Name), "Line 4");
    EXPECT_TRUE(read->child(1)->state().focused);
    EXPECT_FALSE(read->child(0)->state().focused);

    read->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, std::vector<int>{7});
}
