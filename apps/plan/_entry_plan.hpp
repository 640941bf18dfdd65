// The address planner's window: a parent network described live, a list of
// requests or entries, the jobs over them (summarise, free space) whose
// findings and blocks fill a scrolling results area, and a plan document that
// the window edits, into which "Plan" places the requests. Whatever is typed
// or edited is kept in the window's session file in the per-user folder
// within a second, and comes back at the next start.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "tarnkit/plan_document.hpp"
#include "tarnkit/ui.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QUndoStack;
enum class Job;
struct PlanAnswer;
struct JobInput;
struct Session;

class Planner {
  public:
    // A window on the first session of the per-user folder that no other
    // window holds.
    Planner();
    // A window on the session file `session`, or on the first free one when
    // another window holds it.
    explicit Planner(const std::filesystem::path& session);
    // Keeps the session, as closing the window does.
    ~Planner();
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;

    tarnkit::ui::App app;
    QLineEdit* parent = nullptr;       // the parent network
    QPlainTextEdit* list = nullptr;    // one request or entry a line
    QCheckBox* nibble = nullptr;       // IPv6 blocks on nibble boundaries
    tarnkit::ui::Scroller extra;       // the results area
    QUndoStack* undo_stack = nullptr;  // the document's edits

    // Places the requests of the list in the document's free space inside
    // the parent, as one step; without a document, in a new one.
    void plan();
    // The fewest blocks that hold the listed addresses.
    void summarise();
    // What the parent holds that no listed entry uses.
    void free_space();
    // Asks where to save the last job's answer, then saves it there.
    void export_dialog();
    // Writes the document on show, or else the last job's answer, to `path`:
    // JSON for a .json name, else CSV. Throws when there is no answer yet or
    // the file cannot be written.
    void export_to(const std::filesystem::path& path);

    // The document's commands, as the buttons and their keys run them. New
    // and Open ask first what to do with unsaved changes; Save asks for a
    // file when the document has none.
    void new_document();
    void open_dialog();
    void save();
    void save_as_dialog();
    // Opens `path` without a question: a plan document as the document, a
    // plan's export as a new untitled one, a list's export into the list box
    // (with its parent). Saves the document to `path`, which becomes its file.
    // Either tells of a failure in the status line, then throws it.
    void open_document(const std::filesystem::path& path);
    void save_document(const std::filesystem::path& path);

    bool has_document() const;
    // The document edited (an empty one when there is none).
    const tarnkit::plan::Document& document() const;
    // The document's file; empty while it is untitled.
    const std::filesystem::path& document_path() const;
    // Whether the document has changes that no file holds yet.
    bool modified() const;
    // Whether another planner window has the document's file open.
    bool read_only() const;
    // The session file that this window keeps itself in.
    std::filesystem::path session_file() const;

  private:
    struct State;
    class CloseGuard;

    void _describe_parent();
    // A job is pressed: Enter runs it again, and the list box's hint tells
    // of its lines.
    void _used(Job job);
    // Tells of a refusal of `job`; one of a line selects the line in the
    // list box, and says so when the line reads for another job.
    void _refused(const QString& message, Job job);
    // Selects line `line` of the list box, in view, with the focus.
    void _show_line(int line);
    // Empties the results area and runs the job, on a worker thread when the
    // list is long; its answer or refusal then fills the window.
    void _run(Job job);
    std::string _job_list() const;
    void _show(PlanAnswer answer);
    // Shows the answer's rows from row `first` on in a new table, in place of the last.
    void _show_rows(std::size_t first);
    void _restore();

    // The document shown in the results area: check()'s findings, then its view.
    void _show_document();
    void _show_findings();
    // After each edit, undo and redo: the document on show, the title and the session.
    void _document_changed();
    void _retitle();
    // Tells the session of an edit; the window as the session keeps it.
    void _edited();
    Session _snapshot() const;
    // Puts `doc` in place of the document (none for no document), from `path`
    // (empty for an untitled one), with `unsaved` telling whether a file holds it.
    // `show` puts it in the results area.
    void _take_document(std::optional<tarnkit::plan::Document> doc,
                        const std::filesystem::path& path, bool unsaved, bool show = true);
    // Opens `path`, with `ask` asking first what to do with unsaved changes
    // when it replaces the document. Tells of a failure, then throws it.
    void _open(const std::filesystem::path& path, bool ask);
    // The document's lock: taken, or waited for while another window has it.
    void _claim_document();
    void _poll_document();
    void _read_only_look();
    // Asks what to do with unsaved changes: whether the document may be closed.
    bool _settle();
    // Saves with the user told of the outcome; whether it saved.
    bool _save_telling(const std::filesystem::path& path);
    // The window closes: its session kept, its document and session let go.
    bool _may_close();
    void _keep_session();
    void _finish();

    std::unique_ptr<State> _state;
};
