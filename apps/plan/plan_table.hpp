// The planner's table of blocks on the kit's row list: one row per request of
// a plan (name, cidr, first – last, usable, spare) or per block of a summary
// or of free space (cidr, first – last, addresses).
#pragma once

#include <memory>

#include "apps/plan/plan_answer.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/ui_rows.hpp"

class PlanTable : public tarnkit::ui::RowList {
    Q_OBJECT

  public:
    // Keeps `answer`, whose rows it shows.
    PlanTable(QWidget* parent, std::shared_ptr<const PlanAnswer> answer);

    int row_count() const override;
    QString text(int row, int column) const override;
    QString copy_text(int row) const override;
    QString accessible_name(int row) const override;

  private:
    bool _is_plan() const { return _answer->job() == Job::plan; }

    std::shared_ptr<const PlanAnswer> _answer;
    // The blocks' cells, counts comma-grouped for the eye and in plain
    // digits for the clipboard; filled one row at a time, as rows are shown.
    tarnkit::report::Table _shown;
    tarnkit::report::Table _copied;
    mutable tarnkit::report::Row _cells{4};
};
