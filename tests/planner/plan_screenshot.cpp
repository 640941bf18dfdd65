// Writes PNGs of the planner's real window, offscreen, for a person to look
// at: a plan of the example requests, a summary with findings, free space, a
// summary of more blocks than one page of rows, a refusal, and the help panel
// on its own. The inputs are kept in a throwaway per-user folder.
// Usage: plan_screenshot [OUTPUT_DIR]   (default: screenshots)
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "apps/plan/_entry_plan.hpp"
#include "tests/screenshot_support.hpp"

namespace {

struct Shot {
    const char* name;
    std::function<void(Planner&)> set_up;
};

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotRun run(argc, argv);
    const std::filesystem::path& out = run.out;
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());

    const std::vector<Shot> shots = {
        {"planner-default", [](Planner&) {}},
        {"planner-plan", [](Planner& p) { p.plan(); }},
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
        {"planner-error",
         [](Planner& p) {
             p.list->setPlainText(QStringLiteral("Office 500\nServers lots\n"));
             p.plan();
         }},
    };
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
