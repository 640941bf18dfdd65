// The plan document's view with a large plan, offscreen, with the figures
// that matter to a person at the window: a document of 50,000 blocks in
// 10.0.0.0/8 (each the first half of its own /24, so about as many free
// blocks again: some 100,000 rows), shown in a scrolling area as the planner
// shows it.
//   - opening: the view made, until its first rows have painted;
//   - one edit (rename, release, reserve) through the view's table, until the
//     table has repainted, and its undo until the table has repainted again;
//   - the same edits with the rows sorted by name, and by note descending;
//   - a click on a header until the rows sorted by it have painted.
// Usage: bench_document_view [rounds]
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/plan/document_model.hpp"
#include "apps/plan/document_view.hpp"
#include "bench/window_timing.hpp"
#include "tarnkit/ui.hpp"

namespace {

namespace plan = tarnkit::plan;
namespace ip = tarnkit::ip;
namespace ui = tarnkit::ui;

constexpr int BLOCKS = 50'000;

// Block i is the first /25 of the i-th /24 of 10.0.0.0/8, named in an order
// of its own so that sorting by name moves every row.
plan::Document large_document() {
    plan::Document doc{ip::parse_network("10.0.0.0/8"), false, {}};
    doc.blocks.reserve(BLOCKS);
    for (std::uint32_t i = 0; i < BLOCKS; ++i) {
        const std::uint32_t address = (10U << 24) | (i << 8);
        plan::Block block{ip::make_network({0, address}, 4, 25),
                          "Site " + std::to_string((i * 7919U) % BLOCKS), std::nullopt,
                          i % 10 == 0 ? plan::Status::reserved : plan::Status::allocated,
                          i % 3 == 0 ? "floor " + std::to_string(i % 40) : std::string()};
        if (i % 2 == 0) block.hosts = plan::Count(100 + i % 20);
        doc.blocks.push_back(std::move(block));
    }
    return doc;
}

// A window the size of the planner's with a scrolling area for the view.
struct Window {
    std::unique_ptr<QWidget> root{ui::frame(nullptr, tarnkit::theme::GROUND)};
    ui::Scroller scroller{root.get()};

    Window() {
        ui::pack_propagate(root.get(), false);
        root->resize(1280, 800);
        scroller.pack({.fill = ui::Fill::both, .expand = true});
        root->show();
    }
};

bool is_table(QObject* object) {
    return qobject_cast<DocumentTable*>(object) != nullptr;
}

// `act` run once a round, each time until the table has painted.
std::vector<double> time_to_paint(bench::PaintWatch& watch, int rounds,
                                  const std::function<void()>& act) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        act();
        times.push_back(bench::until_painted(watch, clock));
    }
    return times;
}

// An edit of the table's current row and its undo, each until the table has
// repainted; the row is the one on screen near the middle of the plan.
struct EditTimes {
    std::vector<double> edits;
    std::vector<double> undos;
};

EditTimes time_edit(DocumentTable* table, bench::PaintWatch& watch, int rounds,
                    const std::function<void(DocumentTable*)>& edit) {
    EditTimes out;
    QUndoStack* stack = table->model().undo_stack();
    for (int round = 0; round < rounds; ++round) {
        QApplication::processEvents();
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        edit(table);
        out.edits.push_back(bench::until_painted(watch, clock));
        QApplication::processEvents();
        watch.painted = false;
        clock.restart();
        stack->undo();
        out.undos.push_back(bench::until_painted(watch, clock));
    }
    return out;
}

// The current row: the first block row at or after the middle of the rows,
// and the first free row there.
int middle_row(const DocumentTable* table, bool free) {
    for (int row = table->row_count() / 2; row < table->row_count(); ++row)
        if (table->is_free(row) == free) return row;
    return -1;
}

bool report_edits(const char* what, const EditTimes& times) {
    std::printf("%s\n", what);
    bool met = bench::report("  the edit to the repainted table", times.edits, 16);
    met &= bench::report("  its undo to the repainted table", times.undos, 16);
    return met;
}

bool time_and_report_edits(DocumentTable* table, bench::PaintWatch& watch, int rounds) {
    const auto at_block = [](DocumentTable* t) {
        t->set_current_row(middle_row(t, false));
        return static_cast<std::size_t>(t->rows()[static_cast<std::size_t>(t->current_row())].at);
    };
    bool met = report_edits("rename", time_edit(table, watch, rounds, [&](DocumentTable* t) {
                                t->model().rename(at_block(t), "Renamed block");
                            }));
    met &= report_edits("release (Delete)", time_edit(table, watch, rounds, [&](DocumentTable* t) {
                            t->set_current_row(middle_row(t, false));
                            QTest::keyClick(t, Qt::Key_Delete);
                        }));
    met &= report_edits("reserve part of a free block",
                        time_edit(table, watch, rounds, [&](DocumentTable* t) {
                            const int row = middle_row(t, true);
                            ip::Network part = t->network(row);
                            part.prefix = std::min(part.prefix + 1, 32);
                            t->model().take(part, plan::Status::reserved, "");
                        }));
    return met;
}

// Clicks the header of `sort.column` until the rows are sorted so.
void sort_by(DocumentView* view, DocSort sort) {
    QPushButton* header = view->headers[static_cast<std::size_t>(sort.column)];
    for (int click = 0; click < 2 && view->table->sort() != sort; ++click)
        QTest::mouseClick(header, Qt::LeftButton);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    Window window;
    if (!QTest::qWaitForWindowExposed(window.root.get())) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }
    DocumentModel model;
    model.reset(large_document());
    const double idle_mb = bench::peak_megabytes();

    bench::PaintWatch watch;
    watch.watches = is_table;
    qapp.installEventFilter(&watch);

    DocumentView* view = nullptr;
    const std::vector<double> opens = time_to_paint(watch, rounds, [&] {
        delete view;
        view = ui::pack(new DocumentView(&model, window.scroller.inner), {.fill = ui::Fill::x});
        view->show();
    });
    DocumentTable* table = view->table;
    table->setFocus();
    std::printf("%d cores; %zu blocks and %zu free blocks in %s: %d rows\n",
                QThread::idealThreadCount(), model.document().blocks.size(), model.free().size(),
                ip::cidr_text(model.document().parent).c_str(), table->row_count());

    bool met = bench::report("open: the view made to its first painted rows", opens, 150);
    std::printf("== in address order\n");
    met &= time_and_report_edits(table, watch, rounds);

    QPushButton* by_name = view->headers[static_cast<std::size_t>(DocColumn::name)];
    const std::vector<double> sorts =
        time_to_paint(watch, rounds, [&] { QTest::mouseClick(by_name, Qt::LeftButton); });
    bench::report("a click on the Name header to the rows sorted by name, painted", sorts);
    sort_by(view, {DocColumn::name, false});
    std::printf("== sorted by name\n");
    met &= time_and_report_edits(table, watch, rounds);
    sort_by(view, {DocColumn::note, true});
    std::printf("== sorted by note, descending\n");
    met &= time_and_report_edits(table, watch, rounds);

    std::printf("peak memory (ru_maxrss): %.1f MB at the end, %.1f MB with the document alone\n",
                bench::peak_megabytes(), idle_mb);
    std::printf("%s\n", met ? "all targets met" : "TARGET MISSED");
    return met ? 0 : 1;
}
