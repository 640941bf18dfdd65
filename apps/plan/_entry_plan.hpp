// The address planner's window: a parent network described live, a list of
// requests or entries, and three jobs over them (plan, summarise, free space)
// whose findings and blocks fill a scrolling results area. The inputs and the
// last job are kept between runs in the per-user folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "tarnkit/ui.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
enum class Job;
struct PlanAnswer;
struct JobInput;

class Planner {
  public:
    Planner();
    ~Planner();
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;

    tarnkit::ui::App app;
    QLineEdit* parent = nullptr;     // the parent network
    QPlainTextEdit* list = nullptr;  // one request or entry a line
    QCheckBox* nibble = nullptr;     // IPv6 blocks on nibble boundaries
    tarnkit::ui::Scroller extra;     // the results area

    // Allocates the requests of the list inside the parent.
    void plan();
    // The fewest blocks that hold the listed addresses.
    void summarise();
    // What the parent holds that no listed entry uses.
    void free_space();
    // Asks where to save the last job's answer, then saves it there.
    void export_dialog();
    // Writes the last job's answer to `path`: JSON for a .json name, else CSV.
    // Throws when there is no answer yet or the file cannot be written.
    void export_to(const std::filesystem::path& path);

  private:
    struct State;

    void _describe_parent();
    // Empties the results area and runs the job, on a worker thread when the
    // list is long; its answer or refusal then fills the window.
    void _run(Job job);
    void _show(PlanAnswer answer);
    // Shows the answer's rows from row `first` on in a new table, in place of the last.
    void _show_rows(std::size_t first);
    // Keeps the inputs and the last job in the per-user folder, and reads them back.
    void _save(const JobInput& input);
    void _restore();

    std::unique_ptr<State> _state;
};
