/*
 * Builds the planner's window and runs what its controls ask for. Summarise and Free space go
 * through _run() to work_out() and end in _show(), as an answer to read and export; Plan places
 * requests in a document held by a DocumentModel, whose changed signal redraws findings and title.
 * Both share the results area, so showing one clears the other. Edits reach the SessionSaver
 * through _edited(), which stays quiet while _restore() puts the inputs back. Closing goes through
 * _settle(), _keep_session() and _finish(), in that order.
 */
#include "apps/plan/_entry_plan.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "apps/plan/document_lock.hpp"
#include "apps/plan/document_model.hpp"
#include "apps/plan/document_view.hpp"
#include "apps/plan/plan_answer.hpp"
#include "apps/plan/plan_table.hpp"
#include "apps/plan/session.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/json.hpp"
#include "tarnkit/report.hpp"
#include "tarnkit/tarnkit.hpp"

namespace {

namespace fs = std::filesystem;
namespace plan = tarnkit::plan;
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
// The status line of a window that has nothing to tell.
const QString READY = QStringLiteral("Ready");
const QString DEFAULT_LIST = QStringLiteral(
    "Office 500\n"
    "Guest Wi-Fi 250\n"
    "Servers 120\n"
    "Management 14\n");

// The list box's hint while it is empty: the lines of the job last used.
QString list_hint(Job job) {
    const QString entries = QStringLiteral(
        "a network (10.0.0.0/24), an address (10.0.0.5) or a range (10.0.0.1-10.0.0.9).");
    const QString comments = QStringLiteral(" # starts a comment; blank lines are skipped.");
    switch (job) {
        case Job::summarise:
            return QStringLiteral("To summarise, one entry a line: ") + entries + comments;
        case Job::free:
            return QStringLiteral(
                       "The space in use, one entry a line, to find what the parent "
                       "has free: ") +
                   entries + comments;
        default:
            return QStringLiteral(
                       "Requests to plan, one a line: a name and a host count (Servers 60), a "
                       "host count alone (60), a name and a prefix length (Uplink /30), or a "
                       "name and a network (DMZ 10.0.5.0/24).") +
                   comments;
    }
}

// Shows the hint of `job` in the list box while it is empty, and gives it as
// the box's description, which screen readers read whether or not it is
// empty (they are not given a placeholder).
void show_hint(QPlainTextEdit* list, Job job) {
    list->setPlaceholderText(list_hint(job));
    list->setAccessibleDescription(list_hint(job));
}

// What a refusal of a line adds when the line reads as the other kind of
// list: a request pressed as Summarise or Free space, an entry as Plan.
QString meant_words(Job pressed, Job meant) {
    if (meant == Job::plan && (pressed == Job::summarise || pressed == Job::free))
        return QStringLiteral(" This line reads as a request: press Plan to place it.");
    if (meant == Job::summarise && pressed == Job::plan)
        return QStringLiteral(
            " This line reads as a network, an address or a range: press Summarise or Free "
            "space to work on it.");
    return {};
}

// The line that a refusal "Line N: ..." names; none for another refusal.
std::optional<int> refused_line(const QString& message) {
    static const QRegularExpression line(QStringLiteral("^Line ([0-9]{1,9}): "));
    const QRegularExpressionMatch match = line.match(message);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

const QString APP_TITLE = QStringLiteral("Tarnwick Address Planner");
const QString UNTITLED = QStringLiteral("Untitled plan");

// The per-user folder of the planner: its sessions, and the locks of the
// documents open in its windows. None when the account has none.
std::optional<fs::path> planner_folder() {
    try {
        return tarnkit::store("planner");
    } catch (const std::exception&) {
        // Without a folder the planner still works: the constructor then takes no session claim,
        // and _claim_document() and save_document() take no lock.
        return std::nullopt;
    }
}

// What a window starts with when no session is kept.
Session default_session() {
    Session session;
    session.parent = DEFAULT_PARENT.toStdString();
    session.list = DEFAULT_LIST.toStdString();
    return session;
}

QString path_text(const fs::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// A document's name in the title and in questions: its file's name.
QString document_name(const fs::path& path) {
    return path.empty() ? UNTITLED : path_text(path.filename());
}

// Whether the keys of undo and redo belong to the widget with the focus:
// the text entries keep their own.
bool in_text_entry(const QWidget* focus) {
    // A qobject_cast of null gives null, so with no focus at all this is false and the window's
    // undo runs.
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus) ||
           qobject_cast<const QTextEdit*>(focus);
}

// The keys of a command: the platform's standard ones, and `usual` where
// they lack it.
QList<QKeySequence> keys_of(QKeySequence::StandardKey standard,
                            std::initializer_list<const char*> usual) {
    // Starts from the platform's bindings, which may be none, and adds each usual key not yet
    // among them: where Ctrl+Z is the standard key of Undo, it is listed once and not twice. A
    // null key reads as an empty sequence, which the test leaves out.
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const char* key : usual)
        if (const QKeySequence sequence(QString::fromLatin1(key));
            key != nullptr && !keys.contains(sequence))
            keys.append(sequence);
    return keys;
}

// The parent network as the jobs read it, in one line: "10.0.0.0/16 · 65,536
// addresses · private (RFC 1918)".
QString parent_line(const QString& text) {
    // read_parent() throws tarnkit::InputError for text that is no network, which
    // _describe_parent() turns into the refusal under the entry.
    const tarnkit::subnet::NetworkDescription d =
        tarnkit::subnet::describe(tarnkit::plan::read_parent(text.toStdString()));
    return QStringLiteral("%1  \u00b7  %2  \u00b7  %3")
        .arg(ui::qstring(d.cidr),
             ui::qstring(tarnkit::subnet::counted(d.total, "address", "addresses")),
             ui::qstring(d.kind));
}

// The jobs' buttons, left to right in the order that Tab and screen readers
// take them too, and what each runs.
struct JobButton {
    Job job;
    const char* text;
    void (Planner::*run)();
    bool primary;
    const char* tip;  // what it does, as its tooltip says
};
// State::jobs holds the buttons at the same indexes, and index_of() finds a job's place here, so
// an entry that is moved takes its button along. _restore() runs a kept job through the same
// member pointers.
constexpr JobButton JOB_BUTTONS[] = {
    {Job::plan, "Plan", &Planner::plan, true,
     "Place each request of the list as a block of the plan, inside the parent"},
    {Job::summarise, "Summarise", &Planner::summarise, false,
     "The fewest blocks that hold exactly the networks, addresses and ranges listed"},
    {Job::free, "Free space", &Planner::free_space, false,
     "What the parent holds that no network, address or range listed uses"},
};
constexpr std::size_t JOBS = std::size(JOB_BUTTONS);

// The document's commands: their buttons, left of the jobs' in the same
// order, and their keys.
struct DocumentCommand {
    const char* text;
    void (Planner::*run)();
    QKeySequence::StandardKey standard;
    const char* usual;
    const char* tip;  // what it does, as its tooltip and the help say
};
const DocumentCommand DOCUMENT_COMMANDS[] = {
    {"New", &Planner::new_document, QKeySequence::New, "Ctrl+N",
     "Start a new, empty plan of the parent network"},
    {"Open\u2026", &Planner::open_dialog, QKeySequence::Open, "Ctrl+O",
     "Open a plan document, or an export of the tools"},
    {"Save", &Planner::save, QKeySequence::Save, "Ctrl+S", "Save the plan document"},
    {"Save as\u2026", &Planner::save_as_dialog, QKeySequence::SaveAs, "Ctrl+Shift+S",
     "Save the plan document under another name"},
};
// Places in DOCUMENT_COMMANDS, counted from 0: New 0, Open 1, Save 2, Save as 3. _read_only_look()
// goes by them, so a command put in before Save moves both numbers.
constexpr std::size_t SAVE_COMMAND = 2;
constexpr std::size_t SAVE_AS_COMMAND = 3;

// Undo and redo of the document's edits, and their keys.
struct UndoKey {
    QKeySequence::StandardKey standard;
    std::array<const char*, 2> usual;  // a null for none
    void (QUndoStack::*go)();
    const char* what;  // as the help says it
};
const UndoKey UNDO_KEYS[] = {
    {QKeySequence::Undo,
     {"Ctrl+Z", nullptr},
     &QUndoStack::undo,
     "Undo the last edit of the plan (outside the text entries)"},
    {QKeySequence::Redo,
     {"Ctrl+Shift+Z", "Ctrl+Y"},
     &QUndoStack::redo,
     "Redo the edit undone last (outside the text entries)"},
};

// The keys that run the last job used again (Plan at first), where each works.
struct RepeatKey {
    QWidget* widget;
    Qt::KeyboardModifiers modifiers;
    const char* where;
};
std::array<RepeatKey, 2> repeat_keys(const Planner& planner) {
    // Made at each call, since the entry and the list box exist only once the constructor has made
    // them. The constructor binds the keys from this, and the help and the jobs' tooltips print
    // them from it.
    return {{{planner.parent, Qt::NoModifier, "in Parent"},
             {planner.list, Qt::ControlModifier, "in the list"}}};
}
// "Enter in Parent, Ctrl+Enter in the list"
QString repeat_keys_text(const Planner& planner) {
    QStringList texts;
    for (const RepeatKey& key : repeat_keys(planner))
        texts << ui::enter_text(key.modifiers) + u' ' + QString::fromLatin1(key.where);
    return texts.join(QStringLiteral(", "));
}

// What the other controls do, as their tooltips say.
const struct {
    const char* parent = "The parent network that Plan places blocks in and Free space looks at";
    const char* list =
        "One request or entry a line: \"name hosts\", \"hosts\", \"name /len\" or \"name "
        "NETWORK\" to plan; a network, an address or a range to summarise or find free space";
    const char* nibble =
        "Place IPv6 blocks on nibble boundaries: prefix lengths that are "
        "multiples of 4";
    const char* export_answer = "Save the plan on show, or the last job's answer, as CSV or JSON";
    const char* previous = "Show the rows before these";
    const char* next = "Show the rows after these";
    const char* table =
        "The answer's rows: click or use the arrow keys to select rows, Ctrl+C to "
        "copy them; right-click for more";
    const char* document =
        "The plan's blocks and free blocks: F2 renames, Delete releases; "
        "right-click for every edit";
    const char* sort = "press again to reverse the order";
} TIPS;
std::size_t index_of(Job job) {
    // Gives JOBS, one past the last button, for a job without a button such as Job::none. A caller
    // that indexes an array with the result must pass a job of the table, or test the result as
    // _restore() does.
    std::size_t i = 0;
    while (i < JOBS && JOB_BUTTONS[i].job != job)
        ++i;
    return i;
}

QList<QKeySequence> undo_keys(const UndoKey& step) {
    return keys_of(step.standard, {step.usual[0], step.usual[1]});
}

// The planner's help: the parent, the three kinds of list, the keys (from the
// tables that make them) and the per-user folder, if the account has one.
ui::Help planner_help(const Planner& planner, const std::optional<fs::path>& folder) {
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    std::vector<ui::HelpLine> keys;
    for (const RepeatKey& key : repeat_keys(planner))
        keys.push_back({ui::enter_text(key.modifiers) + u' ' + s(key.where),
                        s("Run the last job used again (Plan at first)")});
    for (const DocumentCommand& command : DOCUMENT_COMMANDS)
        keys.push_back({ui::keys_text(keys_of(command.standard, {command.usual})), s(command.tip)});
    for (const UndoKey& step : UNDO_KEYS)
        keys.push_back({ui::keys_text(undo_keys(step)), s(step.what)});
    keys.push_back({s("Tab, Shift+Tab"), s("Go to the next control, or the one before")});
    for (const ui::HelpLine& line : ui::finding_keys_help())
        keys.push_back(line);
    for (const ui::HelpLine& line : ui::row_list_keys_help())
        keys.push_back(line);
    for (const ui::HelpLine& line : ui::window_keys_help())
        keys.push_back(line);

    std::vector<ui::HelpLine> data;
    if (folder) {
        data.push_back({path_text(*folder), s("This account's planner folder")});
        data.push_back({{},
                        s("Each window keeps its session there: the parent, the list, the last "
                          "job and the plan with its unsaved changes, within a second of each "
                          "edit, and brings it back at the next start. The locks of the plan "
                          "documents open in a window are kept there too. Plan documents and "
                          "exports go where you save them.")});
    } else {
        data.push_back({{},
                        s("This account has no folder for the planner (APPDATA, or the home "
                          "folder, cannot hold one): the window keeps nothing between runs.")});
    }
    return {{
        {s("The parent network"),
         {{s("10.0.0.0/16"), s("A network: its address, a slash and the prefix length")},
          {s("10.0.0.5/16"), s("An address with the prefix length: host bits are cleared")},
          {s("10.0.0.0/255.255.0.0"), s("An IPv4 address, a slash and a dotted netmask")},
          {s("2001:db8::/48"), s("IPv6, written the same way")}}},
        {s("Requests, for Plan: one a line"),
         {{s("Office 500"), s("name hosts: a block that holds that many hosts")},
          {s("60"), s("hosts alone: a block named \"Subnet N\", for the Nth request")},
          {s("Uplink /30"), s("name /len: a block of that prefix length")},
          {s("DMZ 10.0.5.0/24"), s("name NETWORK: exactly that block (a network or an address)")},
          {{},
           s("Exact blocks are taken first; the others are placed largest first, each at the "
             "lowest free address aligned to its size.")}}},
        {s("Lists, for Summarise and Free space: one entry a line"),
         {{s("10.0.0.0/24"), s("A network (host bits are cleared)")},
          {s("10.0.0.5"), s("An address")},
          {s("10.0.0.1-10.0.0.9"), s("A range, first-last: a hyphen or an en dash, with or "
                                     "without spaces around it")},
          {{}, s("A CSV table that the tools export is read as the networks of its rows.")}}},
        {s("Comments and blank lines, in every list"),
         {{s("# a comment"), s("Everything from # to the end of the line is passed by")},
          {s("Servers 60  # rack 4"), s("A comment may follow a request or an entry")},
          {{}, s("Blank lines, and white space around a line, are passed by.")}}},
        {s("Keys"), std::move(keys)},
        {s("Data"), std::move(data)},
    }};
}

}  // namespace

// Stands between the window and its close event, so that _may_close() can ask about unsaved
// changes first. The window's root is its parent, so Qt deletes the guard along with the root.
class Planner::CloseGuard : public QObject {
  public:
    explicit CloseGuard(Planner& planner) : QObject(planner.app.root), _planner(planner) {}

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != _planner.app.root || event->type() != QEvent::Close) return false;
        if (_planner._may_close()) return false;
        // Both steps keep the window open: ignore() tells Qt that the close was declined, and
        // returning true keeps the event from the window.
        event->ignore();
        return true;
    }

  private:
    Planner& _planner;
};

// What the window holds beyond its public widgets. Widgets of the results area are held as
// QPointers, which turn null when the widget is deleted, so a test of `view` tells whether a
// document is on show.
struct Planner::State {
    QLabel* parent_line = nullptr;
    ui::NumberedText* lines = nullptr;      // the list box, with its line numbers
    std::array<QPushButton*, JOBS> jobs{};  // in JOB_BUTTONS' order
    std::array<QPushButton*, std::size(DOCUMENT_COMMANDS)>
        commands{};  // in DOCUMENT_COMMANDS' order
    std::array<QAction*, std::size(DOCUMENT_COMMANDS)> command_keys{};
    QPushButton* export_button = nullptr;
    std::shared_ptr<const PlanAnswer> last;  // the answer on show; none before the first job
    // Job::none while a document is on show. Kept in the session, so that a Summarise or Free
    // space answer is worked out anew at the next start.
    Job shown = Job::none;                   // its job
    Job last_job = Job::plan;                // the job last pressed, which Enter runs again
    // Its table, and for an answer of more rows than a table shows, the line
    // that tells which of them it shows with the buttons that turn the page.
    QPointer<PlanTable> table;
    QPointer<QLabel> page;
    QPointer<QPushButton> previous;
    QPointer<QPushButton> next;

    // The document, and while it is on show its findings and its view.
    DocumentModel model;
    // False while _take_document() swaps the document, which makes _document_changed() pass the
    // model's signals by.
    bool has_document = false;
    fs::path path;         // its file; empty while untitled
    bool unsaved = false;  // started or imported, or kept unsaved in the session
    // May exist without being held: _poll_document() then tries again to take it. Null for an
    // untitled document, and without a per-user folder.
    std::unique_ptr<DocumentLock> lock;
    QTimer poll;  // while another window holds the document's file
    QPointer<QFrame> findings;
    QPointer<DocumentView> view;

    std::optional<fs::path> folder;  // the planner's per-user folder
    std::unique_ptr<SessionClaim> claim;
    // Null when there is no claim, when the old session could neither be read nor set aside, and
    // once the session has been kept at closing; _edited() and _keep_session() test for it.
    std::unique_ptr<SessionSaver> saver;
    bool restoring = false;    // the session's inputs are being put back
    bool told_unkept = false;  // told that the session could not be kept, since it last was
    bool finished = false;     // the window has closed

    std::array<QPushButton*, JOBS + 1> buttons() const {
        std::array<QPushButton*, JOBS + 1> all{};
        std::copy(jobs.begin(), jobs.end(), all.begin());
        all.back() = export_button;
        return all;
    }
};

Planner::Planner() : Planner(fs::path()) {}

// Builds the window, connects it, then takes a session and restores it. The order counts:
// _restore() sets the entry, the list and the check box, and needs them and the model's
// connections in place. A session path that cannot be claimed is no error: a free one of the
// planner's folder is tried instead.
Planner::Planner(const fs::path& session)
    : app(QStringLiteral("Address Planner"),
          QStringLiteral("Plan, summarise and check address space. Offline."), 1000, 740),
      extra(app.body),
      _state(std::make_unique<State>()) {
    app.badge(QStringLiteral("Offline"), theme::GOOD);
    undo_stack = _state->model.undo_stack();

    // Below the bar, room for a refusal of the parent under its entry.
    QFrame* bar = ui::pack(ui::frame(app.body, theme::GROUND),
                           {.fill = Fill::x, .pady = Pad{0, ui::refusal_room()}});
    ui::pack(ui::label(bar, QStringLiteral("Parent"), theme::INK_2, theme::FONT_B),
             {.side = Side::left, .padx = Pad{0, 10}});
    parent = ui::entry(bar, 32);
    parent->setAccessibleName(QStringLiteral("Parent network"));
    ui::set_tip(parent, QString::fromUtf8(TIPS.parent));
    ui::pack(parent, {.side = Side::left, .ipady = 5});
    // The nibble rule is the parent's, and at its right the button row below
    // keeps the width of the least window.
    nibble = ui::pack(ui::checkbox(bar, QStringLiteral("IPv6 on nibble boundaries")),
                      {.side = Side::right, .padx = Pad{12, 0}});
    QObject::connect(nibble, &QCheckBox::toggled, nibble, [this] { _edited(); });
    ui::set_tip(nibble, QString::fromUtf8(TIPS.nibble));
    _state->parent_line = ui::pack(ui::label(bar, {}, theme::INK_2, theme::MONO),
                                   {.side = Side::left, .padx = Pad{12, 0}});
    QObject::connect(parent, &QLineEdit::textChanged, parent, [this] {
        _describe_parent();
        _edited();
    });

    auto [box, text] = ui::numbered_box(app.body, 9, "none");
    list = _state->lines = text;
    list->setAccessibleName(QStringLiteral("Requests or entries"));
    show_hint(list, Job::plan);
    QPalette palette = list->palette();
    palette.setColor(QPalette::PlaceholderText, theme::INK_3);
    list->setPalette(palette);
    // Tab leaves the box instead of being typed, which keeps the rest of the window within reach
    // of the keyboard.
    list->setTabChangesFocus(true);
    ui::set_tip(list, QString::fromUtf8(TIPS.list));
    ui::pack(box, {.fill = Fill::x, .pady = Pad{8, 0}});
    QObject::connect(list, &QPlainTextEdit::textChanged, list, [this] { _edited(); });

    QFrame* tools =
        ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x, .pady = Pad{10, 0}});
    ui::name_group(tools, QStringLiteral("Tools"));
    QFrame* buttons = ui::pack(ui::frame(tools, theme::GROUND), {.side = Side::right});
    const auto add = [&](const QString& text, void (Planner::*job)(), bool primary = false) {
        return ui::pack(ui::button(
                            buttons, text, [this, job] { (this->*job)(); }, primary),
                        {.side = Side::left, .padx = Pad{8, 0}});
    };
    for (std::size_t i = 0; i < std::size(DOCUMENT_COMMANDS); ++i) {
        const DocumentCommand& command = DOCUMENT_COMMANDS[i];
        _state->commands[i] = add(QString::fromUtf8(command.text), command.run);
        // The key is an action of the window, apart from the button. _read_only_look() turns the
        // two on and off together, as turning off the button alone would leave the key at work.
        auto* key = new QAction(QString::fromUtf8(command.text), app.root);
        key->setShortcuts(keys_of(command.standard, {command.usual}));
        ui::set_tip(_state->commands[i], QString::fromUtf8(command.tip),
                    ui::keys_text(key->shortcuts()));
        QObject::connect(key, &QAction::triggered, app.root,
                         [this, run = command.run] { (this->*run)(); });
        app.root->addAction(key);
        _state->command_keys[i] = key;
    }
    for (std::size_t i = 0; i < JOBS; ++i) {
        _state->jobs[i] =
            add(QString::fromUtf8(JOB_BUTTONS[i].text), JOB_BUTTONS[i].run, JOB_BUTTONS[i].primary);
        ui::set_tip(_state->jobs[i], QString::fromUtf8(JOB_BUTTONS[i].tip),
                    repeat_keys_text(*this) + QStringLiteral(" run the last job again"));
    }
    _state->export_button = add(QStringLiteral("Export\u2026"), &Planner::export_dialog);
    ui::set_tip(_state->export_button, QString::fromUtf8(TIPS.export_answer));
    // Enter clicks the last job's button and does not call the job, so a button that is turned off
    // stops the key too. The job is looked up at each press.
    for (const RepeatKey& key : repeat_keys(*this))
        ui::on_enter(
            key.widget, [this] { _state->jobs[index_of(_state->last_job)]->click(); },
            key.modifiers);

    // Undo and redo of the document, but not in a text entry, which keeps
    // its own (Qt's text widgets take these keys before the window does).
    for (const UndoKey& step : UNDO_KEYS) {
        auto* key = new QAction(app.root);
        key->setShortcuts(undo_keys(step));
        QObject::connect(key, &QAction::triggered, app.root, [this, go = step.go] {
            if (!in_text_entry(QApplication::focusWidget())) (undo_stack->*go)();
        });
        app.root->addAction(key);
    }
    // Given as a function, so that the folder, found further down, is there by the time the help
    // is asked for.
    app.set_help([this] { return planner_help(*this, _state->folder); });

    extra.pack({.fill = Fill::both, .expand = true, .pady = Pad{14, 0}});
    extra.inner->setObjectName(QStringLiteral("results"));
    ui::name_group(extra.inner, QStringLiteral("Results"));
    // Made first, the results area is moved after the tools, so that screen
    // readers meet the window's parts in the order shown.
    extra.outer->raise();

    QObject::connect(&_state->model, &DocumentModel::changed, app.root,
                     [this] { _document_changed(); });
    // The clean state turns when edits are undone back to the saved point or go past it, so the
    // title's mark follows undo and redo as well as saving.
    QObject::connect(undo_stack, &QUndoStack::cleanChanged, app.root, [this] {
        _retitle();
        _edited();
    });
    _state->poll.setInterval(1000);
    QObject::connect(&_state->poll, &QTimer::timeout, app.root, [this] { _poll_document(); });
    app.root->installEventFilter(new CloseGuard(*this));

    // The session file asked for is tried first; when it is not to be had, or none was asked for,
    // the first free one serves. Without a folder even a given session is passed by, and the
    // window keeps nothing.
    _state->folder = planner_folder();
    if (_state->folder) {
        if (!session.empty()) _state->claim = SessionClaim::take(session);
        if (!_state->claim) _state->claim = SessionClaim::first_free(*_state->folder);
    }
    // Said before _restore(), whose messages about a locked document or an unreadable session
    // would otherwise be written over.
    app.say(READY);
    _restore();
    parent->setFocus(Qt::OtherFocusReason);
}

Planner::~Planner() {
    // Keeps the session while the widgets and the document it is made from are still there; after
    // a normal close this does nothing.
    _finish();
    // The model goes first: its last signals (the stack's, as it is
    // destroyed) are for no one, and its view is gone before it.
    _state->model.disconnect(app.root);
    undo_stack->disconnect(app.root);
    delete _state->view;
}

std::filesystem::path Planner::session_file() const {
    return _state->claim ? _state->claim->file() : fs::path();
}

bool Planner::has_document() const {
    return _state->has_document;
}

const plan::Document& Planner::document() const {
    return _state->model.document();
}

const fs::path& Planner::document_path() const {
    return _state->path;
}

bool Planner::modified() const {
    // Two sources: the undo stack knows the edits since the last save, and `unsaved` stands for a
    // document that has no file yet or came back from the session with changes, even with nothing
    // on the stack. Undoing to the clean point makes a saved plan unmodified again; an untitled
    // one stays modified until it is saved.
    return _state->has_document && (_state->unsaved || !undo_stack->isClean());
}

bool Planner::read_only() const {
    return _state->has_document && _state->model.read_only();
}

void Planner::summarise() {
    _run(Job::summarise);
}

void Planner::free_space() {
    _run(Job::free);
}

// Tells how the parent reads: as a line beside the entry, or as a refusal under it and in the
// status line. The refusal on show is fetched first, so that the status line is reset only if it
// still tells that one.
void Planner::_describe_parent() {
    // The line beside the entry is the entry's description for screen
    // readers, which nothing else links to it (a refusal stands in for it).
    const QString refused = ui::refusal(parent);
    try {
        _state->parent_line->setText(parent_line(parent->text()));
        set_ink(_state->parent_line, theme::INK_2);
        ui::clear_refusal(parent);
        parent->setAccessibleDescription(_state->parent_line->text());
        // Mended, the refusal is no longer told as the window's state.
        if (!refused.isEmpty() && app.status->text() == refused) app.say(READY);
    } catch (const tarnkit::InputError& error) {
        const QString message = QString::fromUtf8(error.what());
        _state->parent_line->clear();
        ui::show_refusal(parent, message);
        app.say(message, theme::BAD);
    }
}

void Planner::_show_line(int line) {
    _state->lines->select_line(line);
    list->setFocus(Qt::OtherFocusReason);
}

// Both follow the button pressed and not the outcome: a refused job is still the one that Enter
// repeats once the line is mended.
void Planner::_used(Job job) {
    _state->last_job = job;
    show_hint(list, job);
}

void Planner::_refused(const QString& message, Job job) {
    const std::optional<int> line = refused_line(message);
    if (!line) {
        app.say(message, theme::BAD);
        return;
    }
    _show_line(*line);
    const QString text = list->textCursor().selectedText();
    app.say(message + meant_words(job, meant_for(text.toStdString())), theme::BAD);
}

// The list box's text for a job. A list that could not be kept in the
// session is refused, and so stays in the box, but nowhere else.
std::string Planner::_job_list() const {
    // The size test is a quick way past: a text within a sixth of the limit fits however it is
    // escaped, so written_size() is worked out just for longer ones.
    std::string text = list->toPlainText().toStdString();
    // Kept, a text grows at most sixfold (a control character as \u0000).
    if (text.size() > tarnkit::MOST_FILE_BYTES / 6)
        tarnkit::refuse_beyond_file_limit(tarnkit::json::written_size(text), "Kept, this list",
                                          "so it was not worked on; it stays in the box");
    return text;
}

// Works out Summarise or Free space and shows the answer. The inputs are read off the widgets
// first, so work_out() gets plain values and can run on either thread: a list of 2,000 lines is
// worked here at once, one of 2,001 goes to a worker. Plan has its own method, as it edits a
// document.
void Planner::_run(Job job) {
    _used(job);
    QPushButton* button = _state->jobs[index_of(job)];
    JobInput input{job, parent->text().toStdString(), {}, nibble->isChecked()};
    try {
        input.list = _job_list();
    } catch (const tarnkit::InputError& error) {
        app.say(QString::fromUtf8(error.what()), theme::BAD);
        return;
    }
    // Cleared before the work, so a refusal does not leave an old answer beside new inputs. An
    // open document is only taken off show: the model keeps it, and its next change shows it
    // again.
    extra.clear();
    _state->last.reset();
    _state->shown = job;
    _edited();
    if (list->blockCount() <= WORKER_LINES) {
        try {
            _show(work_out(input));
        } catch (const tarnkit::InputError& error) {
            _refused(QString::fromUtf8(error.what()), job);
        }
        return;
    }
    // The other buttons wait, so that they start no second job or export while the worker runs;
    // the pressed one is handed to work().
    for (QPushButton* other : _state->buttons())
        if (other != button) other->setEnabled(false);
    // The input moves into the task, so the worker reads no widget. The second function turns the
    // buttons on first, whatever the outcome. A failure arrives as an exception_ptr and is thrown
    // again just to sort it: an InputError is a refusal, perhaps with a line to select, and other
    // standard exceptions are told as a failed job.
    app.work([input = std::move(input)] { return std::any(work_out(input)); },
             [this, job](std::any result, std::exception_ptr error) {
                 for (QPushButton* other : _state->buttons())
                     other->setEnabled(true);
                 if (!error) {
                     // The pointer form of any_cast lets the answer be moved out, where the value
                     // form would copy it.
                     _show(std::move(*std::any_cast<PlanAnswer>(&result)));
                     return;
                 }
                 try {
                     std::rethrow_exception(error);
                 } catch (const tarnkit::InputError& refusal) {
                     _refused(QString::fromUtf8(refusal.what()), job);
                 } catch (const std::exception& failure) {
                     app.say(QStringLiteral("The job failed: ") + QString::fromUtf8(failure.what()),
                             theme::BAD);
                 }
             },
             button);
}

// Fills the results area from the top: findings, totals, a pager when there are more than
// PAGE_ROWS rows, then the table. The answer is put in `last` before that, because the table, the
// page turns and the export read it from there.
void Planner::_show(PlanAnswer answer) {
    extra.clear();
    _state->last = std::make_shared<const PlanAnswer>(std::move(answer));
    const PlanAnswer& shown = *_state->last;
    QFrame* findings = nullptr;
    if (!shown.findings().empty()) {
        findings = ui::pack(ui::frame(extra.inner, theme::GROUND), {.fill = Fill::x});
        ui::name_group(findings, QStringLiteral("Findings"));
    }
    for (const tarnkit::plan::Finding& f : shown.findings()) {
        ui::finding_row(findings, ui::qstring(f.severity), ui::qstring(f.title),
                        ui::qstring(f.detail),
                        ui::qstring(tarnkit::plan::finding_about(f.kind).fix),
                        ui::LineLinks{f.lines, [this](int line) { _show_line(line); }});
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
                                           // Read at the press, since each turn makes a new table.
                                           // Pages start at 0 and move by PAGE_ROWS, and Previous
                                           // is off on the first, so the subtraction does not go
                                           // below zero.
                                           const std::size_t first = _state->table->first_row();
                                           _show_rows(forward ? first + PlanTable::PAGE_ROWS
                                                              : first - PlanTable::PAGE_ROWS);
                                       }),
                            {.side = Side::left, .padx = Pad{8, 0}});
        };
        _state->previous = turn(QStringLiteral("Previous rows"), false);
        _state->next = turn(QStringLiteral("Next rows"), true);
        ui::set_tip(_state->previous, QString::fromUtf8(TIPS.previous));
        ui::set_tip(_state->next, QString::fromUtf8(TIPS.next));
    }
    _show_rows(0);
    app.say(ui::qstring(shown.summary()), theme::GOOD);
}

void Planner::_show_rows(std::size_t first) {
    delete _state->table;
    _state->table = ui::pack(new PlanTable(extra.inner, _state->last, first), {.fill = Fill::x});
    ui::set_tip(_state->table, QString::fromUtf8(TIPS.table));
    QObject::connect(_state->table, &ui::RowList::copied, _state->table, [this](int rows) {
        app.say(QStringLiteral("Copied ") + ui::qstring(tarnkit::subnet::counted(rows, "row")),
                theme::GOOD);
    });
    if (!_state->page) return;
    const std::size_t all = PlanTable::all_rows(*_state->last);
    // The place after the last row shown, counted from 0, which is also that row's number counted
    // from 1: a first of 200 and 50 rows in the table give "Rows 201 to 250". With 250 rows in
    // all, Next is off, as 250 < 250 is false.
    const std::size_t last = first + static_cast<std::size_t>(_state->table->row_count());
    _state->page->setText(QStringLiteral("Rows %1 to %2 of %3")
                              .arg(ui::qstring(tarnkit::subnet::grouped(first + 1)),
                                   ui::qstring(tarnkit::subnet::grouped(last)),
                                   ui::qstring(tarnkit::subnet::grouped(all))));
    _state->previous->setEnabled(first > 0);
    _state->next->setEnabled(last < all);
}

void Planner::export_dialog() {
    // A document on show goes before an answer, here as in export_to(). The test is made in both,
    // so that no dialog opens when there is nothing to write.
    const bool document = _state->view != nullptr;
    if (!document && !_state->last) {
        app.say(QStringLiteral("Nothing to export yet: press Plan, Summarise or Free space first."),
                theme::BAD);
        return;
    }
    const QString name =
        document ? QStringLiteral("plan.csv") : ui::qstring(_state->last->export_name());
    const QString chosen = ui::save_dialog(name, QStringLiteral("CSV"), QStringLiteral(".csv"));
    if (chosen.isEmpty()) return;
    const fs::path path(chosen.toStdU16String());
    try {
        export_to(path);
    } catch (const std::exception& error) {
        const QString text =
            QStringLiteral("Could not save %1: %2").arg(chosen, QString::fromUtf8(error.what()));
        app.say(text, theme::BAD);
        ui::warn(QStringLiteral("Export"), text);
        return;
    }
    app.say(QStringLiteral("Saved to ") + chosen, theme::GOOD);
}

// Chooses what to write by what is on show, and the form by the extension: .json gives JSON,
// anything else CSV. The text is built whole before save_text() gets it, so a failure in building
// comes before the path is touched. The document's path, lock and unsaved mark stay, as an export
// is no save.
void Planner::export_to(const fs::path& path) {
    const bool on_show = _state->view != nullptr;
    if (!on_show && !_state->last)
        throw tarnkit::InputError(
            "Nothing to export yet: press Plan, Summarise or Free space first.");
    std::u8string extension = path.extension().u8string();
    // Lowers A to Z alone, whatever the locale: "J" (74) becomes 74 + 32 = 106, "j", so ".JSON"
    // counts as ".json".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char8_t c) { return c >= u8'A' && c <= u8'Z' ? c + (u8'a' - u8'A') : c; });
    const bool json = extension == u8".json";
    tarnkit::report::Out out;
    if (on_show && json)
        tarnkit::report::write_document_json(document(), _state->model.free(),
                                             _state->model.findings(), out);
    else if (on_show)
        tarnkit::report::write_document_csv(document(), _state->model.free(), out);
    else if (json)
        _state->last->write_json(out);
    else
        _state->last->write_csv(out);
    tarnkit::save_text(path, out.text);
}

// ---- The document ----------------------------------------------------------

namespace {

// What a file holds for the planner, and whether it is a plan document (not
// an export of one).
struct Opened {
    plan::OpenedFile file;
    bool document_file = false;
};

Opened read_file(const fs::path& path) {
    // A plan document is tried first, and only a refusal leads to open_file(). Failures of another
    // kind are not caught here and reach the caller. When neither can read the file, the message
    // is that of open_file().
    try {
        return {{plan::load_document(path), {}, std::nullopt}, true};
    } catch (const tarnkit::InputError&) {
        return {plan::open_file(path), false};
    }
}

bool same_file(const fs::path& a, const fs::path& b) {
    // An empty path is an untitled document and equals nothing, not even another empty one. The
    // weak form of canonical also takes a file that does not exist yet, as in a first save.
    std::error_code error;
    return !a.empty() && !b.empty() &&
           fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

QString blocks_text(std::size_t n) {
    return ui::qstring(tarnkit::subnet::counted(n, "block"));
}

}  // namespace

// Places the list's requests in the document, starting one when there is none. The inputs are read
// before anything changes. A document just started is taken with `show` off, which leaves drawing
// it to the model's changed signal, and it is dropped again when place() refuses, so the window
// has no document, as before.
void Planner::plan() {
    _used(Job::plan);
    std::optional<tarnkit::ip::Network> network;
    std::string requests;
    try {
        network = plan::read_parent(parent->text().toStdString());
        requests = _job_list();
    } catch (const tarnkit::InputError& error) {
        app.say(QString::fromUtf8(error.what()), theme::BAD);
        return;
    }
    const bool started = !_state->has_document;
    if (started) _take_document(plan::Document{*network, nibble->isChecked(), {}}, {}, true, false);
    // The document may hold blocks already, so the new ones are the difference: 3 before and 7
    // after reads "Placed 4 blocks".
    const std::size_t before = document().blocks.size();
    try {
        _state->model.place(
            *network, nibble->isChecked(), requests,
            [this](const std::string& text) { list->setPlainText(ui::qstring(text)); });
    } catch (const tarnkit::InputError& error) {
        if (started) _take_document(std::nullopt, {}, false, false);
        _refused(QString::fromUtf8(error.what()), Job::plan);
        return;
    }
    const std::size_t placed = document().blocks.size() - before;
    app.say(QStringLiteral("Placed %1 in %2; %3 free.")
                .arg(blocks_text(placed), ui::qstring(tarnkit::ip::cidr_text(document().parent)),
                     blocks_text(_state->model.free().size())),
            theme::GOOD);
}

void Planner::new_document() {
    // Before the old document is replaced, which cannot be undone: on Cancel the method ends with
    // everything as it was.
    if (!_settle()) return;
    try {
        const tarnkit::ip::Network network = plan::read_parent(parent->text().toStdString());
        // Untitled and unsaved from the start, so closing asks about it even while it is empty.
        _take_document(plan::Document{network, nibble->isChecked(), {}}, {}, true);
    } catch (const tarnkit::InputError& error) {
        app.say(QString::fromUtf8(error.what()), theme::BAD);
        return;
    }
    app.say(QStringLiteral("A new plan of %1: press Plan to place the requests in it.")
                .arg(ui::qstring(tarnkit::ip::cidr_text(document().parent))),
            theme::GOOD);
}

void Planner::open_dialog() {
    const QString chosen =
        ui::open_dialog(QStringLiteral("Plans and exports"), QStringLiteral("*.json *.csv"));
    if (chosen.isEmpty()) return;
    try {
        _open(fs::path(chosen.toStdU16String()), true);
    } catch (const std::exception&) {
        // told in the status line
    }
}

// Asks no question: unsaved changes are replaced, and a failure to read is thrown on after the
// status line has told it.
void Planner::open_document(const fs::path& path) {
    _open(path, false);
}

// Reads the file before anything in the window changes, then goes one of two ways: a list fills
// the list box, with its parent if it has one, and leaves the document alone; a plan replaces the
// document. A plan from an export is taken without a path and as unsaved, so that Save asks for a
// name and does not write over the export.
void Planner::_open(const fs::path& path, bool ask) {
    Opened read;
    try {
        read = read_file(path);
    } catch (const std::exception& error) {
        app.say(QString::fromUtf8(error.what()), theme::BAD);
        throw;
    }
    plan::OpenedFile& opened = read.file;
    const bool document_file = read.document_file;
    // Asked only when a document would be replaced, and only once the file has proved readable.
    if (ask && opened.document && !_settle()) return;
    const QString name = path_text(path.filename());
    if (!opened.document) {
        const auto lines = std::count(opened.list.begin(), opened.list.end(), '\n');
        list->setPlainText(ui::qstring(opened.list));
        if (opened.parent) parent->setText(ui::qstring(tarnkit::ip::cidr_text(*opened.parent)));
        app.say(QStringLiteral("Put the %1 of %2 in the list box.")
                    .arg(ui::qstring(tarnkit::subnet::counted(lines, "line")), name),
                theme::GOOD);
        return;
    }
    // The parent entry and the check box follow the document, which Plan grows.
    parent->setText(ui::qstring(tarnkit::ip::cidr_text(opened.document->parent)));
    nibble->setChecked(opened.document->nibble);
    // Counted here because the next line moves the document out.
    const std::size_t blocks = opened.document->blocks.size();
    _take_document(std::move(opened.document), document_file ? path : fs::path(), !document_file);
    if (read_only()) return;  // the status line tells why
    app.say(document_file ? QStringLiteral("Opened %1: %2.").arg(name, blocks_text(blocks))
                          : QStringLiteral(
                                "Made a new plan of the %1 of %2: save it under a name of its own.")
                                .arg(blocks_text(blocks), name),
            theme::GOOD);
}

// A plan without a file, or one that another window holds, goes to Save as; any other is written
// to its own path. The button is off for a read-only document, but _settle() comes here as well.
void Planner::save() {
    if (!_state->has_document) {
        app.say(QStringLiteral("There is no plan to save: press New, Open or Plan first."),
                theme::BAD);
        return;
    }
    if (_state->path.empty() || read_only()) {
        save_as_dialog();
        return;
    }
    _save_telling(_state->path);
}

void Planner::save_as_dialog() {
    if (!_state->has_document) {
        // For its message alone: save() tells that there is no plan and returns before it could
        // come back here.
        save();
        return;
    }
    const QString name =
        _state->path.empty() ? QStringLiteral("plan.json") : document_name(_state->path);
    const QString chosen = ui::save_dialog(name, QStringLiteral("JSON"), QStringLiteral(".json"));
    if (!chosen.isEmpty()) _save_telling(fs::path(chosen.toStdU16String()));
}

bool Planner::_save_telling(const fs::path& path) {
    // save_document() has put the reason in the status line by the time it throws, so the box
    // repeats it from there.
    try {
        save_document(path);
        return true;
    } catch (const std::exception& error) {
        ui::warn(QStringLiteral("Save"), app.status->text());
        return false;
    }
}

// Writes the document and, under a new path, makes that path its own. The new path's lock is taken
// before the write, so that a file open in another planner window is not written over, and
// replaces the old lock only after the write: on a failure the document keeps its path, its lock
// and its unsaved mark.
void Planner::save_document(const fs::path& path) {
    // Tells the reason and throws, so nothing after a call to it runs.
    const auto refuse = [&](const QString& why) {
        const QString text = QStringLiteral("Could not save %1: %2").arg(path_text(path), why);
        app.say(text, theme::BAD);
        throw tarnkit::InputError(text.toStdString());
    };
    if (!_state->has_document) refuse(QStringLiteral("there is no plan to save."));
    const bool same = same_file(path, _state->path);
    std::unique_ptr<DocumentLock> claim;
    if (same && read_only()) {
        refuse(QStringLiteral("it is open in another planner window; save under another name."));
    } else if (!same && _state->folder) {
        claim = std::make_unique<DocumentLock>(*_state->folder / "locks", path);
        if (!claim->held()) refuse(QStringLiteral("it is open in another planner window."));
    }
    try {
        plan::save_document(path, document());
    } catch (const std::exception& error) {
        QString why = QString::fromUtf8(error.what());
        if (!why.endsWith(u'.')) why += u'.';
        refuse(why);
    }
    if (!same) {
        _state->lock = std::move(claim);
        _state->path = path;
        // Read-only ends with the change of path, as the other window's lock was on the old file.
        _state->poll.stop();
        _state->model.set_read_only(false);
        _read_only_look();
    }
    // Clears both halves of modified(). setClean() sends its signal only when the state turns, so
    // the title and the session are seen to here too: a new plan saved before its first edit needs
    // it.
    _state->unsaved = false;
    undo_stack->setClean();
    _retitle();
    _edited();
    app.say(QStringLiteral("Saved to ") + path_text(path), theme::GOOD);
}

// Replaces the document, or drops it when `doc` is empty, and brings lock, path, title and buttons
// in line. has_document is false until reset() is done, so that _document_changed() returns at
// once and draws no half-made state. The old lock is given up before a new one is asked for, so
// opening the same file again does not meet this window's own lock.
void Planner::_take_document(std::optional<plan::Document> doc, const fs::path& path, bool unsaved,
                             bool show) {
    _state->lock.reset();
    _state->poll.stop();
    // Quiet while it changes: the model's signals are for edits.
    _state->has_document = false;
    _state->model.set_read_only(false);
    const bool some = doc.has_value();
    _state->model.reset(some ? std::move(*doc) : plan::Document{});
    _state->has_document = some;
    _state->path = some ? path : fs::path();
    _state->unsaved = some && unsaved;
    if (some && !path.empty()) _claim_document();
    _read_only_look();
    _retitle();
    if (show && some) {
        _show_document();
    } else if (show && _state->view) {
        extra.clear();
    }
    _edited();
}

// Tries for the lock of the document's path and, when another window has it, makes the document
// read-only and starts the timer. The lock object is kept although it is not held, as
// _poll_document() goes on trying it.
void Planner::_claim_document() {
    if (!_state->folder) return;  // no per-user folder: no locks either
    _state->lock = std::make_unique<DocumentLock>(*_state->folder / "locks", _state->path);
    if (_state->lock->held()) return;
    _state->model.set_read_only(true);
    _state->poll.start();
    app.say(QStringLiteral("%1 is open in another planner window: it is read-only here until "
                           "that window closes it.")
                .arg(document_name(_state->path)),
            theme::WARN);
}

void Planner::_poll_document() {
    // Each try that fails leaves things as they are; the first that succeeds ends both the timer
    // and the read-only state.
    if (!_state->lock || !_state->lock->try_take()) return;
    _state->poll.stop();
    _state->model.set_read_only(false);
    _read_only_look();
    app.say(QStringLiteral("%1 is no longer open in another window: it can be edited here now.")
                .arg(document_name(_state->path)),
            theme::GOOD);
}

void Planner::_read_only_look() {
    // Save as with any document; Save with one that this window may write.
    const bool editable = _state->has_document && !_state->model.read_only();
    for (std::size_t i = 0; i < std::size(DOCUMENT_COMMANDS); ++i) {
        // New and Open are on in any case, as their index is neither of the two. With no document
        // the four are on, on, off, off; with a read-only one, on, on, off, on.
        const bool on = i == SAVE_COMMAND ? editable : i != SAVE_AS_COMMAND || _state->has_document;
        _state->commands[i]->setEnabled(on);
        _state->command_keys[i]->setEnabled(on);
    }
    if (_state->view) _state->view->set_read_only(_state->model.read_only());
}

// Puts the document in the results area in place of any answer; `last` and `shown` are cleared, so
// that the session does not bring an old job back. The findings frame is made before the view, to
// stand above it, and stays while its rows are made anew at each change.
void Planner::_show_document() {
    extra.clear();
    _state->last.reset();
    _state->shown = Job::none;
    _state->findings = ui::pack(ui::frame(extra.inner, theme::GROUND), {.fill = Fill::x});
    _state->findings->setObjectName(QStringLiteral("findings"));
    ui::name_group(_state->findings, QStringLiteral("Findings"));
    _show_findings();
    _state->view = ui::pack(new DocumentView(&_state->model, extra.inner), {.fill = Fill::x});
    ui::set_tip(_state->view->table, QString::fromUtf8(TIPS.document));
    for (QPushButton* header : _state->view->headers)
        ui::set_tip(header,
                    header->accessibleName() + QStringLiteral("; ") + QString::fromUtf8(TIPS.sort));
    QObject::connect(_state->view, &DocumentView::refused, _state->view,
                     [this](const QString& message) { app.say(message, theme::BAD); });
    _read_only_look();
    _edited();
}

void Planner::_show_findings() {
    QFrame* frame = _state->findings;
    if (!frame) return;
    ui::clear(frame);
    // Made anew after the view, the rows still come before it in the Tab
    // order, as they are shown: right after the tools.
    QWidget* before = _state->export_button;
    for (const plan::Finding& f : _state->model.findings()) {
        QFrame* row =
            ui::finding_row(frame, ui::qstring(f.severity), ui::qstring(f.title),
                            ui::qstring(f.detail), ui::qstring(plan::finding_about(f.kind).fix),
                            ui::qstring(tarnkit::report::lines_text(f.lines, 40, "Block")));
        // Makes a chain: Export, the first row, the second and so on. Setting each one after
        // Export would put them in reverse.
        QWidget::setTabOrder(before, row);
        before = row;
    }
}

// Brings the window in line with a change of the model. With the view on show only the findings
// are drawn again here; without it, as after a Summarise or at the first Plan, the document is put
// on show whole.
void Planner::_document_changed() {
    if (!_state->has_document) return;
    if (_state->view)
        _show_findings();
    else
        _show_document();
    _retitle();
    _edited();
}

void Planner::_retitle() {
    QWidget* root = app.root;
    if (!_state->has_document) {
        root->setWindowTitle(APP_TITLE);
        root->setWindowModified(false);
        return;
    }
    // [*] is Qt's place for the mark of unsaved changes, which setWindowModified() shows or hides,
    // so the flag must be set along with the title.
    root->setWindowTitle(document_name(_state->path) + QStringLiteral("[*] \u2014 ") + APP_TITLE);
    root->setWindowModified(modified());
}

// True when the document may be let go: it has no unsaved changes, it was saved, or the user gave
// the changes up.
bool Planner::_settle() {
    if (!modified()) return true;
    switch (
        ui::ask_save(QStringLiteral("Address Planner"),
                     QStringLiteral("Save the changes to %1?").arg(document_name(_state->path)))) {
        case ui::SaveAnswer::save:
            save();
            // Not simply true: a save that failed, or a Save as dialog that was cancelled, leaves
            // the document modified, and then it must not be let go.
            return !modified();
        case ui::SaveAnswer::discard:
            return true;
        case ui::SaveAnswer::cancel:
            break;
    }
    return false;
}

// ---- The session -----------------------------------------------------------

void Planner::_edited() {
    // A change is no news for the session while the kept one is put back, after the window has
    // finished, or without a saver.
    if (!_state->restoring && !_state->finished && _state->saver) _state->saver->changed();
}

Session Planner::_snapshot() const {
    // Read off the widgets when the saver asks. The document goes in whole, with its path and
    // whether it is modified, because _restore() decides by those two whether to read the file
    // again.
    Session session;
    session.parent = parent->text().toStdString();
    session.list = list->toPlainText().toStdString();
    session.nibble = nibble->isChecked();
    session.job = _state->shown;
    if (_state->has_document) {
        session.document = document();
        session.path = _state->path;
        session.modified = modified();
    }
    return session;
}

// Puts back the session of this window's claim, or the example. The steps follow what each needs:
// the inputs come before the job that reads them, and the document before the job too, so that an
// answer that was on show covers it again.
void Planner::_restore() {
    _read_only_look();
    const Session defaults = default_session();
    // An empty path in set_aside means that the unreadable file could not be moved: no saver is
    // made then, so the file stays as it is and the window keeps nothing. A name there means that
    // the old file was kept under it, and saving goes on.
    LoadedSession loaded;
    if (_state->claim) loaded = load_session(_state->claim->file(), defaults);
    // A session that could not be read nor set aside is never written over.
    if (_state->claim && (!loaded.set_aside || !loaded.set_aside->empty())) {
        _state->saver =
            std::make_unique<SessionSaver>(_state->claim->file(), [this] { return _snapshot(); });
        // Told once: the next saves would most likely fail alike, until
        // one succeeds.
        QObject::connect(
            _state->saver.get(), &SessionSaver::failed, app.root, [this](const QString& reason) {
                // exchange() gives the old value and sets true, so the first failure is told and
                // later ones are passed by until a save that succeeds clears the flag.
                if (std::exchange(_state->told_unkept, true)) return;
                app.say(QStringLiteral("The session could not be kept: ") + reason, theme::BAD);
            });
        QObject::connect(_state->saver.get(), &SessionSaver::kept, app.root,
                         [this] { _state->told_unkept = false; });
    }
    Session session = loaded.session.value_or(defaults);
    _state->restoring = true;
    parent->setText(ui::qstring(session.parent));
    list->setPlainText(ui::qstring(session.list));
    nibble->setChecked(session.nibble);
    // Called outright, because setText() sends no signal when the entry already holds that text,
    // as with a kept parent that is empty.
    _describe_parent();
    if (session.document) {
        // A document kept unchanged is read again from its file, which may
        // have moved on since; one with changes comes back as it was.
        if (!session.modified && !session.path.empty()) {
            try {
                session.document = plan::load_document(session.path);
            } catch (const std::exception&) {
                // gone or broken: the copy in the session
            }
        }
        _take_document(std::move(session.document), session.path, session.modified);
    }
    const std::size_t last = index_of(session.job);
    // Only Summarise and Free space run again, as their answers are not in the session. Plan would
    // place the requests a second time in a document that has them already. Job::none gives 3 from
    // index_of(), equal to JOBS, and stops at the first test.
    if (last < JOBS && session.job != Job::plan) (this->*JOB_BUTTONS[last].run)();
    _state->restoring = false;
    // Told after the document and the job, which write the status line too.
    if (loaded.set_aside) {
        app.say(loaded.set_aside->empty()
                    ? QStringLiteral("The saved session could not be read, nor set aside: this "
                                     "window will not keep its inputs.")
                    : QStringLiteral("The saved session could not be read; it was kept as %1.")
                          .arg(path_text(loaded.set_aside->filename())),
                theme::WARN);
    }
}

// Answers the close event: asks about the document, then keeps the session, then gives up lock and
// claim. Cancelling either question leaves the window open. Once finished, a further close event
// passes without a question.
bool Planner::_may_close() {
    if (_state->finished) return true;
    if (!_settle()) return false;
    try {
        _keep_session();
    } catch (const std::exception& error) {
        // Closed, the window's inputs would be lost: they stay unless the
        // user lets them go.
        QString why = QString::fromUtf8(error.what());
        if (!why.endsWith(u'.')) why += u'.';
        if (!ui::ask_discard(QStringLiteral("Address Planner"),
                             QStringLiteral("The inputs of this window could not be kept: %1 "
                                            "Close it anyway, and lose them?")
                                 .arg(why)))
            return false;
    }
    // When the user chose to lose the inputs, the saver may still be there. It goes now, so that
    // _keep_session(), called again by _finish(), returns at once and does not try the same write
    // a second time.
    _state->saver.reset();
    _finish();
    return true;
}

// Writes the session a last time or, for a window that holds just the example while other session
// files exist, deletes its own. So a second window closed untouched does not come back, while a
// lone one still leaves a file. A failed write is thrown to the caller with the saver still in
// place.
void Planner::_keep_session() {
    if (!_state->saver) return;
    const fs::path file = _state->claim->file();
    // A session that holds nothing but the example is not kept beside another.
    const bool worth_keeping = _state->has_document || parent->text() != DEFAULT_PARENT ||
                               list->toPlainText() != DEFAULT_LIST || nibble->isChecked();
    const std::vector<fs::path> others = session_files(file.parent_path());
    const bool another =
        std::any_of(others.begin(), others.end(), [&](const fs::path& f) { return f != file; });
    if (worth_keeping || !another) {
        _state->saver->save_now();
        _state->saver.reset();
    } else {
        // Let go before the file is removed, so that it cannot write the file again afterwards.
        _state->saver.reset();
        fs::remove(file);
    }
}

// Ends the window's work once, from a close or from the destructor, whichever comes first.
// `finished` is set before the rest, so that later signals no longer reach the saver through
// _edited().
void Planner::_finish() {
    if (_state->finished) return;
    _state->finished = true;
    _state->poll.stop();
    try {
        _keep_session();
    } catch (const std::exception&) {
        // Closed without a question (the program is ending): nothing more to do.
    }
    // The claim goes last: the session file stays this window's until the saver that writes it is
    // gone.
    _state->saver.reset();
    _state->lock.reset();
    _state->claim.reset();
}
