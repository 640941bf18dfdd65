// The planner's table of blocks on the kit's row list: one row per request of
// a plan (name, cidr, first – last, usable, spare) or per block of a summary
// or of free space (cidr, first – last, addresses). A widget is at most
// QWIDGETSIZE_MAX (16,777,215) pixels tall, so a table shows a page of at most
// PAGE_ROWS of an answer's rows, which leaves room to spare at any row height
// the kit's fonts give.
#pragma once

#include <cstddef>
#include <memory>

#include "apps/plan/plan_answer.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/ui_rows.hpp"

// The width of `text` in `font`, a pixel to spare: what the planner's tables
// size their columns by.
int wide(const tarnkit::theme::Font& font, const QString& text);

class PlanTable : public tarnkit::ui::RowList {
    Q_OBJECT

  public:
    static constexpr std::size_t PAGE_ROWS = 250'000;

    // Keeps `answer`, whose rows it shows from row `first` on.
    PlanTable(QWidget* parent, std::shared_ptr<const PlanAnswer> answer, std::size_t first = 0);

    // The rows of the whole answer, and the first of them on this page.
    static std::size_t all_rows(const PlanAnswer& answer);
    std::size_t first_row() const { return _first; }

    int row_count() const override;
    QString text(int row, int column) const override;
    QString copy_text(int row) const override;
    // The names of the copied values: those of the answer's export.
    QString copy_header() const override;
    // A row holds a text in one of its values, and an address that its block holds.
    bool matches(int row, const tarnkit::ui::FindText& find) const override;
    QString accessible_name(int row) const override;

  private:
    bool _is_plan() const { return _answer->job() == Job::plan; }

    std::shared_ptr<const PlanAnswer> _answer;
    std::size_t _first;
    // The blocks' cells, counts comma-grouped for the eye and in plain
    // digits for the clipboard; filled one row at a time, as rows are shown.
    tarnkit::report::Table _shown;
    tarnkit::report::Table _copied;
    mutable tarnkit::report::Row _cells{4};
};
