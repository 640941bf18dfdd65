// Writes PNGs of the planner's real window, offscreen, for a person to look
// at: a plan of the example requests, the find bar on its document, a summary
// with findings, free space, a summary of more blocks than one page of rows,
// a laptop's screen, a short window scrolled to its rows, a refusal, a refused
// parent, requests pressed as Summarise, the hint after Summarise, a finding's
// line links with one of them followed, a finding row and one of its links
// with the keyboard focus, the dialog of all a finding's lines,
// and the help panel on its own. The inputs are kept in a throwaway per-user
// folder.
// Usage: plan_screenshot [OUTPUT_DIR]   (default: screenshots)
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "apps/plan/_entry_plan.hpp"
#include "apps/plan/document_view.hpp"
#include "tarnkit/ui_rows.hpp"
#include "tests/screenshot_support.hpp"
#include "tests/widget_test_support.hpp"

namespace {

struct Shot {
    const char* name;
    std::function<void(Planner&)> set_up;
};

// Summarises forty blocks apart from each other.
void summarise_forty_blocks(Planner& p) {
    QString list;
    for (int i = 0; i < 80; i += 2)
        list += QStringLiteral("10.0.%1.0/24\n").arg(i);
    p.list->setPlainText(list);
    p.summarise();
}

// Summarises a list with a duplicate and an entry inside another, then
// presses Tab `tabs` times from Export.
void tab_into_findings(Planner& p, int tabs) {
    p.list->setPlainText(QStringLiteral("10.0.0.0/25\n10.0.1.0/24\n10.0.0.0/25\n10.0.0.64/26\n"));
    p.summarise();
    settle();
    find_button(p.app.root, QStringLiteral("Export\u2026"))->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotRun run(argc, argv);
    const std::filesystem::path& out = run.out;
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());

    const std::vector<Shot> shots = {
        {"planner-default", [](Planner&) {}},
        // The list box draws the keyboard focus.
        {"planner-list-focus", [](Planner& p) { p.list->setFocus(Qt::TabFocusReason); }},
        {"planner-plan", [](Planner& p) { p.plan(); }},
        {"planner-find",
         [](Planner& p) {
             p.plan();
             settle();
             auto* table = p.extra.inner->findChild<DocumentTable*>();
             table->setFocus();
             QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
             QTest::keyClicks(table->find_bar()->entry, QStringLiteral("serv"));
             QTest::keyClick(table->find_bar()->entry, Qt::Key_Return);
         }},
        {"planner-summary",
         [](Planner& p) {
             p.list->setPlainText(
                 QStringLiteral("10.0.0.0/25\n10.0.0.128/25\n10.0.1.0/24\n"
                                "10.0.0.5/24\n10.0.1.0/24\n192.168.4.0-192.168.4.9\n"
                                "2001:db8::/48\n2001:db8:1::/48\n"));
             p.summarise();
         }},
        {"planner-free",
         [](Planner& p) {
             p.parent->setText(QStringLiteral("10.0.0.0/22"));
             p.list->setPlainText(
                 QStringLiteral("10.0.0.0/24\n10.0.1.64/26\n10.0.3.0/25\n"
                                "172.16.0.0/24\n"));
             p.free_space();
         }},
        {"planner-pages",
         [](Planner& p) {
             // 5,400 ranges of 190 blocks each: more than one page of rows.
             QString list;
             for (int i = 0; i < 5400; ++i)
                 list += QStringLiteral("2001:%1::1 - 2001:%1:ffff:ffff:ffff:ffff:ffff:fffe\n")
                             .arg(i, 0, 16);
             p.list->setPlainText(list);
             p.summarise();
             while (p.extra.inner->findChildren<QWidget*>().isEmpty())
                 settle();
         }},
        {"planner-laptop",
         [](Planner& p) {
             // A laptop's 1366x768 screen, forty blocks summarised.
             p.app.root->resize(1366, 768);
             summarise_forty_blocks(p);
         }},
        {"planner-short",
         [](Planner& p) {
             // A short window with the focus on the rows: the list box and
             // the tools have scrolled away above them.
             p.app.root->resize(880, 480);
             summarise_forty_blocks(p);
             settle();
             p.extra.inner->findChild<tarnkit::ui::RowList*>()->setFocus(Qt::TabFocusReason);
         }},
        {"planner-error",
         [](Planner& p) {
             p.list->setPlainText(QStringLiteral("Office 500\nServers lots\n"));
             p.plan();
         }},
        {"planner-parent-refused",
         [](Planner& p) { p.parent->setText(QStringLiteral("10.0.0.0/33")); }},
        {"planner-meant-for-plan",
         [](Planner& p) {
             // Requests pressed as Summarise: line 2 selected, the status tells.
             p.list->setPlainText(QStringLiteral("# the office\nServers 60\nPrinters 10\n"));
             p.summarise();
         }},
        {"planner-summarise-hint",
         [](Planner& p) {
             p.list->clear();
             p.summarise();
         }},
        // A finding row with the keyboard focus, then its second line link.
        {"planner-finding-focus", [](Planner& p) { tab_into_findings(p, 1); }},
        {"planner-link-focus", [](Planner& p) { tab_into_findings(p, 3); }},
        {"planner-line-links",
         [](Planner& p) {
             // 120 lines, 60 of them duplicates: the finding names 40 and
             // links "20 more"; its line 52 clicked.
             QString list;
             for (int i = 0; i < 120; ++i)
                 list += QStringLiteral("10.0.%1.0/24\n").arg(i % 60);
             p.list->setPlainText(list);
             p.summarise();
             settle();
             auto* links = p.extra.inner->findChild<QLabel*>(QStringLiteral("line_links"));
             if (links != nullptr) emit links->linkActivated(QStringLiteral("51"));
         }},
    };
    {
        // The dialog of every line of a finding, as "and N more" opens it.
        std::filesystem::remove_all(appdata.path().toStdString());
        Planner planner;
        settle();
        std::vector<int> lines;
        for (int i = 1; i <= 5000; ++i)
            lines.push_back(i * 3);
        QWidget* dialog = tarnkit::ui::lines_dialog(
            planner.app.root, QStringLiteral("Duplicate entries"), {lines, [](int) {}});
        dialog->show();
        settle();
        const std::filesystem::path file = out / "planner-lines-dialog.png";
        if (!dialog->grab().save(QString::fromStdString(file.string()))) {
            std::fprintf(stderr, "could not write %s\n", file.string().c_str());
            return 1;
        }
    }
    for (const auto& shot : shots) {
        std::filesystem::remove_all(appdata.path().toStdString());
        Planner planner;
        settle();
        shot.set_up(planner);
        settle();
        const std::filesystem::path file = out / (std::string(shot.name) + ".png");
        if (!planner.app.root->grab().save(QString::fromStdString(file.string()))) {
            std::fprintf(stderr, "could not write %s\n", file.string().c_str());
            return 1;
        }
    }
    {
        Planner planner;
        settle();
        QDialog* help = planner.app.show_help();
        settle();
        const std::filesystem::path file = out / "planner-help.png";
        if (!help->grab().save(QString::fromStdString(file.string()))) {
            std::fprintf(stderr, "could not write %s\n", file.string().c_str());
            return 1;
        }
    }
    return 0;
}
