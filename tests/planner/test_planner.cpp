// The planner's window: the live parent line, the three jobs with their
// findings and rows, refusals, the worker thread, the kept state and export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/plan/_entry_plan.hpp"
#include "apps/plan/plan_answer.hpp"
#include "apps/plan/plan_table.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/plan.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/tarnkit.hpp"

// Readable QStrings in GoogleTest's messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace theme = tarnkit::theme;
namespace fs = std::filesystem;

namespace {

QColor ink(const QLabel* label) {
    return label->palette().color(label->foregroundRole());
}

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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

    fs::path state_file() const {
        return fs::path(appdata.path().toStdString()) / "Tarnwick" / "planner" / "state.json";
    }

    QLabel* label(const QString& text) const {
        for (QLabel* l : planner->app.root->findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    }
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : planner->app.root->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    PlanTable* table() const { return planner->extra.inner->findChild<PlanTable*>(); }
    // The results area's row of the finding titled `title` (null for none),
    // and the "Fix: " lines it shows.
    QWidget* finding_row(const QString& title) const {
        QWidget* row = label(title);
        while (row != nullptr && row->parentWidget() != planner->extra.inner)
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
    planner->plan();
    QApplication::processEvents();
    planner->parent->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> reached = {QApplication::focusWidget()};
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget*> expected = {
        planner->parent,     planner->list,        planner->nibble,        button("Plan"),
        button("Summarise"), button("Free space"), button("Export\u2026"), table()};
    EXPECT_EQ(reached, expected);
}

TEST_F(PlannerTest, PlanGivesEachRequestItsBlockLargestFirst) {
    planner->plan();
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(rows(),
              "Office\t10.0.0.0/23\t10.0.0.1\t10.0.1.254\t510\t10\n"
              "Guest Wi-Fi\t10.0.2.0/24\t10.0.2.1\t10.0.2.254\t254\t4\n"
              "Servers\t10.0.3.0/25\t10.0.3.1\t10.0.3.126\t126\t6\n"
              "Management\t10.0.3.128/28\t10.0.3.129\t10.0.3.142\t14\t0");
    EXPECT_EQ(table()->text(0, 2), QString::fromUtf8("10.0.0.1 \u2013 10.0.1.254"));
    EXPECT_EQ(table()->text(0, 3), "510 usable");
    EXPECT_EQ(table()->accessible_name(3),
              "Management: 10.0.3.128/28, 10.0.3.129 to 10.0.3.142, 14 usable, 0 spare");
    EXPECT_NE(label("4 subnets in 10.0.0.0/16, 912 addresses"), nullptr);
    EXPECT_EQ(status(), "Planned 4 subnets in 10.0.0.0/16; 9 free blocks left.");
    EXPECT_EQ(status_ink(), theme::GOOD);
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
    EXPECT_NE(label("Lines 1 and 4"), nullptr);  // the duplicates, as evidence
    EXPECT_NE(label("2 blocks, 256 IPv4 and 1,208,925,819,614,629,174,706,176 IPv6 addresses"),
              nullptr);
    EXPECT_EQ(status(), "Summarised into 2 blocks.");
    EXPECT_EQ(status_ink(), theme::GOOD);
}

TEST_F(PlannerTest, FreeSpaceIsWhatTheParentHoldsBeyondTheList) {
    planner->parent->setText("10.0.0.0/24");
    planner->list->setPlainText("10.0.0.0/25\n192.168.0.0/24\n");
    planner->free_space();
    EXPECT_EQ(rows(), "10.0.0.128/25\t10.0.0.128\t10.0.0.255\t128");
    EXPECT_NE(label("Outside the parent"), nullptr);
    EXPECT_NE(label("1 block, 128 addresses"), nullptr);
    EXPECT_EQ(status(), "1 free block in 10.0.0.0/24, 128 addresses.");
}

TEST_F(PlannerTest, RefusalsGoToTheStatusLineAndLeaveTheResultsEmpty) {
    struct Case {
        QString parent, list;
        void (Planner::*job)();
        QString message;
    };
    const Case cases[] = {
        {"10.0.0.0/16", "Office 500\nServers lots\n", &Planner::plan,
         "Line 2: The host count must be written with the digits 0 to 9, not l (in lots)."},
        {"10.0.0.0/16", "Office 0\n", &Planner::plan, "Line 1: How many hosts?"},
        {"10.0.0.0/24", "A 100\nB 100\nC 100\n", &Planner::plan,
         "These requests need 384 addresses; 10.0.0.0/24 holds 256."},
        {"", "10.0.0.0/24\n", &Planner::free_space,
         "The network is empty: type one such as 10.0.0.0/24 or 2001:db8::/48."},
        {"10.0.0.0/16", "10.0.0.0/24\n10.0.0.\n", &Planner::summarise,
         "Line 2: A number is missing between the dots (in 10.0.0.)."},
    };
    planner->plan();  // an answer that each refusal must clear away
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

TEST_F(PlannerTest, LongListsAreWorkedOnAWorkerWithTheButtonsHeld) {
    QString list;
    for (int i = 0; i < 5000; ++i)
        list += QStringLiteral("10.%1.%2.0/24\n").arg(i / 256).arg(i % 256);
    planner->list->setPlainText(list);
    planner->summarise();
    EXPECT_EQ(button("Summarise"), nullptr);  // showing "Working…" instead
    QPushButton* busy = button(QString::fromUtf8("Working\u2026"));
    ASSERT_NE(busy, nullptr);
    EXPECT_FALSE(busy->isEnabled());
    for (const char* other : {"Plan", "Free space", "Export\u2026"})
        EXPECT_FALSE(button(QString::fromUtf8(other))->isEnabled()) << other;
    ASSERT_TRUE(QTest::qWaitFor([&] { return table() != nullptr; }, 10000));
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
}

TEST_F(PlannerTest, TheInputsAndTheLastJobAreKeptBetweenRuns) {
    planner->parent->setText("192.168.0.0/24");
    planner->list->setPlainText("Lab 20\n");
    planner->nibble->setChecked(true);
    planner->plan();
    open();
    EXPECT_EQ(planner->parent->text(), "192.168.0.0/24");
    EXPECT_EQ(planner->list->toPlainText(), "Lab 20\n");
    EXPECT_TRUE(planner->nibble->isChecked());
    EXPECT_EQ(rows(), "Lab\t192.168.0.0/27\t192.168.0.1\t192.168.0.30\t30\t10");

    // A broken or strange file starts with the defaults, silently.
    for (const char* text : {"{not json", "[1, 2]", R"({"parent": 5, "list": null, "job": "x"})"}) {
        SCOPED_TRACE(text);
        std::ofstream(state_file(), std::ios::binary | std::ios::trunc) << text;
        open();
        EXPECT_EQ(planner->parent->text(), "10.0.0.0/16");
        EXPECT_EQ(planner->list->toPlainText(),
                  "Office 500\nGuest Wi-Fi 250\nServers 120\nManagement 14\n");
        EXPECT_EQ(results(), 0);
        EXPECT_NE(status_ink(), theme::BAD);
    }
}

TEST_F(PlannerTest, ExportWritesTheLastAnswerAsCsvOrJson) {
    const fs::path folder = fs::path(appdata.path().toStdString()) / "out";
    EXPECT_THROW(planner->export_to(folder / "plan.csv"), tarnkit::InputError);
    planner->parent->setText("10.0.0.0/24");
    planner->list->setPlainText("Web, front 100\n");
    planner->plan();
    planner->export_to(folder / "plan.csv");
    EXPECT_EQ(read_bytes(folder / "plan.csv"),
              "status,name,hosts,network,first,last,usable,total\r\n"
              "allocated,\"Web, front\",100,10.0.0.0/25,10.0.0.1,10.0.0.126,126,128\r\n"
              "free,,,10.0.0.128/25,10.0.0.129,10.0.0.254,126,128\r\n");
    planner->export_to(folder / "plan.JSON");
    const auto json = tarnkit::json::read(read_bytes(folder / "plan.JSON"));
    EXPECT_EQ(json["parent"], "10.0.0.0/24");
    EXPECT_EQ(json["allocations"][0]["name"], "Web, front");
    EXPECT_EQ(json["allocations"][0]["block"]["usable"], "126");
    EXPECT_EQ(json["free"], nlohmann::ordered_json::array({"10.0.0.128/25"}));

    planner->list->setPlainText("10.0.0.0/25\n10.0.0.128/25\n");
    planner->summarise();
    planner->export_to(folder / "summary.csv");
    EXPECT_EQ(read_bytes(folder / "summary.csv"),
              "network,first_address,last_address,addresses\r\n"
              "10.0.0.0/24,10.0.0.0,10.0.0.255,256\r\n");
    // A file that cannot be written fails and leaves no file behind.
    std::ofstream(folder / "blocker") << "a file, not a folder";
    EXPECT_THROW(planner->export_to(folder / "blocker" / "x.csv"), std::exception);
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

// A plan's findings come before its table like a list's, each with the fix of
// its kind; the plan is still made and confirmed.
TEST_F(PlannerTest, PlanShowsItsFindingsAboveTheTable) {
    namespace plan = tarnkit::plan;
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

    planner->parent->setText("2001:db8::/48");
    planner->nibble->setChecked(true);
    planner->list->setPlainText("Lab /55\nLab /62\n");
    planner->plan();
    QApplication::processEvents();
    for (plan::FindingKind kind :
         {plan::FindingKind::nibble_rounded, plan::FindingKind::duplicate_names}) {
        const plan::FindingAbout& about = plan::finding_about(kind);
        SCOPED_TRACE(std::string(about.title));
        const QWidget* row = finding_row(QString::fromUtf8(about.title));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(fixes_of(row), expected_fixes(about));
        EXPECT_LT(row->geometry().bottom(), table()->geometry().top());
    }
    EXPECT_NE(label("Lines 1 and 2"), nullptr);  // the names given twice
    EXPECT_TRUE(status().startsWith("Planned 2 subnets in 2001:db8::/48"))
        << status().toStdString();
}

// The planner's files are the command line's: the kit's writers over the same job.
TEST_F(PlannerTest, ExportIsTheCommandLinesDocumentForEachJob) {
    namespace plan = tarnkit::plan;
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
             const plan::Plan p = plan::allocate(parent, requests);
             json ? report::write_plan_json(plan::read_parent(parent), p, out)
                  : report::write_plan_csv(p, out);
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
