#include "apps/plan/_entry_plan.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "apps/plan/plan_answer.hpp"
#include "apps/plan/plan_table.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/tarnkit.hpp"

namespace {

namespace theme = tarnkit::theme;
namespace ui = tarnkit::ui;
using ui::Fill;
using ui::Pad;
using ui::Side;

void set_ink(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Lists longer than this are worked on a worker thread, so the window stays
// responsive however long the list.
constexpr qsizetype WORKER_LINES = 2000;

const QString DEFAULT_PARENT = QStringLiteral("10.0.0.0/16");
const QString DEFAULT_LIST = QStringLiteral(
    "Office 500\n"
    "Guest Wi-Fi 250\n"
    "Servers 120\n"
    "Management 14\n");

const QString HINT = QStringLiteral(
    "One a line. To plan: a name and a host count (Servers 60) or a prefix length "
    "(Uplink /30). To summarise or find free space: a network (10.0.0.0/24), an "
    "address (10.0.0.5) or a range (10.0.0.1-10.0.0.9). # starts a comment.");

// The file in the per-user folder that keeps the inputs and the last job.
std::filesystem::path state_file() {
    return tarnkit::store("planner") / "state.json";
}

// The parent network as the jobs read it, in one line: "10.0.0.0/16 · 65,536
// addresses · private (RFC 1918)".
QString parent_line(const QString& text) {
    const tarnkit::subnet::NetworkDescription d =
        tarnkit::subnet::describe(tarnkit::plan::read_parent(text.toStdString()));
    return QStringLiteral("%1  \u00b7  %2 addresses  \u00b7  %3")
        .arg(ui::qstring(d.cidr), ui::qstring(tarnkit::subnet::grouped(d.total)),
             ui::qstring(d.kind));
}

// "Lines 3, 7 and 9": the evidence of a finding row, at most 40 lines named.
QString lines_text(const std::vector<int>& lines) {
    QString text = ui::qstring(tarnkit::report::lines_text(lines, 40));
    text[0] = text[0].toUpper();
    return text;
}

// The jobs' buttons, left to right in the order that Tab and screen readers
// take them too, and what each runs.
struct JobButton {
    Job job;
    const char* text;
    void (Planner::*run)();
    bool primary;
};
constexpr JobButton JOB_BUTTONS[] = {
    {Job::plan, "Plan", &Planner::plan, true},
    {Job::summarise, "Summarise", &Planner::summarise, false},
    {Job::free, "Free space", &Planner::free_space, false},
};
constexpr std::size_t JOBS = std::size(JOB_BUTTONS);

std::size_t index_of(Job job) {
    std::size_t i = 0;
    while (i < JOBS && JOB_BUTTONS[i].job != job)
        ++i;
    return i;
}

}  // namespace

struct Planner::State {
    QLabel* parent_line = nullptr;
    std::array<QPushButton*, JOBS> jobs{};  // in JOB_BUTTONS' order
    QPushButton* export_button = nullptr;
    std::shared_ptr<const PlanAnswer> last;  // the answer on show; none before the first job
    // Its table, and for an answer of more rows than a table shows, the line
    // that tells which of them it shows with the buttons that turn the page.
    QPointer<PlanTable> table;
    QPointer<QLabel> page;
    QPointer<QPushButton> previous;
    QPointer<QPushButton> next;

    std::array<QPushButton*, JOBS + 1> buttons() const {
        std::array<QPushButton*, JOBS + 1> all{};
        std::copy(jobs.begin(), jobs.end(), all.begin());
        all.back() = export_button;
        return all;
    }
};

Planner::Planner()
    : app(QStringLiteral("Address Planner"),
          QStringLiteral("Plan, summarise and check address space. Offline."), 1000, 740),
      extra(app.body),
      _state(std::make_unique<State>()) {
    app.badge(QStringLiteral("Offline"), theme::GOOD);

    QFrame* bar =
        ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x, .pady = Pad{0, 4}});
    ui::pack(ui::label(bar, QStringLiteral("Parent"), theme::INK_2, theme::FONT_B),
             {.side = Side::left, .padx = Pad{0, 10}});
    parent = ui::entry(bar, 32);
    parent->setAccessibleName(QStringLiteral("Parent network"));
    ui::pack(parent, {.side = Side::left, .ipady = 5});
    _state->parent_line = ui::pack(ui::label(bar, {}, theme::INK_2, theme::MONO),
                                   {.side = Side::left, .padx = Pad{12, 0}});
    QObject::connect(parent, &QLineEdit::textChanged, parent, [this] { _describe_parent(); });

    auto [box, text] = ui::mono_box(app.body, 9, "none");
    list = text;
    list->setAccessibleName(QStringLiteral("Requests or entries"));
    list->setPlaceholderText(HINT);
    QPalette palette = list->palette();
    palette.setColor(QPalette::PlaceholderText, theme::INK_3);
    list->setPalette(palette);
    list->setTabChangesFocus(true);
    ui::pack(box, {.fill = Fill::x, .pady = Pad{8, 0}});

    QFrame* tools =
        ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x, .pady = Pad{10, 0}});
    nibble = ui::pack(ui::checkbox(tools, QStringLiteral("IPv6 on nibble boundaries")),
                      {.side = Side::left});
    QFrame* buttons = ui::pack(ui::frame(tools, theme::GROUND), {.side = Side::right});
    const auto add = [&](const QString& text, void (Planner::*job)(), bool primary = false) {
        return ui::pack(ui::button(
                            buttons, text, [this, job] { (this->*job)(); }, primary),
                        {.side = Side::left, .padx = Pad{8, 0}});
    };
    for (std::size_t i = 0; i < JOBS; ++i)
        _state->jobs[i] =
            add(QString::fromUtf8(JOB_BUTTONS[i].text), JOB_BUTTONS[i].run, JOB_BUTTONS[i].primary);
    _state->export_button = add(QStringLiteral("Export\u2026"), &Planner::export_dialog);

    extra.pack({.fill = Fill::both, .expand = true, .pady = Pad{14, 0}});
    extra.inner->setObjectName(QStringLiteral("results"));
    // Made first, the results area is moved after the tools, so that screen
    // readers meet the window's parts in the order shown.
    extra.outer->raise();

    _restore();
    parent->setFocus(Qt::OtherFocusReason);
}

Planner::~Planner() = default;

void Planner::plan() {
    _run(Job::plan);
}

void Planner::summarise() {
    _run(Job::summarise);
}

void Planner::free_space() {
    _run(Job::free);
}

void Planner::_describe_parent() {
    try {
        _state->parent_line->setText(parent_line(parent->text()));
        set_ink(_state->parent_line, theme::INK_2);
    } catch (const tarnkit::InputError& error) {
        _state->parent_line->setText(QString::fromUtf8(error.what()));
        set_ink(_state->parent_line, theme::BAD);
    }
}

void Planner::_run(Job job) {
    QPushButton* button = _state->jobs[index_of(job)];
    extra.clear();
    _state->last.reset();
    JobInput input{job, parent->text().toStdString(), list->toPlainText().toStdString(),
                   nibble->isChecked()};
    _save(input);
    if (list->blockCount() <= WORKER_LINES) {
        try {
            _show(work_out(input));
        } catch (const tarnkit::InputError& error) {
            app.say(QString::fromUtf8(error.what()), theme::BAD);
        }
        return;
    }
    for (QPushButton* other : _state->buttons())
        if (other != button) other->setEnabled(false);
    app.work([input = std::move(input)] { return std::any(work_out(input)); },
             [this](std::any result, std::exception_ptr error) {
                 for (QPushButton* other : _state->buttons())
                     other->setEnabled(true);
                 if (!error) {
                     _show(std::move(*std::any_cast<PlanAnswer>(&result)));
                     return;
                 }
                 try {
                     std::rethrow_exception(error);
                 } catch (const tarnkit::InputError& refusal) {
                     app.say(QString::fromUtf8(refusal.what()), theme::BAD);
                 } catch (const std::exception& failure) {
                     app.say(QStringLiteral("The job failed: ") + QString::fromUtf8(failure.what()),
                             theme::BAD);
                 }
             },
             button);
}

void Planner::_show(PlanAnswer answer) {
    extra.clear();
    _state->last = std::make_shared<const PlanAnswer>(std::move(answer));
    const PlanAnswer& shown = *_state->last;
    for (const tarnkit::plan::Finding& f : shown.findings()) {
        ui::finding_row(extra.inner, ui::qstring(f.severity), ui::qstring(f.title),
                        ui::qstring(f.detail),
                        ui::qstring(tarnkit::plan::finding_about(f.kind).fix), lines_text(f.lines));
    }
    ui::pack(ui::label(extra.inner, ui::qstring(shown.totals()), theme::INK, theme::FONT_B),
             {.anchor = ui::Anchor::w, .pady = Pad{shown.findings().empty() ? 0 : 10, 8}})
        ->setObjectName(QStringLiteral("totals"));
    if (PlanTable::all_rows(shown) > PlanTable::PAGE_ROWS) {
        QFrame* pager =
            ui::pack(ui::frame(extra.inner, theme::GROUND), {.fill = Fill::x, .pady = Pad{0, 8}});
        _state->page =
            ui::pack(ui::label(pager, {}, theme::INK_2, theme::MONO), {.side = Side::left});
        _state->page->setObjectName(QStringLiteral("page"));
        QFrame* turns = ui::pack(ui::frame(pager, theme::GROUND), {.side = Side::right});
        const auto turn = [&](const QString& text, bool forward) {
            return ui::pack(ui::button(turns, text,
                                       [this, forward] {
                                           const std::size_t first = _state->table->first_row();
                                           _show_rows(forward ? first + PlanTable::PAGE_ROWS
                                                              : first - PlanTable::PAGE_ROWS);
                                       }),
                            {.side = Side::left, .padx = Pad{8, 0}});
        };
        _state->previous = turn(QStringLiteral("Previous rows"), false);
        _state->next = turn(QStringLiteral("Next rows"), true);
    }
    _show_rows(0);
    app.say(ui::qstring(shown.summary()), theme::GOOD);
}

void Planner::_show_rows(std::size_t first) {
    delete _state->table;
    _state->table = ui::pack(new PlanTable(extra.inner, _state->last, first), {.fill = Fill::x});
    QObject::connect(_state->table, &ui::RowList::copied, _state->table, [this](int rows) {
        app.say(
            rows == 1 ? QStringLiteral("Copied 1 row") : QStringLiteral("Copied %1 rows").arg(rows),
            theme::GOOD);
    });
    if (!_state->page) return;
    const std::size_t all = PlanTable::all_rows(*_state->last);
    const std::size_t last = first + static_cast<std::size_t>(_state->table->row_count());
    _state->page->setText(QStringLiteral("Rows %1 to %2 of %3")
                              .arg(ui::qstring(tarnkit::subnet::grouped(first + 1)),
                                   ui::qstring(tarnkit::subnet::grouped(last)),
                                   ui::qstring(tarnkit::subnet::grouped(all))));
    _state->previous->setEnabled(first > 0);
    _state->next->setEnabled(last < all);
}

void Planner::export_dialog() {
    if (!_state->last) {
        app.say(QStringLiteral("Nothing to export yet: press Plan, Summarise or Free space first."),
                theme::BAD);
        return;
    }
    const QString name = ui::qstring(_state->last->export_name());
    const QString chosen = ui::save_dialog(name, QStringLiteral("CSV"), QStringLiteral(".csv"));
    if (chosen.isEmpty()) return;
    const std::filesystem::path path(chosen.toStdU16String());
    try {
        export_to(path);
    } catch (const std::exception& error) {
        ui::warn(
            QStringLiteral("Export"),
            QStringLiteral("Could not save %1: %2").arg(chosen, QString::fromUtf8(error.what())));
        return;
    }
    app.say(QStringLiteral("Saved to ") + chosen, theme::GOOD);
}

void Planner::export_to(const std::filesystem::path& path) {
    if (!_state->last)
        throw tarnkit::InputError(
            "Nothing to export yet: press Plan, Summarise or Free space first.");
    std::u8string extension = path.extension().u8string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char8_t c) { return c >= u8'A' && c <= u8'Z' ? c + (u8'a' - u8'A') : c; });
    tarnkit::report::Out out;
    if (extension == u8".json")
        _state->last->write_json(out);
    else
        _state->last->write_csv(out);
    tarnkit::save_text(path, out.text);
}

void Planner::_save(const JobInput& input) {
    const nlohmann::ordered_json state = {{"parent", input.parent},
                                          {"list", input.list},
                                          {"nibble", input.nibble},
                                          {"job", std::string(job_name(input.job))}};
    try {
        tarnkit::save_json(state_file(), state);
    } catch (const std::exception&) {
        // Keeping the inputs is a convenience: a folder that cannot be
        // written loses them, and the job goes on.
    }
}

void Planner::_restore() {
    nlohmann::ordered_json state = nlohmann::ordered_json::object();
    try {
        state = tarnkit::load_json(state_file());
    } catch (const std::exception&) {
        // No per-user folder: the defaults.
    }
    const auto text = [&](const char* key, const QString& fallback) {
        const auto found = state.is_object() ? state.find(key) : state.end();
        return found != state.end() && found->is_string() ? ui::qstring(found->get<std::string>())
                                                          : fallback;
    };
    parent->setText(text("parent", DEFAULT_PARENT));
    list->setPlainText(text("list", DEFAULT_LIST));
    const auto flag = state.is_object() ? state.find("nibble") : state.end();
    nibble->setChecked(flag != state.end() && flag->is_boolean() && flag->get<bool>());
    _describe_parent();
    const std::size_t last = index_of(job_from_name(text("job", {}).toStdString()));
    if (last < JOBS) (this->*JOB_BUTTONS[last].run)();
}
