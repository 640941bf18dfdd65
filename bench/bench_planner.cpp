// The address planner with long lists, offscreen, with the figures that
// matter to a person at the window:
//   - 100,000 lines put in the list box, by setPlainText and by a paste
//     through the clipboard (Ctrl+V), each until the box is repainted;
//   - with those lines in the box, one key in it (at its start, middle and
//     end) until the box is repainted, and one key in the parent entry until
//     its description line is repainted;
//   - "Summarise" on those lines, from the click to the first painted rows of
//     the table, and whether the window repaints while the job runs;
//   - "Plan" of 10,000 requests and "Free space" of 10.0.0.0/8 under 100,000
//     used entries, from the click to the first painted rows;
//   - for each job, how long the click itself and the longest pass of the
//     event loop after it held the window;
//   - the whole process's peak memory at the end.
// The planner keeps its inputs in a temporary per-user folder.
// Usage: bench_planner [rounds]
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/plan/_entry_plan.hpp"
#include "apps/plan/document_view.hpp"
#include "apps/plan/plan_table.hpp"
#include "bench/random_lists.hpp"
#include "bench/window_timing.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/plan_document.hpp"
#include "tarnkit/tarnkit.hpp"

namespace {

constexpr int LINES = 100'000;
const QString WORKING = QStringLiteral("Working\u2026");

QPushButton* button(const Planner& planner, const QString& text) {
    for (QPushButton* b : planner.app.root->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

PlanTable* table(const Planner& planner) {
    return planner.extra.inner->findChild<PlanTable*>();
}

// The line beside the parent entry that describes it.
QLabel* description(const Planner& planner) {
    for (QLabel* l : planner.parent->parentWidget()->findChildren<QLabel*>())
        if (l->text() != QStringLiteral("Parent")) return l;
    return nullptr;
}

// 5,400 ranges from the second to the last but one address of a /32: 190
// blocks each, 1,026,000 in all.
QString million_blocks() {
    QString list;
    for (int i = 0; i < 5400; ++i)
        list +=
            QStringLiteral("2001:%1::1 - 2001:%1:ffff:ffff:ffff:ffff:ffff:fffe\n").arg(i, 0, 16);
    return list;
}

// Watches the paints of `widget` alone.
void watch_only(bench::PaintWatch& watch, const QWidget* widget) {
    watch.watches = [widget](QObject* object) { return object == widget; };
}

// Counts the paints of a button while it shows "Working…": the window
// answering while a job runs on the worker.
class BusyPaints : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* b = qobject_cast<QPushButton*>(object); b != nullptr && b->text() == WORKING)
                ++paints;
        return false;
    }
};

// Keys in `target`, press and release, a character then Backspace so that the
// text is as before, each until the watched widget has painted.
std::vector<double> time_keys(QWidget* target, Qt::Key key, bench::PaintWatch& watch, int keys) {
    std::vector<double> times;
    for (int step = 0; step < keys; ++step) {
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(target, step % 2 == 0 ? key : Qt::Key_Backspace);
        times.push_back(bench::until_painted(watch, clock));
    }
    return times;
}

// Keys in the list box at its start, middle and end, each until the box has
// painted.
std::vector<double> time_list_keys(Planner& planner, bench::PaintWatch& watch, int rounds) {
    QPlainTextEdit* list = planner.list;
    list->setFocus();
    watch_only(watch, list->viewport());
    std::vector<double> times;
    for (int place : {0, LINES / 2, LINES - 1}) {
        QTextCursor cursor(list->document()->findBlockByNumber(place));
        cursor.movePosition(QTextCursor::EndOfBlock);
        list->setTextCursor(cursor);
        const std::vector<double> some = time_keys(list, Qt::Key_A, watch, 2 * rounds);
        times.insert(times.end(), some.begin(), some.end());
    }
    return times;
}

// Keys at the end of the parent entry, between "10.0.0.0/1" and
// "10.0.0.0/16", each until the description line has painted.
std::vector<double> time_parent_keys(Planner& planner, bench::PaintWatch& watch, int rounds) {
    planner.parent->setText(QStringLiteral("10.0.0.0/1"));
    planner.parent->setFocus();
    planner.parent->end(false);
    watch_only(watch, description(planner));
    return time_keys(planner.parent, Qt::Key_6, watch, 2 * rounds);
}

// Keys at the end of the list box's middle line, one every 50 ms for
// `seconds`, a character then Backspace: each until the box has painted, and
// the longest pass of the event loop from the first key to the last paint.
struct TypingTimes {
    std::vector<double> keys;
    double longest_pass = 0;
};

TypingTimes time_typing(Planner& planner, bench::PaintWatch& watch, double seconds) {
    QPlainTextEdit* list = planner.list;
    list->setFocus();
    watch_only(watch, list->viewport());
    QTextCursor cursor(list->document()->findBlockByNumber(LINES / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    list->setTextCursor(cursor);
    QApplication::processEvents();
    TypingTimes out;
    QElapsedTimer whole;
    whole.start();
    for (int step = 0; whole.elapsed() < seconds * 1000; ++step) {
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(list, step % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
        out.keys.push_back(bench::until_painted(watch, clock, &out.longest_pass));
        while (clock.elapsed() < 50) {
            const qint64 before = clock.nsecsElapsed();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            out.longest_pass = std::max(out.longest_pass,
                                        static_cast<double>(clock.nsecsElapsed() - before) / 1e6);
        }
    }
    return out;
}

// Whether the session file holds the list box's middle line, as typed: the
// saves reached the disk.
bool session_holds(const Planner& planner) {
    const std::string middle =
        planner.list->document()->findBlockByNumber(LINES / 2).text().toStdString();
    const auto session = tarnkit::load_json(planner.session_file());
    return session.value("list", "").find(middle + "\n") != std::string::npos;
}

// The lines put in the list box by `fill` into an empty box, each time until
// the box has painted, then keys in the box and in the parent entry.
struct BoxTimes {
    std::vector<double> fills;
    bool holds_all = true;
    std::vector<double> list_keys;
    std::vector<double> parent_keys;
};

BoxTimes time_box(Planner& planner, bench::PaintWatch& watch, int rounds,
                  const std::function<void()>& fill) {
    BoxTimes out;
    watch_only(watch, planner.list->viewport());
    for (int round = 0; round < rounds; ++round) {
        planner.list->clear();
        planner.list->setFocus();
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        fill();
        out.fills.push_back(bench::until_painted(watch, clock));
        out.holds_all &= planner.list->blockCount() >= LINES;
    }
    out.list_keys = time_list_keys(planner, watch, rounds);
    out.parent_keys = time_parent_keys(planner, watch, rounds);
    return out;
}

// Prints the figures of a filled box; whether every key is within a frame.
bool report_box(const char* what, const BoxTimes& times) {
    bench::report(what, times.fills);
    bool met = bench::report("  then one key in the list box to its repaint", times.list_keys, 16);
    met &= bench::report("  and one key in the parent entry to its painted description",
                         times.parent_keys, 16);
    return met;
}

// A job's clicks, each over the rows of the last, until the new table has
// painted: the times, how long the click itself held the window, the longest
// pass of the event loop after it (the answer shown, the rows painted) and the
// fewest repaints of the busy button in a round.
struct JobTimes {
    std::vector<double> clicks;
    std::vector<double> presses;
    std::vector<double> passes;
    int fewest_busy_paints = 0;
};

// A painted table of rows, or the document's view (which paints its rows
// inside it).
bool shows_rows(QObject* object) {
    if (qobject_cast<PlanTable*>(object) != nullptr) return true;
    for (; object != nullptr; object = object->parent())
        if (qobject_cast<DocumentView*>(object) != nullptr) return true;
    return false;
}

JobTimes time_job(QPushButton* pressed, bench::PaintWatch& watch, BusyPaints& busy, int rounds,
                  const std::function<void()>& before = {}) {
    watch.watches = shows_rows;
    JobTimes out;
    for (int round = 0; round < rounds; ++round) {
        if (before) before();
        QApplication::processEvents();
        watch.painted = false;
        busy.paints = 0;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(pressed, Qt::LeftButton);
        out.presses.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        double pass = 0;
        out.clicks.push_back(bench::until_painted(watch, clock, &pass));
        out.passes.push_back(pass);
        out.fewest_busy_paints =
            round == 0 ? busy.paints : std::min(out.fewest_busy_paints, busy.paints);
    }
    return out;
}

// Prints a job's figures; whether its clicks are within `target` (none when
// 0), the busy button was repainted in every round and the table has rows.
bool report_job(const Planner& planner, const char* what, const JobTimes& times, double target = 0,
                bool on_worker = true) {
    const PlanTable* shown = table(planner);
    const int rows =
        shown != nullptr ? shown->row_count() : static_cast<int>(planner.document().blocks.size());
    std::printf("%s: %d rows; %s\n", what, rows, planner.app.status->text().toUtf8().constData());
    bool met = bench::report("  click to first painted rows", times.clicks, target);
    bench::report("  the click itself, on the UI thread", times.presses);
    bench::report("  the longest pass of the event loop after it", times.passes);
    if (!on_worker) return met && rows > 0;
    std::printf(
        "  repaints of the busy button while it showed \"Working...\": at least %d a round\n",
        times.fewest_busy_paints);
    return met && times.fewest_busy_paints >= 1 && rows > 0;
}

// 50,000 blocks of /24 to /28 in 10.0.0.0/8, named, some with notes.
tarnkit::plan::Document large_document() {
    namespace plan = tarnkit::plan;
    plan::Document doc{tarnkit::ip::read_network("10.0.0.0/8"), false, {}};
    for (std::uint64_t i = 0; i < 50'000; ++i) {
        const int prefix = 24 + static_cast<int>(i % 5);
        const tarnkit::ip::Network network{{0, (10ULL << 24) | (i << 8)}, 4, prefix};
        doc.blocks.push_back({network, "Site " + std::to_string(i), plan::Count(50),
                              i % 7 == 0 ? plan::Status::reserved : plan::Status::allocated,
                              i % 3 == 0 ? "rack " + std::to_string(i % 40) : std::string()});
    }
    return doc;
}

// Opening the large document, to its painted view, and saving it, each
// `rounds` times; whether each is within its target.
bool time_document(Planner& planner, bench::PaintWatch& watch, int rounds,
                   const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "large.json";
    tarnkit::plan::save_document(path, large_document());
    watch.watches = shows_rows;
    std::vector<double> opens, saves;
    for (int round = 0; round < rounds; ++round) {
        planner.list->setPlainText(QStringLiteral("10.0.0.0/24\n"));
        planner.summarise();  // the document's view made anew by each open
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        planner.open_document(path);
        opens.push_back(bench::until_painted(watch, clock));
        QApplication::processEvents();
        clock.restart();
        planner.save_document(folder / "saved.json");
        saves.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("A plan document of %zu blocks in 10.0.0.0/8 (%.1f MB)\n",
                planner.document().blocks.size(),
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    bool met = bench::report("  open to its painted view", opens, 150);
    met &= bench::report("  save", saves, 100);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QTemporaryDir appdata;
    if (!appdata.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("APPDATA", appdata.path().toUtf8());

    Planner planner;
    if (!QTest::qWaitForWindowExposed(planner.app.root)) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    QPushButton* summarise_button = button(planner, QStringLiteral("Summarise"));
    QPushButton* plan_button = button(planner, QStringLiteral("Plan"));
    QPushButton* free_button = button(planner, QStringLiteral("Free space"));
    if (!summarise_button || !plan_button || !free_button || !description(planner)) {
        std::fprintf(stderr, "the window has not the buttons and labels expected\n");
        return 1;
    }
    const double idle_mb = bench::peak_megabytes();
    const QString lines = QString::fromStdString(bench::random_list(LINES, false));

    bench::PaintWatch watch;
    BusyPaints busy;
    qapp.installEventFilter(&watch);
    qapp.installEventFilter(&busy);

    // The lines put in the box whole, or pasted from the clipboard; each
    // time typed over.
    const BoxTimes set =
        time_box(planner, watch, rounds, [&] { planner.list->setPlainText(lines); });
    QGuiApplication::clipboard()->setText(lines);
    const BoxTimes pasted = time_box(planner, watch, rounds, [&] {
        QTest::keyClick(planner.list, Qt::Key_V, Qt::ControlModifier);
    });
    if (!set.holds_all || !pasted.holds_all) {
        std::fprintf(stderr, "setPlainText or Ctrl+V did not put %d lines in the box\n", LINES);
        return 1;
    }

    bool met = true;
    std::printf("(%d cores)\n", QThread::idealThreadCount());
    std::printf("== the list box and the parent entry with %d lines in the box\n", LINES);
    met &= report_box("setPlainText of the lines until the box is painted", set);
    met &= report_box("Ctrl+V of the lines from the clipboard until the box is painted", pasted);
    const TypingTimes typing = time_typing(planner, watch, 3.0);
    met &=
        bench::report("Typing a key every 50 ms for 3 s, the session kept: each key to its repaint",
                      typing.keys, 16);
    std::printf("  the longest pass of the event loop meanwhile: %.2f ms (target <= 16 ms)\n",
                typing.longest_pass);
    met &= typing.longest_pass <= 16;
    const bool kept = QTest::qWaitFor([&] { return session_holds(planner); }, 5000);
    std::printf("  the session file holds the typed lines: %s\n", kept ? "yes" : "NO");
    met &= kept;
    std::printf("== the jobs, on the worker thread\n");
    met &= report_job(planner, "Summarise 100,000 lines",
                      time_job(summarise_button, watch, busy, rounds), 500);

    // Each round into a new document of its own: the one before, saved, is
    // opened anew, empty.
    const std::filesystem::path folder(appdata.path().toStdU16String());
    const QString requests = QString::fromStdString(bench::requests(10'000, false));
    tarnkit::plan::save_document(
        folder / "empty.json",
        tarnkit::plan::Document{tarnkit::ip::read_network("10.0.0.0/8"), false, {}});
    met &= report_job(planner, "Plan 10,000 requests into a document of 10.0.0.0/8",
                      time_job(plan_button, watch, busy, rounds,
                               [&] {
                                   planner.open_document(folder / "empty.json");
                                   planner.list->setPlainText(requests);
                               }),
                      0, false);

    planner.list->setPlainText(QString::fromStdString(bench::used_in_ten(LINES)));
    met &= report_job(planner, "Free space of 10.0.0.0/8 under 100,000 used entries",
                      time_job(free_button, watch, busy, rounds));

    planner.list->setPlainText(million_blocks());
    met &= report_job(planner, "Summarise 5,400 ranges into 1,026,000 blocks",
                      time_job(summarise_button, watch, busy, rounds), 500);

    std::printf("== plan documents\n");
    met &= time_document(planner, watch, rounds, folder);

    std::printf("peak memory (ru_maxrss): %.1f MB at the end, %.1f MB with the window alone\n",
                bench::peak_megabytes(), idle_mb);
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
