// A list of rows of texts as one widget: it paints only the rows in view, so
// that tens of thousands of rows are as quick to show and to scroll as four.
// Its rows are selected with the mouse and the keyboard, copied to the
// clipboard as tab-separated lines and presented to screen readers as the
// items of a list. A tool makes its own list by deriving from RowList and
// giving the rows' texts. Ctrl+F opens a find bar under the list's view,
// which goes from row to row that holds a text or an address.
#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnkit/ip.hpp"
#include "tarnkit/subnet.hpp"
#include "tarnkit/theme.hpp"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tarnkit::ui {

// A column: the font and the ink of its texts, and its width in pixels. The
// one `stretch` column takes the room that the others leave (its width is
// what it asks for) and cuts a text too long for it with "…".
struct RowColumn {
    theme::Font font;
    QColor ink;
    int width = 0;
    bool stretch = false;
};

// What a find bar looks for in a list's rows: a text, found in a row's texts
// whatever their case, and, when that text reads as an address, every row
// whose network holds the address (10.0.200.17 finds 10.0.200.0/24).
class FindText {
  public:
    explicit FindText(const QString& text);

    bool empty() const { return _text.isEmpty(); }
    const QString& text() const { return _text; }
    // Whether `text` (UTF-8, or a QString) holds the text looked for.
    bool in_text(std::string_view text) const;
    bool in_text(const QString& text) const;
    // Whether the text looked for is an address that `network` holds.
    bool in_network(const ip::Network& network) const;
    // Whether `count`, comma-grouped as rows show counts, holds the text (a
    // text without commas may leave them out: 1022 is found in 1,022). A
    // count is written out only for a text of digits and commas.
    bool in_count(const subnet::Count& count) const;

  private:
    QString _text;
    std::string _folded;   // in UTF-8, ASCII letters in lower case
    bool _exact = false;   // ASCII without letters: the same in any case
    bool _digits = false;  // digits and commas, which a count may hold
    std::optional<ip::Address> _address;
    // Rows' counts repeat: the last count looked in, and whether it held the text.
    mutable std::optional<std::pair<subnet::Count, bool>> _last_count;
};

class RowList;

// The find bar of a row list: an entry whose text goes to the first row that
// holds it, buttons for the next and the previous such row, and a line that
// tells which row it is or that none holds the text. Its frame lies across
// the foot of the scrolling area that shows the list, and owns it.
class FindBar : public QObject {
    Q_OBJECT

  public:
    FindBar(QFrame* frame, RowList* list);

    QFrame* frame;
    QLineEdit* entry;
    QPushButton* previous;
    QPushButton* next;
    QPushButton* close;
    QLabel* said;  // "Row 12 of 65,536", "No row holds …"

    // Goes to the first row that holds the text; or to the next or the
    // previous one after the current row, round the end to the other end.
    void first();
    void step(bool forward);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _go(int from, bool forward, bool around);
    RowList* _list;
};

class RowList : public QWidget {
    Q_OBJECT

  public:
    // Each row: a one-pixel border, then PAD_X left and right and PAD_Y above
    // and below around its texts, then a gap of GAP below it; COLUMN_GAP
    // between two columns.
    static constexpr int BORDER = 1;
    static constexpr int PAD_X = 14;
    static constexpr int PAD_Y = 8;
    static constexpr int GAP = 4;
    static constexpr int COLUMN_GAP = 10;

    explicit RowList(QWidget* parent);
    ~RowList() override;
    RowList(const RowList&) = delete;
    RowList& operator=(const RowList&) = delete;

    // The rows, as the derived list tells them.
    virtual int row_count() const = 0;
    virtual QString text(int row, int column) const = 0;
    // The row for the clipboard: its values separated by tabs.
    virtual QString copy_text(int row) const = 0;
    // The names of those values, separated by tabs: the line that goes on
    // the clipboard before several rows. None (the default) for none.
    virtual QString copy_header() const;
    // Whether `row` holds what `find` looks for. By default, whether one of
    // its texts holds the text; a list that knows its rows' values says so
    // from them, and from its rows' networks through find.in_network.
    virtual bool matches(int row, const FindText& find) const;
    // The row as a screen reader says it.
    virtual QString accessible_name(int row) const = 0;
    // The ink of one text; an invalid colour (the default) gives the column's.
    virtual QColor ink(int row, int column) const;

    // Sets the columns, which fix the row height and the width asked for.
    void set_columns(const std::vector<RowColumn>& columns);
    // After the rows have changed: no selection, no current row.
    void reset_rows();

    // The height of one row with the gap below it, the top of row `index`,
    // and the row at height `y` (-1 for none).
    int pitch() const { return _pitch; }
    int row_top(int index) const { return index * _pitch; }
    int row_at(int y) const;

    // The box of the text of `column` in row `row`, in the list's
    // coordinates, and the column at `x` (-1 for none: a gap or the border).
    QRect cell_rect(int row, int column) const;
    int column_at(int x) const;

    // The row that the keyboard moves (-1 before any).
    int current_row() const { return _current; }
    // A column whose cell of the current row is framed while the list has
    // the focus (-1, the default, for none): the cell that a key would edit.
    int marked_column() const { return _marked_column; }
    void set_marked_column(int column);
    // Makes `row` current, scrolls it into view and selects it alone.
    void set_current_row(int row);
    // Scrolls the scrolling area that shows the list, if any, to `row`.
    void scroll_to_row(int row);
    bool is_selected(int row) const;
    int selected_count() const { return _selected_count; }
    void select_all();
    void clear_selection();

    // The texts of rows for the clipboard, one line each, in order.
    QString selected_text() const;  // the selected rows, or the current row when none is
    QString all_text() const;
    // Puts rows on the clipboard and says so with copied(); several rows
    // have the header line first.
    void copy_row(int row);
    void copy_selected();
    void copy_all();

    // The first row from `from` on, upwards when not `forward`, that
    // matches `find`, round the end to the other end; -1 for none.
    int find_row(const FindText& find, int from, bool forward) const;
    // Opens the find bar, or gives it the keyboard again, its text selected.
    void open_find();
    // Closes the find bar and gives the keyboard back to the list.
    void close_find();
    // The open find bar, if any.
    FindBar* find_bar() const { return _find; }

    // Whether the stretch column's text of `row` is cut at the list's width.
    bool is_cut(int row) const;
    // The menu of a right-click on `row` (-1 for none), for the caller to
    // show: the copy items; a derived list may add its own.
    virtual QMenu* context_menu(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void copied(int rows);
    void current_row_changed(int row);
    void selection_changed();
    // Enter on the current row, or a double-click on a row.
    void activated(int row);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    struct Column {
        QFont font;
        QFontMetrics metrics;
        QColor ink;
        int width;
        bool stretch;
    };
    // Left edge and width of each column in a row's content box `width` wide.
    std::vector<std::pair<int, int>> _places(int width) const;
    QRect _row_rect(int row) const;
    void _paint_row(QPainter& painter, int row, const std::vector<std::pair<int, int>>& places);
    void _move_current(int row, Qt::KeyboardModifiers modifiers);
    void _select_range(int from, int to, bool keep);
    // Makes `row` current; told to screen readers as the focused item when
    // `tell` and the list has the focus.
    void _set_current(int row, bool tell = true);
    // The selected rows when few enough to tell of one by one, else none;
    // and telling screen readers which of `were` lost their selection.
    std::vector<int> _few_selected() const;
    void _tell_deselected(const std::vector<int>& were);
    int _rows_per_page() const;
    int _first_row_in_view() const;
    void _put_on_clipboard(const QString& text, int rows);
    void _ensure_selection_size();
    void _notify(QAccessible::Event type, int row = -1);
    QString _with_header(const QString& lines, int rows) const;
    friend class RowListWatch;
    void _watch_view();
    void _view_resized(const QSize& old_size);

    std::vector<Column> _columns;
    int _text_height = 0;
    int _pitch = 0;
    int _width_hint = 0;
    std::vector<bool> _selected;
    int _selected_count = 0;
    int _current = -1;
    int _anchor = -1;
    int _marked_column = -1;
    QPointer<FindBar> _find;
    QPointer<QWidget> _watched_view;  // the viewport of the scrolling area that shows the list
    QObject* _watch = nullptr;
};

}  // namespace tarnkit::ui
