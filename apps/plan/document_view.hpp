// The plan document as the planner shows it: a strip of column headers that
// sort the rows, and a table with one row per block and per free block of the
// document, whose names and notes are edited in place and whose rows have
// the edits of the document model as actions. Every edit goes through the
// model, so each is one step of its undo stack; the table rebuilds its rows
// when the model changes and stays on the block that changed.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/plan/document_model.hpp"
#include "apps/plan/plan_table.hpp"
#include "tarnkit/ui.hpp"
#include "tarnkit/ui_rows.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The table's columns, in the order shown.
enum class DocColumn { status, name, network, range, usable, asked, spare, note };
inline constexpr int DOC_COLUMNS = 8;

struct DocSort {
    DocColumn column = DocColumn::network;
    bool descending = false;

    bool operator==(const DocSort&) const = default;
};

// One row: a block of the document or one of its free blocks, by index.
struct DocRow {
    std::uint32_t at;
    bool free;
};

// A row as the table keeps it in address order: its network with its row,
// so that the rows of the document before an edit are known after it.
struct PlacedRow {
    tarnkit::ip::Network network;
    DocRow row;
};

// What the widths of the table's columns follow: the longest name (the
// first of that length), whether any row is IPv6, and the length of the
// longest network text.
struct DocWidest {
    // The longest names, longest first: the widest on the screen is one of
    // them, though not always the longest ("Management" is wider than
    // "Guest Wi-Fi").
    static constexpr std::size_t NAMES = 8;
    std::vector<std::string> names;
    bool v6 = false;
    int cidr = 18;  // at least that of 255.255.255.255/32

    bool operator==(const DocWidest&) const = default;
};

class DocumentTable : public tarnkit::ui::RowList {
    Q_OBJECT

  public:
    // At most this many rows are shown: a widget is at most 16,777,215
    // pixels tall (see PlanTable::PAGE_ROWS).
    static constexpr std::size_t MOST_ROWS = PlanTable::PAGE_ROWS;

    DocumentTable(QWidget* parent, DocumentModel& model);

    DocumentModel& model() const { return _model; }
    // Every row of the document in the order shown, and how many of them
    // the table shows.
    const std::vector<DocRow>& rows() const { return _rows; }
    DocSort sort() const { return _sort; }
    void set_sort(DocSort sort);
    // The row of the block with `network`, else of the free block that holds
    // it; -1 for none shown.
    int row_of(const tarnkit::ip::Network& network) const;
    // The network of a shown row, and whether it is a free block.
    tarnkit::ip::Network network(int row) const;
    bool is_free(int row) const;

    int row_count() const override;
    QString text(int row, int column) const override;
    QString copy_text(int row) const override;
    QString accessible_name(int row) const override;
    QColor ink(int row, int column) const override;
    QMenu* context_menu(int row) override;
    QString copy_header() const override;
    // A row holds a text in its network, status, name or note, and an
    // address that its block holds.
    bool matches(int row, const tarnkit::ui::FindText& find) const override;

    // The editable column whose cell the keys edit: Name or Note, marked on
    // the current row unless the document is read-only.
    DocColumn edit_column() const { return _edit_column; }
    void set_edit_column(DocColumn column);
    // After model().set_read_only(): closes the editor and hides the mark.
    void read_only_changed();
    // Opens the in-place editor on the cell of `row` in the edit column (a
    // free row opens the allocate dialog instead); nothing when read-only.
    void edit(int row);
    // The open in-place editor, if any.
    QLineEdit* editor() const { return _editor; }
    // The dialog that takes part of the free block of `row` as a block with
    // `status`, opened window-modal; nullptr for a row that is not free or a
    // read-only document.
    QDialog* open_take(int row, tarnkit::plan::Status status);
    // The edits of a block row, through the model; a refusal is signalled.
    void release(int row);
    void toggle_status(int row);

  signals:
    // An edit the model refused: its finished message.
    void refused(const QString& message);
    // The rows were made again: after a change of the model or of the sort.
    void rebuilt();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Makes the rows again and puts the current row on `keep`, if given.
    void _rebuild(std::optional<tarnkit::ip::Network> keep);
    // Sets the widths of the columns, unless they were set for `widest` last.
    void _size_columns(const DocWidest& widest);
    // Runs an edit of the model; a refusal becomes refused().
    template <class Edit>
    void _try(Edit edit);
    const tarnkit::plan::Block* _block(int row) const;
    void _close_editor(bool commit);
    // The texts of a row's cells, described when it is first shown.
    struct Cells {
        QString texts[DOC_COLUMNS];
        QString first, last;           // usable range, for the clipboard and screen readers
        QString usable, asked, spare;  // plain digits
    };
    Cells _describe(int row) const;
    const Cells& _cells(int row) const;

    DocumentModel& _model;
    std::vector<DocRow> _rows;             // in the order shown
    std::vector<PlacedRow> _by_address;    // the same rows in address order
    std::vector<PlacedRow> _spare;         // the room of the rows before, sorted by a key
    std::vector<std::uint32_t> _places;    // the place in _by_address of each row shown
    std::vector<std::uint32_t> _shown_at;  // the row shown at each place
    DocSort _sort;
    DocColumn _edit_column = DocColumn::name;
    std::vector<int> _widths;  // of the columns as last set
    std::optional<DocWidest> _sized_for;
    bool _scroll_when_resized = false;
    QLineEdit* _editor = nullptr;
    int _editor_row = -1;
    mutable std::unordered_map<int, Cells> _cache;
};

// The headers above the table, as tall as its rows: for a scrolling area to
// show, which the table keeps its current row in view of.
class DocumentView : public QWidget {
    Q_OBJECT

  public:
    DocumentView(DocumentModel* model, QWidget* parent);

    DocumentTable* table;
    // The header of each column, in the order of DocColumn: a click sorts by it.
    std::vector<QPushButton*> headers;
    // "N more rows not shown" when the table shows fewer than there are.
    QLabel* more;

    // Switches the document's read-only state and the look that shows it.
    void set_read_only(bool on);

  signals:
    void refused(const QString& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _place_headers();
    void _label_headers();

    QWidget* _strip;
    std::optional<DocSort> _labelled;  // the sort the headers show
};

// The dialog of "Reserve…" and "Allocate…": the prefix length of the part of
// a free block to take at its start, and for an allocation its name and an
// optional note. Its object name is "take_dialog".
class TakeDialog : public QDialog {
    Q_OBJECT

  public:
    TakeDialog(QWidget* parent, DocumentModel& model, const tarnkit::ip::Network& free,
               tarnkit::plan::Status status);

    QComboBox* prefix;
    QLineEdit* name = nullptr;  // none when reserving
    QLineEdit* note;
    QLabel* problem;  // the model's refusal, if any
    QPushButton* take_button;

    // The part chosen now.
    tarnkit::ip::Network part() const;
    // Takes the part through the model and closes, or shows the refusal and stays.
    void submit();

  private:
    DocumentModel& _model;
    tarnkit::ip::Network _free;
    tarnkit::plan::Status _status;
};
