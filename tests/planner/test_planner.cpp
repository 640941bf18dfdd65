// The planner's window: the live parent line, the jobs with their findings
// and rows, refusals, the worker thread, export, the plan document it edits
// and the sessions that keep what was typed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/plan/_entry_plan.hpp"
#include "apps/plan/document_view.hpp"
#include "apps/plan/plan_answer.hpp"
#include "apps/plan/plan_table.hpp"
#include "apps/plan/session.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/plan_document.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/tarnkit.hpp"
#include "tarnkit/ui.hpp"
#include "tests/widget_test_support.hpp"

namespace theme = tarnkit::theme;
namespace fs = std::filesystem;
namespace plan = tarnkit::plan;

namespace {

const QString EXAMPLE_LIST = "Office 500\nGuest Wi-Fi 250\nServers 120\nManagement 14\n";

QColor ink(const QLabel* label) {
    return label->palette().color(label->foregroundRole());
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The networks and names of a document's blocks, one a line.
std::string blocks_of(const plan::Document& doc) {
    std::string out;
    for (const plan::Block& b : doc.blocks)
        out += tarnkit::ip::cidr_text(b.network) + " " + b.name + "\n";
    return out;
}

// 10.20.0.0/22 with an office and a reserved block.
plan::Document office() {
    plan::Document doc{tarnkit::ip::read_network("10.20.0.0/22"), false, {}};
    doc.blocks.push_back({tarnkit::ip::read_network("10.20.0.0/24"), "Office", plan::Count(200),
                          plan::Status::allocated, "first floor"});
    doc.blocks.push_back(
        {tarnkit::ip::read_network("10.20.2.0/25"), "", std::nullopt, plan::Status::reserved, ""});
    return doc;
}

// Answers each modal dialog of type Dialog that opens while it lives, as
// `answer` does.
template <class Dialog>
class Answers {
  public:
    explicit Answers(std::function<void(Dialog*)> answer) : _answer(std::move(answer)) {
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) _answer(dialog);
        });
        _timer.start(10);
    }

  private:
    std::function<void(Dialog*)> _answer;
    QTimer _timer;
};

// Chooses `file` in a file dialog as a user does, typing it into the name box
// and pressing the dialog's button. (selectFile leaves the box as it is while
// the box has the focus, so it would depend on when the dialog is answered.)
void choose(QFileDialog* dialog, const fs::path& file) {
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QString::fromStdString(file.string()));
    static_cast<QDialog*>(dialog)->accept();
}

// Answers the message boxes with the next of `buttons` each (closes any more
// of them), and keeps what each said.
struct BoxAnswers {
    explicit BoxAnswers(std::vector<QMessageBox::StandardButton> buttons)
        : answers([this, buttons = std::move(buttons)](QMessageBox* box) {
              said << box->text();
              if (static_cast<std::size_t>(said.size()) <= buttons.size())
                  box->button(buttons[static_cast<std::size_t>(said.size()) - 1])->click();
              else
                  box->reject();
          }) {}
    QStringList said;
    Answers<QMessageBox> answers;
};

// A planner whose per-user folder is a fresh temporary one.
class PlannerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(appdata.isValid());
        qputenv("APPDATA", appdata.path().toUtf8());
        open();
    }
    void TearDown() override { qunsetenv("APPDATA"); }

    // Closes the window, if one is open, and opens a new one.
    void open() {
        planner.reset();
        planner = std::make_unique<Planner>();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(planner->app.root));
    }
    // The same on a session of nothing but the example.
    void open_fresh() {
        planner.reset();
        fs::remove(state_file());
        open();
    }

    fs::path folder() const {
        return fs::path(appdata.path().toStdString()) / "Tarnwick" / "planner";
    }
    fs::path state_file() const { return folder() / "state.json"; }
    // A file of the test's own, in a folder made for it.
    fs::path file(const std::string& name) const {
        const fs::path out = fs::path(appdata.path().toStdString()) / "files";
        fs::create_directories(out);
        return out / name;
    }
    // `doc` saved as `name`.
    fs::path saved(const plan::Document& doc, const std::string& name) const {
        const fs::path path = file(name);
        plan::save_document(path, doc);
        return path;
    }
    DocumentView* view() const { return planner->extra.inner->findChild<DocumentView*>(); }

    QLabel* label(const QString& text) const { return find_label(planner->app.root, text); }
    QPushButton* button(const QString& text) const { return find_button(planner->app.root, text); }
    PlanTable* table() const { return planner->extra.inner->findChild<PlanTable*>(); }
    // The evidence line of line links that reads `text`, or null.
    QLabel* evidence(const QString& text) const {
        for (QLabel* l : planner->extra.inner->findChildren<QLabel*>("line_links"))
            if (QTextDocumentFragment::fromHtml(l->text()).toPlainText() == text) return l;
        return nullptr;
    }
    tarnkit::ui::NumberedText* lines() const {
        return dynamic_cast<tarnkit::ui::NumberedText*>(planner->list);
    }
    // The line selected in the list box, as its number and text.
    std::pair<int, QString> selected_line() const {
        return {lines()->current_line(), planner->list->textCursor().selectedText()};
    }
    // The results area's row of the finding titled `title` (null for none),
    // and the "Fix: " lines it shows.
    QWidget* finding_row(const QString& title) const {
        // The row is the nearest frame round its title that Tab stops at.
        QWidget* row = label(title);
        while (row != nullptr && !(row->focusPolicy() & Qt::TabFocus))
            row = row->parentWidget();
        return row;
    }
    static QStringList fixes_of(const QWidget* row) {
        QStringList fixes;
        for (const QLabel* l : row->findChildren<QLabel*>())
            if (l->text().startsWith("Fix: ")) fixes << l->text();
        return fixes;
    }
    static QStringList expected_fixes(const tarnkit::plan::FindingAbout& about) {
        return about.fix.empty() ? QStringList{}
                                 : QStringList{"Fix: " + QString::fromUtf8(about.fix)};
    }
    QString status() const { return planner->app.status->text(); }
    QColor status_ink() const { return ink(planner->app.status); }
    qsizetype results() const {
        return planner->extra.inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
    }
    // The rows of the table as the clipboard gets them.
    QString rows() const { return table() ? table()->all_text() : QStringLiteral("<no table>"); }

    QTemporaryDir appdata;
    std::unique_ptr<Planner> planner;
};

}  // namespace

TEST_F(PlannerTest, OpensWithTheExampleAndDescribesTheParentAsItChanges) {
    EXPECT_EQ(planner->app.root->windowTitle(), "Tarnwick Address Planner");
    EXPECT_EQ(planner->parent->text(), "10.0.0.0/16");
    EXPECT_EQ(planner->list->toPlainText(),
              "Office 500\nGuest Wi-Fi 250\nServers 120\nManagement 14\n");
    EXPECT_FALSE(planner->nibble->isChecked());
    EXPECT_EQ(results(), 0);
    const QString described =
        QString::fromUtf8("10.0.0.0/16  \u00b7  65,536 addresses  \u00b7  private (RFC 1918)");
    ASSERT_NE(label(described), nullptr);
    EXPECT_EQ(ink(label(described)), theme::INK_2);
    // Pasted or typed alike, the line follows the text; host bits are cleared.
    planner->parent->setText("2001:db8::5/64");
    const QString v6 = QString::fromUtf8(
        "2001:db8::/64  \u00b7  18,446,744,073,709,551,616 addresses  \u00b7  documentation (RFC "
        "3849)");
    ASSERT_NE(label(v6), nullptr);
    planner->parent->clear();
    QTest::keyClicks(planner->parent, "10.0.0.0/33");
    const QLabel* refused = label("An IPv4 prefix length is 0 to 32, not 33.");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(ink(refused), theme::BAD);
}

TEST_F(PlannerTest, TabTakesTheControlsInTheOrderShown) {
    // Without a document, Save and Save as are off, and Tab passes them by.
    planner->list->setPlainText("10.0.0.0/24\n");
    planner->summarise();
    QApplication::processEvents();
    planner->parent->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached = {QApplication::focusWidget()};
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget*> expected = {
        planner->parent,        planner->nibble, planner->list,       button("New"),
        button("Open\u2026"),   button("Plan"),  button("Summarise"), button("Free space"),
        button("Export\u2026"), table()};
    EXPECT_EQ(reached, expected);
    EXPECT_FALSE(button("Save")->isEnabled());
    EXPECT_FALSE(button("Save as\u2026")->isEnabled());
}

TEST_F(PlannerTest, PlanStartsAnUntitledDocumentWithEachRequestsBlockLargestFirst) {
    EXPECT_FALSE(planner->has_document());
    planner->plan();
    ASSERT_TRUE(planner->has_document());
    EXPECT_EQ(blocks_of(planner->document()),
              "10.0.0.0/23 Office\n10.0.2.0/24 Guest Wi-Fi\n10.0.3.0/25 Servers\n"
              "10.0.3.128/28 Management\n");
    EXPECT_EQ(tarnkit::ip::cidr_text(planner->document().parent), "10.0.0.0/16");
    EXPECT_EQ(planner->list->toPlainText(), "");  // the requests were placed
    EXPECT_NE(view(), nullptr);
    EXPECT_EQ(table(), nullptr);
    EXPECT_TRUE(planner->document_path().empty());
    EXPECT_TRUE(planner->modified());
    EXPECT_EQ(planner->app.root->windowTitle(),
              QString::fromUtf8("Untitled plan[*] \u2014 Tarnwick Address Planner"));
    EXPECT_TRUE(planner->app.root->isWindowModified());
    EXPECT_EQ(status(), "Placed 4 blocks in 10.0.0.0/16; 9 blocks free.");
    EXPECT_EQ(status_ink(), theme::GOOD);
    // One step: undo takes the blocks out and puts the requests back.
    planner->undo_stack->undo();
    EXPECT_TRUE(planner->document().blocks.empty());
    EXPECT_EQ(planner->list->toPlainText(), EXAMPLE_LIST);
}

TEST_F(PlannerTest, SummariseShowsTheFindingsThenTheBlocks) {
    planner->list->setPlainText(
        "10.0.0.0/25\n10.0.0.128/25  # the second half\n10.0.0.5/24\n10.0.0.0/25\n"
        "\n2001:db8::/48\n");
    planner->summarise();
    EXPECT_EQ(rows(),
              "10.0.0.0/24\t10.0.0.0\t10.0.0.255\t256\n"
              "2001:db8::/48\t2001:db8::\t2001:db8:0:ffff:ffff:ffff:ffff:ffff\t"
              "1208925819614629174706176");
    for (const char* title : {"Duplicate entries", "Host bits set", "Inside another entry"})
        EXPECT_NE(label(title), nullptr) << title;
    EXPECT_NE(label("Fix: Remove the duplicate lines."), nullptr);
    EXPECT_NE(evidence("Lines 1 and 4"), nullptr);  // the duplicates, as evidence
    EXPECT_NE(
        label("2 blocks, 256 IPv4 addresses and 1,208,925,819,614,629,174,706,176 IPv6 addresses"),
        nullptr);
    EXPECT_EQ(status(), "Summarised into 2 blocks; 3 findings.");
    EXPECT_EQ(status_ink(), theme::GOOD);
}

TEST_F(PlannerTest, FreeSpaceIsWhatTheParentHoldsBeyondTheList) {
    planner->parent->setText("10.0.0.0/24");
    planner->list->setPlainText("10.0.0.0/25\n192.168.0.0/24\n");
    planner->free_space();
    EXPECT_EQ(rows(), "10.0.0.128/25\t10.0.0.128\t10.0.0.255\t128");
    EXPECT_NE(label("Outside the parent"), nullptr);
    EXPECT_NE(label("1 block, 128 addresses"), nullptr);
    EXPECT_EQ(status(), "1 free block in 10.0.0.0/24, 128 addresses; 1 finding.");
}

TEST_F(PlannerTest, RefusalsOfTheListJobsGoToTheStatusLineAndLeaveTheResultsEmpty) {
    struct Case {
        QString parent, list;
        void (Planner::*job)();
        QString message;
    };
    const Case cases[] = {
        {"", "10.0.0.0/24\n", &Planner::free_space,
         "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48."},
        {"10.0.0.0/16", "10.0.0.0/24\n10.0.0.\n", &Planner::summarise,
         "Line 2: A number is missing between the dots (in 10.0.0.)."},
    };
    planner->summarise();  // an answer that each refusal must clear away
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        planner->parent->setText(c.parent);
        planner->list->setPlainText(c.list);
        (planner.get()->*c.job)();
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(status_ink(), theme::BAD);
        EXPECT_EQ(results(), 0);
    }
}

// A request that cannot be placed changes nothing: not the document, nor the
// list box, nor what is on show; the status line tells the kit's refusal.
TEST_F(PlannerTest, APlanThatIsRefusedChangesNothing) {
    struct Case {
        const char* what;
        QString parent, list;
    };
    const Case cases[] = {
        {"a count that is not a number", "10.20.0.0/22", "Lab 20\nServers lots\n"},
        {"no count", "10.20.0.0/22", "Lab 0\n"},
        {"more than the free space holds", "10.20.0.0/22", "A 600\nB 300\n"},
        {"a parent that is no network", "10.20.0.", "Lab 20\n"},
    };
    for (const bool with_document : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (with_document ? " into a document" : ""));
            open_fresh();
            if (with_document) planner->open_document(saved(office(), "office.json"));
            planner->list->setPlainText("10.20.0.0/24\n");
            planner->summarise();  // on show until a document action
            const qsizetype shown = results();
            const int steps = planner->undo_stack->count();
            planner->parent->setText(c.parent);
            planner->list->setPlainText(c.list);
            planner->plan();
            EXPECT_EQ(status_ink(), theme::BAD);
            std::string refusal;
            try {
                plan::place(
                    plan::Document{plan::read_parent(c.parent.toStdString()), false,
                                   with_document ? office().blocks : std::vector<plan::Block>{}},
                    c.list.toStdString());
            } catch (const tarnkit::InputError& error) {
                refusal = error.what();
            }
            EXPECT_FALSE(refusal.empty());
            EXPECT_EQ(status().toStdString(), refusal);
            EXPECT_EQ(planner->has_document(), with_document);
            EXPECT_EQ(blocks_of(planner->document()),
                      with_document ? blocks_of(office()) : std::string());
            EXPECT_EQ(planner->undo_stack->count(), steps);
            EXPECT_EQ(planner->list->toPlainText(), c.list);
            EXPECT_EQ(results(), shown);
            EXPECT_NE(table(), nullptr);
        }
    }
}

TEST_F(PlannerTest, LongListsAreWorkedOnAWorkerWithTheButtonsHeld) {
    QString list;
    for (int i = 0; i < 5000; ++i)
        list += QStringLiteral("10.%1.%2.0/24\n").arg(i / 256).arg(i % 256);
    planner->list->setPlainText(list);
    // Pressed from the keyboard, the button keeps the focus while it is busy,
    // and the focus goes on to the rows when they are shown.
    button("Summarise")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button("Summarise"), Qt::Key_Space);
    EXPECT_EQ(button("Summarise"), nullptr);  // showing "Working…" instead
    QPushButton* busy = button(QString::fromUtf8("Working\u2026"));
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->hasFocus());
    EXPECT_EQ(status(), QString::fromUtf8("Working\u2026"));
    for (const char* other : {"Plan", "Free space", "Export\u2026"})
        EXPECT_FALSE(button(QString::fromUtf8(other))->isEnabled()) << other;
    ASSERT_TRUE(QTest::qWaitFor([&] { return table() != nullptr; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), table());
    // 10.0.0.0 to 10.19.135.255: a /12, a /15, a /16, a /17 and a /21.
    EXPECT_EQ(rows().count('\n') + 1, 5);
    EXPECT_EQ(table()->text(4, 0), "10.19.128.0/21");
    EXPECT_EQ(status(), "Summarised into 5 blocks.");
    for (const char* any : {"Plan", "Summarise", "Free space", "Export\u2026"})
        EXPECT_TRUE(button(QString::fromUtf8(any))->isEnabled()) << any;
    // A refusal comes back the same way.
    planner->list->setPlainText(list + "nonsense\n");
    planner->summarise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("Summarise") != nullptr; }, 10000));
    EXPECT_EQ(status(), "Line 5001: nonsense is not an IPv4 or IPv6 address.");
    EXPECT_EQ(status_ink(), theme::BAD);
    EXPECT_EQ(results(), 0);
    EXPECT_TRUE(planner->list->hasFocus());  // on the refused line, which it selects
}

TEST_F(PlannerTest, ARefusedParentIsMarkedUnderItsEntryUntilItReads) {
    const QString described =
        QString::fromUtf8("10.0.0.0/16  \u00b7  65,536 addresses  \u00b7  private (RFC 1918)");
    planner->parent->setText("10.0.0.0/33");
    EXPECT_EQ(tarnkit::ui::refusal(planner->parent), "An IPv4 prefix length is 0 to 32, not 33.");
    EXPECT_EQ(label(described), nullptr);
    // The status line tells of it too, and it is the entry's description.
    EXPECT_EQ(status(), "An IPv4 prefix length is 0 to 32, not 33.");
    EXPECT_EQ(status_ink(), theme::BAD);
    EXPECT_EQ(planner->parent->accessibleDescription(),
              "An IPv4 prefix length is 0 to 32, not 33.");
    planner->parent->setText("10.0.0.0/16");
    EXPECT_TRUE(tarnkit::ui::refusal(planner->parent).isEmpty());
    EXPECT_NE(label(described), nullptr);
    EXPECT_EQ(planner->parent->accessibleDescription(), described);
    EXPECT_EQ(status(), "Ready");  // the refusal no longer stands
    // What a job told stays when a later refusal is mended.
    planner->parent->setText("10.0.0.0/33");
    planner->list->setPlainText("10.0.0.0/24\n");
    planner->summarise();
    planner->parent->setText("10.0.0.0/16");
    EXPECT_EQ(status(), "Summarised into 1 block.");
}

// A refusal "Line N: ..." selects line N in the box, in view; when the line
// reads for another job, the status line says so after the refusal.
TEST_F(PlannerTest, ARefusedLineIsSelectedAndSaysWhichJobItReadsFor) {
    const QString request = " This line reads as a request: press Plan to place it.";
    const QString entry =
        " This line reads as a network, an address or a range: press Summarise or Free space to "
        "work on it.";
    struct Case {
        QString list;
        void (Planner::*job)();
        int line;
        QString words;
    };
    const Case cases[] = {
        {"# the office\nServers 60\nPrinters 10\n", &Planner::summarise, 2, request},
        {"10.0.0.0/24\n60\n", &Planner::free_space, 2, request},
        {"Office 500\n10.0.0.1-10.0.0.9\n", &Planner::plan, 2, entry},
        {"10.0.0.0/24\nnonsense\n", &Planner::summarise, 2, ""},
        {"Lab 20\nServers lots\n", &Planner::plan, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        open_fresh();
        planner->list->setPlainText(c.list);
        planner->parent->setFocus();
        (planner.get()->*c.job)();
        const QString text = c.list.split('\n')[c.line - 1];
        EXPECT_EQ(selected_line(), std::make_pair(c.line, text));
        EXPECT_TRUE(planner->list->hasFocus());
        EXPECT_EQ(status_ink(), theme::BAD);
        ASSERT_TRUE(status().startsWith(QStringLiteral("Line %1: ").arg(c.line)));
        // The refusal itself first, as the kit words it.
        std::string refusal;
        try {
            if (c.job == &Planner::plan)
                plan::place(plan::Document{plan::read_parent("10.0.0.0/16"), false, {}},
                            c.list.toStdString());
            else
                plan::summarise(c.list.toStdString());
        } catch (const tarnkit::InputError& error) {
            refusal = error.what();
        }
        EXPECT_EQ(status(), QString::fromStdString(refusal) + c.words);
    }
    // Far down a long list, worked on the worker, the line is brought into view.
    QString list;
    for (int i = 0; i < 5000; ++i)
        list += QStringLiteral("10.%1.%2.0/24\n").arg(i / 256).arg(i % 256);
    list += "Servers 60\n";
    planner->list->setPlainText(list);
    planner->summarise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("Summarise") != nullptr; }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(selected_line(), std::make_pair(5001, QStringLiteral("Servers 60")));
    const std::vector<int> shown = lines()->numbers_in_view();
    EXPECT_NE(std::find(shown.begin(), shown.end(), 5001), shown.end());
    EXPECT_TRUE(status().endsWith(request));
}

TEST_F(PlannerTest, AFindingsLineNumbersSelectTheirLines) {
    // 50 networks, each twice: "Duplicate entries" names 40 lines, links 60 more.
    QString list;
    for (int i = 0; i < 100; ++i)
        list += QStringLiteral("10.0.%1.0/24\n").arg(i % 50);
    planner->list->setPlainText(list);
    planner->summarise();
    QLabel* links = nullptr;
    for (QLabel* l : planner->extra.inner->findChildren<QLabel*>("line_links"))
        if (QTextDocumentFragment::fromHtml(l->text()).toPlainText().endsWith(" and 60 more"))
            links = l;
    ASSERT_NE(links, nullptr);
    emit links->linkActivated("2");  // the third line named: 3
    EXPECT_EQ(selected_line(), std::make_pair(3, QStringLiteral("10.0.2.0/24")));
    EXPECT_TRUE(planner->list->hasFocus());
    emit links->linkActivated("more");
    auto* view = links->findChild<QListView*>("lines");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->rowCount(), 100);
    emit view->clicked(view->model()->index(99, 0));
    EXPECT_EQ(selected_line(), std::make_pair(100, QStringLiteral("10.0.49.0/24")));
}

TEST_F(PlannerTest, TheEmptyListsHintTellsTheLinesOfTheJobLastUsed) {
    struct Case {
        void (Planner::*job)();
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {&Planner::summarise, {"summarise", "10.0.0.0/24", "10.0.0.5", "10.0.0.1-10.0.0.9", "#"}},
        {&Planner::free_space, {"free", "10.0.0.0/24", "10.0.0.5", "10.0.0.1-10.0.0.9", "#"}},
        {&Planner::plan, {"Servers 60", "(60)", "Uplink /30", "DMZ 10.0.5.0/24", "#"}},
    };
    // The hint is the box's description too, which screen readers read.
    const auto tells = [&](const std::vector<const char*>& words) {
        for (const char* word : words)
            EXPECT_TRUE(planner->list->placeholderText().contains(word)) << word;
        EXPECT_EQ(planner->list->accessibleDescription(), planner->list->placeholderText());
    };
    tells(cases[2].words);  // Plan at first
    for (const Case& c : cases) {
        planner->list->clear();
        (planner.get()->*c.job)();
        tells(c.words);
    }
    // Kept with the session: a window that runs Summarise again tells of its lines.
    planner->list->setPlainText("10.0.0.0/24\n");
    planner->summarise();
    open();
    tells(cases[0].words);
}

TEST(MeantFor, ALineReadsAsARequestAsAnEntryOrAsBoth) {
    struct Case {
        const char* line;
        Job job;
    };
    const Case cases[] = {
        {"Servers 60", Job::plan},
        {"60", Job::plan},
        {"Uplink /30", Job::plan},
        {"DMZ 2001:db8::/64", Job::plan},
        {"10.0.0.1-10.0.0.9", Job::summarise},
        // Spaced, a range is also a request named "10.0.0.1 –" for 10.0.0.9.
        {"10.0.0.1 \u2013 10.0.0.9", Job::none},
        {"10.0.0.5/24", Job::summarise},  // host bits: a finding of a list, refused in a plan
        {"10.0.0.0/24", Job::none},       // an exact block as well
        {"2001:db8::/48", Job::none},
        {"nonsense", Job::none},
        {"Servers lots", Job::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meant_for(c.line), c.job) << c.line;
}

TEST_F(PlannerTest, TheInputsAndTheLastJobAreKeptBetweenRuns) {
    planner->parent->setText("192.168.0.0/24");
    planner->list->setPlainText("192.168.0.0/26\n192.168.0.64/26\n");
    planner->nibble->setChecked(true);
    planner->summarise();
    open();
    EXPECT_EQ(planner->parent->text(), "192.168.0.0/24");
    EXPECT_EQ(planner->list->toPlainText(), "192.168.0.0/26\n192.168.0.64/26\n");
    EXPECT_TRUE(planner->nibble->isChecked());
    EXPECT_EQ(rows(), "192.168.0.0/25\t192.168.0.0\t192.168.0.127\t128");
    EXPECT_FALSE(planner->has_document());
}

// The session file of a planner from before documents: its inputs come back,
// and its last list job runs again; a plan job of then is not run, which
// would empty the list box.
TEST_F(PlannerTest, AnEarlierPlannersStateIsRestored) {
    struct Case {
        const char* job;
        bool table;
    };
    for (const Case c : {Case{"summarise", true}, Case{"free", true}, Case{"plan", false}}) {
        SCOPED_TRACE(c.job);
        planner.reset();
        write_bytes(state_file(),
                    std::string(R"({"parent": "10.9.0.0/16", "list": "10.9.0.0/24\n", )") +
                        R"("nibble": true, "job": ")" + c.job + R"("})");
        open();
        EXPECT_EQ(planner->parent->text(), "10.9.0.0/16");
        EXPECT_EQ(planner->list->toPlainText(), "10.9.0.0/24\n");
        EXPECT_TRUE(planner->nibble->isChecked());
        EXPECT_FALSE(planner->has_document());
        EXPECT_EQ(table() != nullptr, c.table);
        EXPECT_FALSE(fs::exists(state_file().string() + ".unreadable"));
    }
}

// A session file that cannot be read is never written over: it is set aside
// under a name of its own, the window starts on the example and says so once.
TEST_F(PlannerTest, AnUnreadableSessionIsSetAsideAndToldOnce) {
    const char* texts[] = {
        "{not json",
        "[1, 2]",
        R"({"parent": 5, "list": null, "job": "x"})",
        R"({"parent": "10.0.0.0/8", "document": {"format": "something else"}})",
        R"({"parent": "10.0.0.0/8", "document": [], "path": "x"})",
    };
    std::vector<std::string> kept;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        planner.reset();
        write_bytes(state_file(), text);
        open();
        EXPECT_EQ(planner->parent->text(), "10.0.0.0/16");
        EXPECT_EQ(planner->list->toPlainText(), EXAMPLE_LIST);
        EXPECT_FALSE(planner->has_document());
        EXPECT_EQ(results(), 0);
        const std::string aside =
            "state.json.unreadable" +
            (kept.empty() ? std::string() : "-" + std::to_string(kept.size() + 1));
        EXPECT_EQ(status().toStdString(),
                  "The saved session could not be read; it was kept as " + aside + ".");
        EXPECT_EQ(status_ink(), theme::WARN);
        kept.push_back(aside);
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(read_bytes(folder() / kept[i]), texts[i]) << kept[i];
    // The next start reads what this window kept, and says nothing of it.
    planner->parent->setText("10.1.0.0/16");
    open();
    EXPECT_EQ(planner->parent->text(), "10.1.0.0/16");
    EXPECT_EQ(status(), "Ready");
}

TEST_F(PlannerTest, ExportWritesTheLastAnswerAsCsvOrJson) {
    const fs::path folder = fs::path(appdata.path().toStdString()) / "out";
    EXPECT_THROW(planner->export_to(folder / "plan.csv"), tarnkit::InputError);
    planner->list->setPlainText("10.0.0.0/25\n10.0.0.128/25\n");
    planner->summarise();
    planner->export_to(folder / "summary.csv");
    EXPECT_EQ(read_bytes(folder / "summary.csv"),
              "network,first_address,last_address,addresses\r\n"
              "10.0.0.0/24,10.0.0.0,10.0.0.255,256\r\n");
    planner->export_to(folder / "summary.JSON");
    const auto json = tarnkit::json::read(read_bytes(folder / "summary.JSON"));
    EXPECT_EQ(json["networks"], nlohmann::ordered_json::array({"10.0.0.0/24"}));
    // A file that cannot be written fails and leaves no file behind.
    std::ofstream(folder / "blocker") << "a file, not a folder";
    EXPECT_THROW(planner->export_to(folder / "blocker" / "x.csv"), std::exception);
    // Through the button, the reason comes in a message box and in the status line.
    const Answers<QFileDialog> pick(
        [&](QFileDialog* dialog) { choose(dialog, folder / "blocker" / "x.csv"); });
    BoxAnswers boxes({QMessageBox::Ok});
    QTest::mouseClick(button("Export\u2026"), Qt::LeftButton);
    ASSERT_EQ(boxes.said.size(), 1);
    EXPECT_TRUE(boxes.said[0].startsWith("Could not save ")) << boxes.said[0].toStdString();
    EXPECT_EQ(status(), boxes.said[0]);
    EXPECT_EQ(status_ink(), theme::BAD);
}

TEST_F(PlannerTest, EachFindingShowsTheFixOfItsKind) {
    planner->parent->setText("10.0.0.0/24");
    planner->list->setPlainText(
        "10.0.0.0/25\n10.0.0.0/25\n10.0.0.5/30\n10.0.0.200-10.0.0.210\n10.0.0.205-10.0.0.220\n"
        "10.0.0.64/26\n192.168.0.0/24\n");
    planner->free_space();
    using tarnkit::plan::FindingKind;
    for (FindingKind kind : {FindingKind::outside_parent, FindingKind::overlapping,
                             FindingKind::duplicate, FindingKind::host_bits, FindingKind::inside}) {
        const tarnkit::plan::FindingAbout& about = tarnkit::plan::finding_about(kind);
        SCOPED_TRACE(std::string(about.title));
        const QWidget* row = finding_row(QString::fromUtf8(about.title));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(fixes_of(row), expected_fixes(about));
    }
}

// A document's findings come before its view like a list's, each with the
// fix of its kind, the blocks they are about named; they follow each edit.
TEST_F(PlannerTest, TheDocumentsFindingsStandAboveItsView) {
    // What the answer of a plan hands the window.
    plan::Plan made;
    made.findings.push_back({plan::FindingKind::duplicate_names,
                             "notice",
                             "Duplicate names",
                             "Lab on lines 1 and 2.",
                             {1, 2}});
    const PlanAnswer answer{PlanJob{tarnkit::ip::read_network("10.0.0.0/24"), made}};
    ASSERT_EQ(answer.findings().size(), 1u);
    EXPECT_EQ(answer.findings()[0].title, "Duplicate names");

    planner->parent->setText("10.20.0.0/22");
    planner->list->setPlainText("Lab 20\nLab 20\n");
    planner->plan();
    QApplication::processEvents();
    const plan::FindingAbout& about = plan::finding_about(plan::FindingKind::duplicate_names);
    const QWidget* row = label(QString::fromUtf8(about.title));
    ASSERT_NE(row, nullptr);
    while (row->parentWidget()->objectName() != "findings")
        row = row->parentWidget();
    EXPECT_EQ(fixes_of(row), expected_fixes(about));
    EXPECT_LT(row->mapTo(planner->extra.inner, QPoint()).y(), view()->geometry().top());
    EXPECT_NE(label("Blocks 1 and 2"), nullptr);  // the names given twice
    // Undone, the document holds no name twice, and the finding is gone.
    planner->undo_stack->undo();
    QApplication::processEvents();
    EXPECT_EQ(label(QString::fromUtf8(about.title)), nullptr);
}

// The planner's files are the command line's: the kit's writers over the same
// job, or the same document.
TEST_F(PlannerTest, ExportIsTheCommandLinesDocumentForEachJob) {
    namespace report = tarnkit::report;
    using Write = std::function<void(report::Out&, bool json)>;
    struct Case {
        const char* name;
        void (Planner::*job)();
        QString parent, list;
        Write write;
    };
    const std::string parent = "10.1.0.7/22";  // host bits set, as a person may type it
    const std::string requests = "Web, \"front\" 300\nDb 60\nLink /30\n";
    const std::string entries = "10.1.0.0/24\n10.1.0.0/24\n10.1.2.9\n2001:db8::/127\n10.9.0.0/16\n";
    const Case cases[] = {
        {"plan", &Planner::plan, QString::fromStdString(parent), QString::fromStdString(requests),
         [&](report::Out& out, bool json) {
             const plan::Document d =
                 plan::place(plan::Document{plan::read_parent(parent), false, {}}, requests);
             json ? report::write_document_json(d, plan::free_blocks(d), plan::check(d), out)
                  : report::write_document_csv(d, plan::free_blocks(d), out);
         }},
        {"summarise", &Planner::summarise, QString::fromStdString(parent),
         QString::fromStdString(entries),
         [&](report::Out& out, bool json) {
             const plan::Summary s = plan::summarise(entries);
             json ? report::write_summary_json(s, out) : report::write_summary_csv(s, out);
         }},
        {"free", &Planner::free_space, QString::fromStdString(parent),
         QString::fromStdString(entries),
         [&](report::Out& out, bool json) {
             const plan::FreeSpace f = plan::free_space(parent, entries);
             json ? report::write_free_json(plan::read_parent(parent), f, out)
                  : report::write_free_csv(f, out);
         }},
    };
    const fs::path folder = fs::path(appdata.path().toStdString()) / "out";
    for (const Case& c : cases) {
        planner->parent->setText(c.parent);
        planner->list->setPlainText(c.list);
        (planner.get()->*c.job)();
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (json ? " as JSON" : " as CSV"));
            const fs::path file = folder / (std::string(c.name) + (json ? ".json" : ".csv"));
            planner->export_to(file);
            report::Out expected;
            c.write(expected, json);
            EXPECT_EQ(read_bytes(file), expected.text);
        }
    }
    // What the documents hold of the parent is its network, not the text typed.
    EXPECT_NE(read_bytes(folder / "free.json").find("\"parent\": \"10.1.0.0/22\""),
              std::string::npos);
}

// An answer of more blocks than a widget is tall enough to show at once comes
// in pages of rows: every block is reached, and no widget or text is made for
// each.
TEST_F(PlannerTest, AMillionBlocksAreShownPageByPage) {
    // A range from the second to the last but one address of a /32 is 190
    // blocks; 5,400 of them, 1,026,000.
    std::string list;
    for (int i = 0; i < 5400; ++i)
        list += QStringLiteral("2001:%1::1 - 2001:%1:ffff:ffff:ffff:ffff:ffff:fffe\n")
                    .arg(i, 0, 16)
                    .toStdString();
    const std::vector<tarnkit::ip::Network> blocks = tarnkit::plan::summarise(list).networks;
    ASSERT_EQ(blocks.size(), 1'026'000u);
    planner->list->setPlainText(QString::fromStdString(list));
    planner->summarise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table() != nullptr; }, 60000));
    EXPECT_EQ(status(), "Summarised into 1,026,000 blocks.");
    const QLabel* page = planner->extra.inner->findChild<QLabel*>("page");
    ASSERT_NE(page, nullptr);
    EXPECT_LT(planner->extra.inner->findChildren<QWidget*>().size(), 40);

    // The page of `rows` rows from block `first` on.
    const auto expect_page = [&](const char* shown, std::size_t first, int rows) {
        SCOPED_TRACE(shown);
        QApplication::processEvents();
        EXPECT_EQ(page->text(), shown);
        ASSERT_EQ(table()->row_count(), rows);
        // The table is as tall as its rows: none lies past its bottom.
        EXPECT_EQ(table()->height(), rows * table()->pitch());
        const auto cidr = [&](std::size_t at) {
            return QString::fromStdString(tarnkit::ip::cidr_text(blocks[at]));
        };
        EXPECT_EQ(table()->text(0, 0), cidr(first));
        EXPECT_EQ(table()->text(rows - 1, 0), cidr(first + static_cast<std::size_t>(rows) - 1));
        EXPECT_EQ(button("Previous rows")->isEnabled(), first > 0);
        EXPECT_EQ(button("Next rows")->isEnabled(), first + PlanTable::PAGE_ROWS < blocks.size());
    };
    ASSERT_EQ(PlanTable::PAGE_ROWS, 250'000u);
    expect_page("Rows 1 to 250,000 of 1,026,000", 0, 250'000);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(button("Next rows"), Qt::LeftButton);
    expect_page("Rows 1,000,001 to 1,026,000 of 1,026,000", 1'000'000, 26'000);
    EXPECT_EQ(table()->text(25'999, 0), "2001:1517:ffff:ffff:ffff:ffff:ffff:fffe/128");
    QTest::mouseClick(button("Previous rows"), Qt::LeftButton);
    expect_page("Rows 750,001 to 1,000,000 of 1,026,000", 750'000, 250'000);

    // A smaller answer after it has no pages.
    planner->list->setPlainText("10.0.0.0/24\n");
    planner->summarise();
    EXPECT_EQ(planner->extra.inner->findChild<QLabel*>("page"), nullptr);
    EXPECT_EQ(button("Next rows"), nullptr);
}

// ---- Plan documents --------------------------------------------------------

// Saved, a document is its file's name in the title with no unsaved mark;
// each edit marks it, and undoing back to the saved state unmarks it.
TEST_F(PlannerTest, SaveNamesTheDocumentAndTheTitleMarksUnsavedChanges) {
    const QString title_end = QString::fromUtf8("[*] \u2014 Tarnwick Address Planner");
    planner->parent->setText("10.20.0.0/22");
    planner->list->setPlainText("Lab 20\n");
    planner->plan();
    const fs::path path = file("office.json");
    planner->save_document(path);
    EXPECT_EQ(planner->document_path(), path);
    EXPECT_FALSE(planner->modified());
    EXPECT_EQ(planner->app.root->windowTitle(), "office.json" + title_end);
    EXPECT_FALSE(planner->app.root->isWindowModified());
    EXPECT_EQ(status(), "Saved to " + QString::fromStdString(path.string()));
    EXPECT_EQ(status_ink(), theme::GOOD);
    EXPECT_EQ(read_bytes(path), plan::document_text(planner->document()));
    EXPECT_TRUE(button("Save")->isEnabled());

    planner->list->setPlainText("Ops 10\n");
    planner->plan();
    EXPECT_TRUE(planner->modified());
    EXPECT_TRUE(planner->app.root->isWindowModified());
    planner->undo_stack->undo();
    EXPECT_FALSE(planner->modified());
    EXPECT_FALSE(planner->app.root->isWindowModified());

    // Opened in a new window, it is the same document, unchanged.
    const std::string blocks = blocks_of(planner->document());
    open();
    planner->list->setPlainText("");
    planner->open_document(path);
    EXPECT_EQ(blocks_of(planner->document()), blocks);
    EXPECT_EQ(planner->document_path(), path);
    EXPECT_FALSE(planner->modified());
    EXPECT_EQ(planner->parent->text(), "10.20.0.0/22");  // the entry follows the document
    EXPECT_NE(view(), nullptr);
}

// A save that fails says why and leaves everything as it was: the document
// still open, still marked unsaved, its file unchanged; never "Saved".
TEST_F(PlannerTest, AFailedSaveLeavesTheDocumentUnsaved) {
    planner->open_document(saved(office(), "office.json"));
    planner->list->setPlainText("Lab 20\n");
    planner->plan();
    ASSERT_TRUE(planner->modified());
    write_bytes(file("blocker"), "a file, not a folder");
    fs::create_directories(file("a folder"));
    for (const fs::path& target : {file("blocker") / "plan.json", file("a folder")}) {
        SCOPED_TRACE(target.string());
        EXPECT_THROW(planner->save_document(target), std::exception);
        EXPECT_TRUE(
            status().startsWith("Could not save " + QString::fromStdString(target.string())))
            << status().toStdString();
        EXPECT_EQ(status_ink(), theme::BAD);
        EXPECT_TRUE(planner->modified());
        EXPECT_TRUE(planner->app.root->isWindowModified());
        EXPECT_EQ(planner->document_path(), file("office.json"));
    }
    EXPECT_EQ(read_bytes(file("office.json")), plan::document_text(office()));
    // Through the button, the reason comes in a message box too.
    planner->open_document(saved(office(), "second.json"));
    planner->list->setPlainText("Lab 20\n");
    planner->plan();
    fs::remove(file("second.json"));
    fs::create_directories(file("second.json"));  // a folder where the file was
    BoxAnswers boxes({QMessageBox::Ok});
    QTest::mouseClick(button("Save"), Qt::LeftButton);
    ASSERT_EQ(boxes.said.size(), 1);
    EXPECT_TRUE(boxes.said[0].startsWith("Could not save ")) << boxes.said[0].toStdString();
    EXPECT_TRUE(planner->modified());
}

// Closing the window, New and Open with unsaved changes ask first: Save
// saves, then goes on; Discard goes on; Cancel leaves all as it was.
TEST_F(PlannerTest, UnsavedChangesAreAskedAboutBeforeTheyAreClosed) {
    enum class Action { close, new_document, open };
    struct Case {
        const char* what;
        Action action;
        QMessageBox::StandardButton answer;
        bool goes_on;  // the window closes, or the other document comes
        bool saved;
    };
    const Case cases[] = {
        {"close, save", Action::close, QMessageBox::Save, true, true},
        {"close, discard", Action::close, QMessageBox::Discard, true, false},
        {"close, cancel", Action::close, QMessageBox::Cancel, false, false},
        {"new, save", Action::new_document, QMessageBox::Save, true, true},
        {"new, discard", Action::new_document, QMessageBox::Discard, true, false},
        {"new, cancel", Action::new_document, QMessageBox::Cancel, false, false},
        {"open, discard", Action::open, QMessageBox::Discard, true, false},
        {"open, cancel", Action::open, QMessageBox::Cancel, false, false},
    };
    const fs::path other =
        saved(plan::Document{tarnkit::ip::read_network("10.9.0.0/16"), false, {}}, "other.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_fresh();
        const fs::path path = saved(office(), "office.json");
        planner->open_document(path);
        planner->list->setPlainText("Lab 20\n");
        planner->plan();
        const std::string edited = blocks_of(planner->document());
        BoxAnswers boxes({c.answer});
        switch (c.action) {
            case Action::close:
                planner->app.root->close();
                EXPECT_EQ(planner->app.root->isVisible(), !c.goes_on);
                break;
            case Action::new_document:
                QTest::keyClick(planner->app.root, Qt::Key_N, Qt::ControlModifier);
                EXPECT_EQ(planner->document_path().empty(), c.goes_on);
                break;
            case Action::open: {
                // The file dialog answered with the other document.
                const Answers<QFileDialog> pick(
                    [&](QFileDialog* dialog) { choose(dialog, other); });
                QTest::keyClick(planner->app.root, Qt::Key_O, Qt::ControlModifier);
                EXPECT_EQ(planner->document_path() == other, c.goes_on);
                break;
            }
        }
        ASSERT_EQ(boxes.said.size(), 1);
        EXPECT_EQ(boxes.said[0], "Save the changes to office.json?");
        EXPECT_EQ(blocks_of(plan::load_document(path)), c.saved ? edited : blocks_of(office()));
        if (!c.goes_on) {
            EXPECT_TRUE(planner->modified());
            EXPECT_EQ(blocks_of(planner->document()), edited);
        }
    }
    // Nothing unsaved: no question.
    open();
    planner->open_document(other);
    BoxAnswers none({});
    planner->app.root->close();
    EXPECT_FALSE(planner->app.root->isVisible());
    EXPECT_TRUE(none.said.empty());
}

// Save and Save as from their keys: Save asks for a file only while the plan
// has none, Save as each time, offering the name it has.
TEST_F(PlannerTest, TheSaveKeysAskForAFileWhereTheyMust) {
    struct Case {
        const char* keys;
        const char* offered;  // the name the file dialog offers; none for no dialog
        const char* saved_to;
    };
    const Case cases[] = {
        {"Ctrl+S", "plan.json", "first.json"},
        {"Ctrl+S", nullptr, "first.json"},
        {"Ctrl+Shift+S", "first.json", "second.json"},
        {"Ctrl+S", nullptr, "second.json"},
    };
    planner->parent->setText("10.20.0.0/22");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " to " + c.saved_to);
        planner->list->setPlainText("Lab 5\n");
        planner->plan();  // a change to save
        ASSERT_TRUE(planner->modified());
        QStringList offered;
        const Answers<QFileDialog> pick([&](QFileDialog* dialog) {
            offered << dialog->findChild<QLineEdit*>()->text();
            choose(dialog, file(c.saved_to));
        });
        // Active again, as the window is once the dialog before has closed.
        planner->app.root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(planner->app.root));
        QTest::keySequence(planner->app.root, QKeySequence(QString::fromLatin1(c.keys)));
        EXPECT_EQ(offered, c.offered ? QStringList{c.offered} : QStringList{});
        EXPECT_EQ(planner->document_path(), file(c.saved_to));
        EXPECT_FALSE(planner->modified());
        EXPECT_EQ(read_bytes(file(c.saved_to)), plan::document_text(planner->document()));
    }
}

// Plan grows the document: its blocks stay where they are, the requests get
// free space; the box is emptied, and undo puts the requests back.
TEST_F(PlannerTest, PlanPlacesTheRequestsIntoTheOpenDocument) {
    planner->open_document(saved(office(), "office.json"));
    planner->list->setPlainText("Lab 100\nOps 20\n");
    planner->plan();
    const plan::Document& doc = planner->document();
    for (const plan::Block& kept : office().blocks) {
        SCOPED_TRACE(tarnkit::ip::cidr_text(kept.network));
        const auto found = std::find_if(doc.blocks.begin(), doc.blocks.end(),
                                        [&](const auto& b) { return b.network == kept.network; });
        ASSERT_NE(found, doc.blocks.end());
        EXPECT_EQ(found->name, kept.name);
        EXPECT_EQ(found->note, kept.note);
        EXPECT_EQ(found->status, kept.status);
    }
    EXPECT_EQ(doc.blocks.size(), office().blocks.size() + 2);
    EXPECT_EQ(planner->list->toPlainText(), "");
    EXPECT_EQ(planner->undo_stack->count(), 1);
    EXPECT_TRUE(planner->modified());
    planner->undo_stack->undo();
    EXPECT_EQ(blocks_of(planner->document()), blocks_of(office()));
    EXPECT_EQ(planner->list->toPlainText(), "Lab 100\nOps 20\n");
    EXPECT_FALSE(planner->modified());
    planner->undo_stack->redo();
    EXPECT_EQ(planner->list->toPlainText(), "");
    EXPECT_EQ(planner->document().blocks.size(), office().blocks.size() + 2);
    // A list job's answer shows in its place; the next document action shows
    // the document again.
    planner->list->setPlainText("10.20.0.0/24\n");
    planner->summarise();
    EXPECT_EQ(view(), nullptr);
    EXPECT_TRUE(planner->has_document());
    planner->undo_stack->undo();
    EXPECT_NE(view(), nullptr);
    EXPECT_EQ(table(), nullptr);
}

// The keys of undo and redo work the document's steps, except in a text
// entry, which keeps its own.
TEST_F(PlannerTest, UndoAndRedoKeysWorkTheDocumentOutsideTheTextEntries) {
    planner->open_document(saved(office(), "office.json"));
    planner->list->setPlainText("Lab 100\n");
    planner->plan();
    struct Case {
        const char* keys;
        int index;  // of the undo stack after them
    };
    const Case cases[] = {
        {"Ctrl+Z", 0},
        {"Ctrl+Shift+Z", 1},
        {"Ctrl+Z", 0},
        {"Ctrl+Y", 1},
    };
    button("Plan")->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        QTest::keySequence(planner->app.root, QKeySequence(QString::fromLatin1(c.keys)));
        EXPECT_EQ(planner->undo_stack->index(), c.index);
    }
    // In the parent entry, Ctrl+Z undoes the typing, not the plan.
    planner->parent->setFocus();
    planner->parent->end(false);
    QTest::keyClicks(planner->parent, "5");
    EXPECT_EQ(planner->parent->text(), "10.20.0.0/225");
    QTest::keyClick(planner->parent, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(planner->parent->text(), "10.20.0.0/22");
    EXPECT_EQ(planner->undo_stack->index(), 1);
    planner->list->setFocus();
    QTest::keyClick(planner->list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(planner->undo_stack->index(), 1);
}

// Open takes each kind of file that the planner and the command line write.
TEST_F(PlannerTest, OpenTakesEachKindOfFileTheToolsWrite) {
    namespace report = tarnkit::report;
    const std::string requests = "Web 100\nDb 20\n";
    const plan::Plan made = plan::allocate("10.30.0.0/24", requests);
    report::Out plan_csv, plan_json, summary_csv, free_json;
    report::write_plan_csv(made, plan_csv);
    report::write_plan_json(plan::read_parent("10.30.0.0/24"), made, plan_json);
    report::write_summary_csv(plan::summarise("10.30.0.0/25\n10.30.0.128/25\n"), summary_csv);
    report::write_free_json(plan::read_parent("10.30.0.0/24"),
                            plan::free_space("10.30.0.0/24", "10.30.0.0/25\n"), free_json);
    write_bytes(file("plan.csv"), plan_csv.text);
    write_bytes(file("plan.json"), plan_json.text);
    write_bytes(file("summary.csv"), summary_csv.text);
    write_bytes(file("free.json"), free_json.text);
    saved(office(), "office.json");

    struct Case {
        const char* name;
        bool document;   // opens as a document
        bool untitled;   // ... a new untitled one, unsaved
        QString parent;  // the parent entry after it
        QString list;    // the list box after it (for a document: as before)
    };
    const Case cases[] = {
        {"office.json", true, false, "10.20.0.0/22", "before\n"},
        {"plan.csv", true, true, "10.30.0.0/24", "before\n"},
        {"plan.json", true, true, "10.30.0.0/24", "before\n"},
        {"summary.csv", false, false, "10.1.0.0/16", "10.30.0.0/24\n"},
        {"free.json", false, false, "10.30.0.0/24", "10.30.0.128/25\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_fresh();
        planner->parent->setText("10.1.0.0/16");
        planner->list->setPlainText("before\n");
        planner->open_document(file(c.name));
        EXPECT_EQ(planner->has_document(), c.document);
        EXPECT_EQ(planner->parent->text(), c.parent);
        EXPECT_EQ(planner->list->toPlainText(), c.list);
        EXPECT_EQ(status_ink(), theme::GOOD) << status().toStdString();
        if (!c.document) continue;
        EXPECT_EQ(planner->modified(), c.untitled);
        EXPECT_EQ(planner->document_path().empty(), c.untitled);
        if (c.untitled) {
            EXPECT_EQ(blocks_of(planner->document()), "10.30.0.0/25 Web\n10.30.0.128/27 Db\n");
            EXPECT_EQ(planner->app.root->windowTitle().left(14), "Untitled plan[");
        }
    }
    // A file it cannot read: the refusal, and nothing changed.
    planner->open_document(file("office.json"));
    write_bytes(file("junk.json"), "{\"format\": \"something\"}");
    for (const char* name : {"junk.json", "missing.json"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(planner->open_document(file(name)), tarnkit::InputError);
        EXPECT_EQ(status_ink(), theme::BAD);
        EXPECT_FALSE(status().isEmpty());
        EXPECT_EQ(planner->document_path(), file("office.json"));
        EXPECT_EQ(blocks_of(planner->document()), blocks_of(office()));
    }
}

// A document open in one window opens read-only in another until the first
// lets it go; saved under another name, it is that window's own.
TEST_F(PlannerTest, ADocumentOpenInAnotherWindowIsReadOnlyUntilItIsClosed) {
    const fs::path path = saved(office(), "office.json");
    planner->open_document(path);
    auto second = std::make_unique<Planner>();
    EXPECT_NE(second->session_file(), planner->session_file());
    second->open_document(path);
    EXPECT_TRUE(second->read_only());
    EXPECT_FALSE(planner->read_only());
    EXPECT_TRUE(second->app.status->text().contains("open in another planner window"));
    const auto second_button = [&](const QString& text) {
        return find_button(second->app.root, text);
    };
    EXPECT_FALSE(second_button("Save")->isEnabled());
    EXPECT_TRUE(second_button("Save as\u2026")->isEnabled());
    EXPECT_THROW(second->save_document(path), tarnkit::InputError);
    second->list->setPlainText("Lab 20\n");
    second->plan();
    EXPECT_EQ(blocks_of(second->document()), blocks_of(office()));
    EXPECT_EQ(second->list->toPlainText(), "Lab 20\n");
    // Nor can the first window save over a file that the second holds.
    const fs::path copy = file("copy.json");
    second->save_document(copy);
    EXPECT_FALSE(second->read_only());
    EXPECT_THROW(planner->save_document(copy), tarnkit::InputError);

    // Let go when its window closes: the other finds it free within a second or so.
    second->open_document(path);
    ASSERT_TRUE(second->read_only());
    planner->app.root->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second->read_only(); }, 5000));
    EXPECT_EQ(second->app.status->text(),
              "office.json is no longer open in another window: it can be edited here now.");
    EXPECT_TRUE(second_button("Save")->isEnabled());
    second->plan();
    EXPECT_EQ(second->document().blocks.size(), office().blocks.size() + 1);
}

// ---- Sessions ----------------------------------------------------------------

// Every edit reaches the session file within a second or so, without the
// window closing; what comes back is the window as it was, a document with
// unsaved changes still marked.
TEST_F(PlannerTest, EachEditIsKeptInTheSessionWithinASecond) {
    planner->open_document(saved(office(), "office.json"));
    planner->list->setPlainText("Lab 20\n");
    planner->plan();
    QTest::keyClicks(planner->list, "Typed 5");
    planner->nibble->setChecked(true);
    const auto kept = [&] {
        const auto json = tarnkit::load_json(state_file());
        return json.value("list", "") == "Typed 5" && json.value("nibble", false) &&
               json.value("modified", false);
    };
    EXPECT_TRUE(QTest::qWaitFor(kept, 3000)) << read_bytes(state_file());
    const std::string blocks = blocks_of(planner->document());
    // What the window kept before its close, without the save at its close.
    fs::copy_file(state_file(), file("kept.json"));
    planner.reset();
    fs::copy_file(file("kept.json"), state_file(), fs::copy_options::overwrite_existing);
    open();
    EXPECT_EQ(planner->list->toPlainText(), "Typed 5");
    EXPECT_TRUE(planner->nibble->isChecked());
    EXPECT_EQ(blocks_of(planner->document()), blocks);
    EXPECT_EQ(planner->document_path(), file("office.json"));
    EXPECT_TRUE(planner->modified());
    EXPECT_EQ(planner->app.root->windowTitle(),
              QString::fromUtf8("office.json[*] \u2014 Tarnwick Address Planner"));
    EXPECT_TRUE(planner->app.root->isWindowModified());
    EXPECT_NE(view(), nullptr);
}

// A planner killed mid-edit loses at most its last second: its inputs, its
// document and the unsaved mark come back, and the lock it held on the
// document's file is taken over.
TEST_F(PlannerTest, APlannerKilledMidEditLosesNothingButItsLastSecond) {
    const fs::path path = saved(office(), "office.json");
    planner.reset();
    QProcess child;
    child.start(QStringLiteral(SESSION_CHILD),
                {appdata.path(), QString::fromStdString(path.string())});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return child.readAllStandardOutput().contains("typed"); }, 20000))
        << child.readAllStandardError().toStdString();
    // Meanwhile the document is the child's: read-only here.
    open();
    EXPECT_EQ(planner->session_file(), folder() / "state-2.json");
    planner->open_document(path);
    EXPECT_TRUE(planner->read_only());
    QTest::qWait(1500);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !planner->read_only(); }, 5000));

    Planner restored;
    EXPECT_EQ(restored.session_file(), state_file());
    EXPECT_EQ(restored.parent->text(), "10.20.0.0/22");
    EXPECT_TRUE(restored.list->toPlainText().startsWith("Kept 5"))
        << restored.list->toPlainText().toStdString();
    EXPECT_EQ(restored.document_path(), path);
    EXPECT_EQ(restored.document().blocks.size(), office().blocks.size() + 2);
    EXPECT_TRUE(restored.modified());
    EXPECT_TRUE(restored.app.root->isWindowModified());
    // Both windows have the file open now: this one came second.
    EXPECT_TRUE(restored.read_only());
}

// Each window keeps a session of its own; a new start opens a window for each
// one that no live window holds.
TEST_F(PlannerTest, TwoWindowsKeepTwoSessions) {
    auto second = std::make_unique<Planner>();
    EXPECT_EQ(planner->session_file(), state_file());
    EXPECT_EQ(second->session_file(), folder() / "state-2.json");
    EXPECT_TRUE(unclaimed_sessions(folder()).empty());
    planner->parent->setText("10.1.0.0/16");
    second->parent->setText("10.2.0.0/16");
    second->list->setPlainText("Lab 20\n");
    second->plan();
    planner.reset();
    second.reset();
    const std::vector<fs::path> free = unclaimed_sessions(folder());
    ASSERT_EQ(free, (std::vector<fs::path>{state_file(), folder() / "state-2.json"}));
    planner = std::make_unique<Planner>(free[0]);
    second = std::make_unique<Planner>(free[1]);
    EXPECT_EQ(planner->parent->text(), "10.1.0.0/16");
    EXPECT_FALSE(planner->has_document());
    EXPECT_EQ(second->parent->text(), "10.2.0.0/16");
    EXPECT_TRUE(second->has_document());
    EXPECT_TRUE(second->modified());
    // A window on a session that another holds takes the first free one.
    Planner third(state_file());
    EXPECT_EQ(third.session_file(), folder() / "state-3.json");
}

// A window left on the example and nothing else keeps no session beside others.
TEST_F(PlannerTest, ASessionOfNothingButTheExampleIsNotKeptBesideAnother) {
    planner->parent->setText("10.1.0.0/16");
    auto second = std::make_unique<Planner>();
    const fs::path empty = second->session_file();
    second->list->setPlainText("typed, then taken back");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fs::exists(empty) && fs::exists(state_file()); }, 3000));
    second->list->setPlainText(EXAMPLE_LIST);
    second.reset();
    EXPECT_FALSE(fs::exists(empty));
    planner.reset();
    EXPECT_TRUE(fs::exists(state_file()));
}

// A session that cannot be written is told of once, not at every save.
// Told once while the saves fail, and again once one has succeeded.
TEST_F(PlannerTest, ASessionThatCannotBeWrittenIsToldOfOnce) {
    const auto told = [&] {
        return QTest::qWaitFor(
            [&] { return status().startsWith("The session could not be kept: "); }, 3000);
    };
    fs::remove(state_file());
    fs::create_directories(state_file());  // a folder in the file's place
    planner->list->setPlainText("Lab 20\n");
    ASSERT_TRUE(told()) << status().toStdString();
    EXPECT_EQ(status_ink(), theme::BAD);
    planner->app.say("Something else");
    planner->list->setPlainText("Lab 30\n");
    QTest::qWait(1500);
    EXPECT_EQ(status(), "Something else");
    fs::remove(state_file());
    planner->list->setPlainText("Lab 40\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::is_regular_file(state_file()); }, 3000));
    fs::remove(state_file());
    fs::create_directories(state_file());
    planner->list->setPlainText("Lab 50\n");
    EXPECT_TRUE(told()) << status().toStdString();
}

// A list too large to keep in the session is refused by each job and by the
// session, whose file stays as it was; the list stays in the box.
TEST_F(PlannerTest, AListTooLargeToKeepIsRefusedAndStaysInTheBox) {
    planner->list->setPlainText("Lab 20\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tarnkit::load_json(state_file()).value("list", "") == "Lab 20\n"; }, 3000));
    const std::string kept = read_bytes(state_file());
    // A control character is kept as the six characters of its escape
    // (\u0001): some 12 MB of them would be a file of more than 64 MiB.
    const std::string line = "Lab " + std::string(4000, '\x01') + " 1\n";
    std::string text;
    while (text.size() < 12'000'000)
        text += line;
    const QString list = QString::fromStdString(text);
    planner->list->setPlainText(list);
    for (const char* job : {"Plan", "Summarise", "Free space"}) {
        SCOPED_TRACE(job);
        planner->app.say("");
        QTest::mouseClick(button(job), Qt::LeftButton);
        EXPECT_TRUE(status().startsWith("Kept, this list would be a file of "))
            << status().toStdString();
        EXPECT_TRUE(
            status().endsWith(" MB, more than the 64 MiB that can be read back, so it was "
                              "not worked on; it stays in the box."))
            << status().toStdString();
        EXPECT_EQ(status_ink(), theme::BAD);
        EXPECT_FALSE(planner->has_document());
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return status().startsWith("The session could not be kept: This would be a file of ");
        },
        30000))
        << status().toStdString();
    EXPECT_EQ(status_ink(), theme::BAD);
    EXPECT_EQ(read_bytes(state_file()), kept);
    EXPECT_TRUE(planner->list->toPlainText() == list);
    // Closing it asks before the list is lost; Cancel keeps the window.
    for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Discard}) {
        BoxAnswers boxes({answer});
        planner->app.root->close();
        ASSERT_EQ(boxes.said.size(), 1);
        EXPECT_TRUE(boxes.said[0].startsWith(
            "The inputs of this window could not be kept: This would be a file of "))
            << boxes.said[0].toStdString();
        EXPECT_TRUE(boxes.said[0].endsWith(" Close it anyway, and lose them?"));
        EXPECT_EQ(planner->app.root->isVisible(), answer == QMessageBox::Cancel);
    }
    EXPECT_EQ(read_bytes(state_file()), kept);
}

// A summary's rows are copied under its export's column names, and found by
// an address inside a block.
TEST_F(PlannerTest, SummaryRowsAreCopiedUnderTheirColumnNamesAndFound) {
    planner->list->setPlainText("10.0.0.0/24\n10.0.2.0/24\n2001:db8::/48\n");
    planner->summarise();
    ASSERT_NE(table(), nullptr);
    table()->copy_all();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 1 + 3);
    EXPECT_EQ(lines[0], "Network\tFirst address\tLast address\tAddresses");
    EXPECT_EQ(lines[1], "10.0.0.0/24\t10.0.0.0\t10.0.0.255\t256");
    EXPECT_EQ(status(), "Copied 3 rows");

    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(table()->find_bar(), nullptr);
    table()->find_bar()->entry->setText("2001:db8:0:ffff::9");
    EXPECT_EQ(table()->current_row(), 2);
    table()->find_bar()->entry->setText("10.0.2.77");
    EXPECT_EQ(table()->current_row(), 1);
    EXPECT_EQ(table()->find_bar()->said->text(), "Row 2 of 3");
}

// ---- Keys, tooltips and help -----------------------------------------------

// Enter in Parent and Ctrl+Enter in the list run the job last pressed, Plan
// before any; plain Enter in the list breaks its line and runs nothing.
TEST_F(PlannerTest, EnterInParentAndCtrlEnterInTheListRunTheLastJob) {
    const auto enter_in_parent = [&] {
        planner->parent->setFocus();
        QTest::keyClick(planner->parent, Qt::Key_Return);
    };
    enter_in_parent();
    ASSERT_TRUE(planner->has_document());
    EXPECT_EQ(planner->document().blocks.size(), 4u);
    EXPECT_TRUE(status().startsWith("Placed 4 blocks in 10.0.0.0/16")) << status().toStdString();

    // Summarise pressed: the keys summarise from then on.
    planner->list->setPlainText("10.0.0.0/25\n10.0.0.128/25\n");
    button("Summarise")->click();
    planner->extra.clear();
    planner->app.say("");
    planner->list->setFocus();
    QTextCursor end = planner->list->textCursor();
    end.movePosition(QTextCursor::End);
    planner->list->setTextCursor(end);
    QTest::keyClick(planner->list, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(planner->list->toPlainText(), "10.0.0.0/25\n10.0.0.128/25\n");
    EXPECT_EQ(rows(), "10.0.0.0/24\t10.0.0.0\t10.0.0.255\t256");
    planner->extra.clear();
    planner->app.say("");
    QTest::keyClick(planner->list, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_NE(results(), 0);
    planner->extra.clear();
    planner->app.say("");
    enter_in_parent();
    EXPECT_NE(results(), 0);
    EXPECT_EQ(planner->document().blocks.size(), 4u);  // not planned again

    planner->extra.clear();
    planner->app.say("");
    planner->list->setFocus();
    planner->list->setTextCursor(end);
    QTest::keyClick(planner->list, Qt::Key_Return);
    EXPECT_EQ(planner->list->toPlainText(), "10.0.0.0/25\n10.0.0.128/25\n\n");
    EXPECT_EQ(results(), 0);
    EXPECT_EQ(status(), "");
}

// Ctrl+W and Ctrl+Q close the window the way its title bar does: unsaved
// changes are asked about first, and Cancel keeps it open.
TEST_F(PlannerTest, CtrlWAndCtrlQAskAboutUnsavedChangesThenClose) {
    for (const Qt::Key key : {Qt::Key_W, Qt::Key_Q}) {
        SCOPED_TRACE(key);
        open_fresh();
        planner->plan();  // an untitled plan: unsaved
        planner->parent->setFocus();
        {
            BoxAnswers boxes({QMessageBox::Cancel});
            QTest::keyClick(planner->parent, key, Qt::ControlModifier);
            EXPECT_EQ(boxes.said, QStringList{"Save the changes to Untitled plan?"});
            EXPECT_TRUE(planner->app.root->isVisible());
        }
        // Active again once the question is gone, as a window manager makes it.
        planner->app.root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(planner->app.root));
        BoxAnswers boxes({QMessageBox::Discard});
        QTest::keyClick(planner->parent, key, Qt::ControlModifier);
        EXPECT_EQ(boxes.said.size(), 1);
        EXPECT_FALSE(planner->app.root->isVisible());
    }
}

// Every control has a tooltip; the document's commands name their keys.
TEST_F(PlannerTest, EveryControlTellsWhatItDoesAndItsKeys) {
    const auto untipped = [&] {
        QStringList missing;
        for (QWidget* w : planner->app.root->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QPlainTextEdit*>(w) ||
                                 qobject_cast<tarnkit::ui::RowList*>(w);
            if (control && w->isVisibleTo(planner->app.root) && w->toolTip().isEmpty())
                missing << QString::fromLatin1(w->metaObject()->className()) + " " +
                               w->accessibleName() + " " + w->property("text").toString();
        }
        return missing;
    };
    // A summary of more rows than a page, then a plan on show.
    // (190 blocks a range: 266,000, more than a page.)
    QString list;
    for (int i = 0; i < 1400; ++i)
        list +=
            QStringLiteral("2001:%1::1 - 2001:%1:ffff:ffff:ffff:ffff:ffff:fffe\n").arg(i, 0, 16);
    planner->list->setPlainText(list);
    planner->summarise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table() != nullptr; }, 60000));
    ASSERT_NE(button("Next rows"), nullptr);
    EXPECT_EQ(untipped(), QStringList{});
    planner->list->setPlainText(EXAMPLE_LIST);
    planner->plan();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(untipped(), QStringList{});

    EXPECT_EQ(button("Save")->toolTip(), "Save the plan document (Ctrl+S)");
    EXPECT_EQ(button("New")->toolTip(), "Start a new, empty plan of the parent network (Ctrl+N)");
    EXPECT_TRUE(button("Plan")->toolTip().endsWith(
        "(Enter in Parent, Ctrl+Enter in the list run the last job again)"));
    EXPECT_TRUE(view()->headers[1]->toolTip().startsWith("Sort by Name; "));
}

TEST_F(PlannerTest, F1ShowsTheListSyntaxesTheKeysAndTheFolder) {
    planner->list->setFocus();
    QTest::keyClick(planner->list, Qt::Key_F1);
    auto* panel = planner->app.root->findChild<QDialog*>();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Tarnwick Address Planner help");
    const QString text = panel->findChild<QTextEdit*>()->toPlainText();
    for (const QString& part : {
             QStringLiteral("Requests, for Plan"),
             QStringLiteral("name hosts"),
             QStringLiteral("hosts alone"),
             QStringLiteral("name /len"),
             QStringLiteral("name NETWORK"),
             QStringLiteral("Lists, for Summarise and Free space"),
             QStringLiteral("10.0.0.1-10.0.0.9"),
             QStringLiteral("# a comment"),
             QStringLiteral("Blank lines"),
             QStringLiteral("Ctrl+Enter in the list"),
             QStringLiteral("Save the plan document"),
             QStringLiteral("Ctrl+S"),
             QStringLiteral("Ctrl+W, Ctrl+Q"),
             QStringLiteral("Ctrl+F"),
             QStringLiteral("On a finding: show its first line"),
             QString::fromStdU16String(folder().u16string()),
         })
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    // The list box keeps its text: F1 is the window's.
    EXPECT_EQ(planner->list->toPlainText(), EXAMPLE_LIST);
}

// With a plan on show, Tab takes the column headers above the rows before the rows.
TEST_F(PlannerTest, TabTakesTheDocumentsHeadersBeforeItsRows) {
    planner->plan();
    ASSERT_NE(view(), nullptr);
    button("Export\u2026")->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached;
    for (int i = 0; i < DOC_COLUMNS + 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    std::vector<QWidget*> expected(view()->headers.begin(), view()->headers.end());
    expected.push_back(view()->table);
    expected.push_back(planner->app.help_button);
    EXPECT_EQ(reached, expected);
    // Enter on a header sorts by its column, as Space does.
    view()->headers[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view()->headers[1], Qt::Key_Return);
    EXPECT_EQ(view()->table->sort().column, DocColumn::name);
}

// A screen reader meets the window's parts as named groups, its layout as
// fillers, and a status bar that says "Ready" before the first job.
TEST_F(PlannerTest, ScreenReadersMeetNamedGroupsAndAReadyStatus) {
    EXPECT_EQ(status(), "Ready");
    const auto group = [](QWidget* container) {
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(container);
        return seen != nullptr && seen->role() == QAccessible::Grouping
                   ? seen->text(QAccessible::Name)
                   : QString();
    };
    EXPECT_EQ(group(planner->extra.inner), "Results");
    EXPECT_EQ(group(button("Summarise")->parentWidget()->parentWidget()), "Tools");
    planner->list->setPlainText("10.0.0.0/25\n10.0.0.0/25\n");
    planner->summarise();
    QWidget* duplicate = finding_row("Duplicate entries");
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(group(duplicate->parentWidget()), "Findings");
    EXPECT_EQ(status(), "Summarised into 1 block; 1 finding.");

    // Below the window no container is a frame, the window's own role, with
    // no name: those that only lay out are fillers, which readers pass by.
    std::vector<QAccessibleInterface*> pending = {
        QAccessible::queryAccessibleInterface(planner->app.root)};
    std::vector<std::string> frames;
    int fillers = 0;
    for (int walked = 0; !pending.empty() && walked < 5000; ++walked) {
        QAccessibleInterface* node = pending.back();
        pending.pop_back();
        if (node->role() == QAccessible::List) continue;  // its rows
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (child == nullptr) continue;
            if (child->role() == QAccessible::Border && child->text(QAccessible::Name).isEmpty())
                frames.push_back(child->object() ? child->object()->metaObject()->className()
                                                 : "?");
            fillers += child->role() == QAccessible::Client ? 1 : 0;
            pending.push_back(child);
        }
    }
    EXPECT_EQ(frames, std::vector<std::string>{});
    EXPECT_GT(fillers, 5);
}

// The findings of a job come between the tools and the rows in the Tab
// order; Enter on one selects its first line in the list box.
TEST_F(PlannerTest, TabTakesTheFindingsBetweenTheToolsAndTheRows) {
    planner->list->setPlainText("10.0.0.0/25\n10.0.1.0/24\n10.0.0.0/25\n10.0.0.64/26\n");
    planner->summarise();
    QApplication::processEvents();
    QWidget* duplicate = finding_row("Duplicate entries");
    QWidget* inside = finding_row("Inside another entry");
    ASSERT_NE(duplicate, nullptr);
    ASSERT_NE(inside, nullptr);
    // Each row, then its line links (one stop a link), then the next row.
    const auto links = [](QWidget* row) { return row->findChild<QLabel*>("line_links"); };
    button("Export\u2026")->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached;
    for (int i = 0; i < 12 && QApplication::focusWidget() != table(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (reached.empty() || reached.back() != QApplication::focusWidget())
            reached.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(reached,
              (std::vector<QWidget*>{duplicate, links(duplicate), inside, links(inside), table()}));
    EXPECT_TRUE(duplicate->accessibleName().startsWith("Notice: Duplicate entries. "))
        << duplicate->accessibleName().toStdString();
    EXPECT_TRUE(duplicate->accessibleName().contains("Lines 1 and 3. Fix: "));
    EXPECT_EQ(status(), "Summarised into 2 blocks; 2 findings.");
    QTest::keyClick(duplicate, Qt::Key_Return);
    EXPECT_EQ(selected_line(), std::make_pair(1, QStringLiteral("10.0.0.0/25")));
    EXPECT_TRUE(planner->list->hasFocus());
}
