// The window kit: the main window of every tool, placement helpers, widget
// factories, the scrolling area, finding rows and dialogs.
#pragma once

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QVariant>
#include <Qt>
#include <any>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnkit/theme.hpp"

class QCheckBox;
class QDialog;
class QFrame;
class QKeySequence;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QWidget;
class QWheelEvent;

namespace tarnkit::ui {

// Text of the kit's core, which is UTF-8, as a QString.
inline QString qstring(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// ---- Placement -------------------------------------------------------------

// Outer padding along one axis, in pixels: before (left or above) and after
// (right or below). Pad{8} is 8 on both sides.
struct Pad {
    int before = 0;
    int after = 0;
    constexpr Pad() = default;
    constexpr Pad(int both) : before(both), after(both) {}  // NOLINT: implicit on purpose
    constexpr Pad(int first, int second) : before(first), after(second) {}
};

enum class Side { top, bottom, left, right };
enum class Fill { none, x, y, both };
enum class Anchor { center, n, ne, e, se, s, sw, w, nw };

struct PackOptions {
    Side side = Side::top;
    Fill fill = Fill::none;
    bool expand = false;
    Anchor anchor = Anchor::center;
    Pad padx{};
    Pad pady{};
    int ipadx = 0;  // internal padding, added on each side of the widget's own size
    int ipady = 0;
};

// Packs `widget` into its parent after the parent's earlier packed children,
// by the rules of the Tk packer: each child takes a parcel along its side of
// the space that is left. Returns the widget.
QWidget* pack(QWidget* widget, const PackOptions& options = {});
template <class W>
W* pack(W* widget, const PackOptions& options = {}) {
    pack(static_cast<QWidget*>(widget), options);
    return widget;
}

struct GridOptions {
    int row = 0;
    int column = 0;
    Anchor sticky = Anchor::center;  // where the widget sits in its cell
    bool fill_x = false;             // widen the widget to the cell's width
    Pad padx{};
    Pad pady{};
};

// Places `widget` in a cell of its parent's grid. Returns the widget.
QWidget* grid(QWidget* widget, const GridOptions& options);
template <class W>
W* grid(W* widget, const GridOptions& options) {
    grid(static_cast<QWidget*>(widget), options);
    return widget;
}

// Switches sizing by packed children off (false) or on for `container`.
void pack_propagate(QWidget* container, bool on);

// Destroys every widget inside `container` at once; it takes new content as before.
void clear(QWidget* container);

// Sets the width of a label or an entry in characters: the width of the digit
// 0 in its font times `chars`, plus its frame.
void set_width_chars(QWidget* widget, int chars);

// Wraps a label's text into lines of at most `pixels`.
void set_wrap(QLabel* label, int pixels);

// A plain frame in `background`, with a one-pixel border when `border` is given.
// Its size follows its packed content.
QFrame* frame(QWidget* parent, const QColor& background,
              std::optional<QColor> border = std::nullopt);
// Makes `container` a group called `name` for screen readers ("Results"),
// where they would meet an unnamed frame.
void name_group(QWidget* container, const QString& name);

// ---- Keys and help ---------------------------------------------------------

// Runs `action` on Enter or keypad Enter in `widget` with exactly `modifiers`
// held (Qt::ControlModifier for Ctrl+Enter), before the widget's own handling
// of the key, which then never sees it. A key held down runs it once.
void on_enter(QWidget* widget, std::function<void()> action,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Keys as tooltips and help write them: "Ctrl+S", "Ctrl+Shift+Z, Ctrl+Y".
QString keys_text(const QList<QKeySequence>& keys);
// Enter with `modifiers` as on_enter takes it, written so: "Enter", "Ctrl+Enter".
QString enter_text(Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Gives `widget` the tooltip "<what> (<keys>)", or `what` alone without keys.
void set_tip(QWidget* widget, const QString& what, const QString& keys = {});

// A help panel's content, which the window gives (App::set_help). A line is
// a term, shown in MONO (a key, a form of text, a path), and what it means;
// a line without a term is a paragraph.
struct HelpLine {
    QString term;
    QString text;
};
struct HelpSection {
    QString title;
    std::vector<HelpLine> lines;
};
struct Help {
    std::vector<HelpSection> sections;
};
// The keys that every window of the kit has (F1, Ctrl+W, Ctrl+Q, Escape), as
// help lines, for the window to put among its own.
std::vector<HelpLine> window_keys_help();
// The keys of every row list of the kit (find, select, copy), as help lines.
std::vector<HelpLine> row_list_keys_help();
// The keys of finding rows (Enter on a row, Tab through its line links).
std::vector<HelpLine> finding_keys_help();
// Shows the help panel of `window`, made the first time and filled anew each
// time: a dialog titled "<title> help" with the sections as read-only,
// selectable text and a Close button. Escape closes it. Gives the panel back.
QDialog* help_panel(QWidget* window, const QString& title, const Help& help);

// ---- Window shell ----------------------------------------------------------

class App {
  public:
    App(const QString& title, const QString& tagline, int width = 1040, int height = 740,
        const QString& icon = QStringLiteral("icon.ico"));
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    QWidget* root;             // the top-level window
    QWidget* head_right;       // right end of the title strip, holds badges
    QPushButton* help_button;  // "?" at the far right of the title strip
    QWidget* body;             // the application's content
    QLabel* status;            // the status line

    // Shows a status message at once, drawn before this returns.
    void say(const QString& text, std::optional<QColor> colour = std::nullopt);
    void badge(const QString& text, const QColor& colour);
    // What the help panel of the window shows (F1, or the "?" button); until
    // this is called, the window's keys alone.
    void set_help(std::function<Help()> help);
    QDialog* show_help();
    // Calls fn on a worker thread, then done(result, error) on the UI thread.
    void work(std::function<std::any()> fn,
              std::function<void(std::any result, std::exception_ptr error)> done,
              QPushButton* button = nullptr,
              const QString& busy_label = QStringLiteral("Working\u2026"));
    void run();

  private:
    struct State;
    std::unique_ptr<State> _state;
};

// The full path of a data file that ships with the application.
std::filesystem::path resource(std::string_view name);
// The per-user folder of a product, created if needed.
std::filesystem::path appdata(std::string_view product);

// ---- Widget factories ------------------------------------------------------

// A heading: INK in a bold font of the type scale.
QLabel* heading(QWidget* parent, const QString& text, const theme::Font& font = theme::FONT_T);
QLabel* label(QWidget* parent, const QString& text, std::optional<QColor> colour = std::nullopt,
              std::optional<theme::Font> font = std::nullopt);
QLineEdit* entry(QWidget* parent, int width = 32, std::optional<QChar> show = std::nullopt);
QLineEdit* field(QWidget* parent, const QString& caption, const QString& value = {}, int width = 32,
                 std::optional<QChar> show = std::nullopt);
QPushButton* button(QWidget* parent, const QString& text, std::function<void()> command,
                    bool primary = false, bool danger = false);
QFrame* card(QWidget* parent);
// A check box in INK_2 on the parent's background; on_toggle gets the new state.
QCheckBox* checkbox(QWidget* parent, const QString& text, bool checked = false,
                    std::function<void(bool)> on_toggle = {});
// A pop-up menu in the kit's colours, for the caller to fill and show.
QMenu* menu(QWidget* parent);
// Lets the user select a label's text with the mouse and, once clicked, the
// keyboard (Tab passes it by), in the colours of an entry's selection.
void make_selectable(QLabel* label);
// wrap: "none", "char" or "word".
std::pair<QFrame*, QPlainTextEdit*> mono_box(QWidget* parent, int height = 14,
                                             std::string_view wrap = "none");

// Marks `entry` refused: its outline turns BAD and `message` shows in BAD,
// FONT_SUB, right under it, laid over whatever lies there (the window leaves
// refusal_room() for it), until clear_refusal. Marking it again replaces the
// message. The outline is the kit's entries' own. Meanwhile the message is
// the entry's accessible description, and clear_refusal gives back the one
// it had.
void show_refusal(QLineEdit* entry, const QString& message);
void clear_refusal(QLineEdit* entry);
// The message that marks `entry`; empty while it is not marked.
QString refusal(const QLineEdit* entry);
// The height, in pixels, that a one-line refusal takes under its entry.
int refusal_room();

// A monospaced text box, as mono_box makes it, with the number of each line in
// a gutter at its left (MONO, INK_3). Only the numbers in view are painted,
// so a text of any length costs the same; a click on a number selects its line.
class NumberedText : public QPlainTextEdit {
  public:
    NumberedText(QWidget* parent, int lines);

    // Selects line `line` (1 for the first; beyond the ends, the first or the
    // last) whole, and scrolls it into the middle of the view.
    void select_line(int line);
    // The line that holds the cursor, counted from 1.
    int current_line() const;
    // The gutter, and the numbers it shows now, top to bottom.
    QWidget* gutter() const { return _gutter; }
    std::vector<int> numbers_in_view() const;

    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    template <class Each>
    void _each_number(Each&& each) const;
    void _fit_gutter();
    void _paint_gutter(const QRect& area);

    QWidget* _gutter;
    int _lines;
    int _digits = 0;
};

// mono_box with a NumberedText.
std::pair<QFrame*, NumberedText*> numbered_box(QWidget* parent, int height = 14,
                                               std::string_view wrap = "none");

// ---- Scrolling area --------------------------------------------------------

// A vertical scrolling area. A Scroller is a light handle on widgets that its
// `outer` frame owns; copies refer to the same area.
class Scroller {
  public:
    explicit Scroller(QWidget* parent);
    Scroller& pack(const PackOptions& options = {});
    void clear();

    QWidget* outer;
    QScrollArea* canvas;
    QScrollBar* bar;
    QWidget* inner;   // content is created with this as parent
    QWidget* window;  // what places `inner` in the canvas

  private:
    friend class ScrollerWheel;
    void _wheel(QWheelEvent* event);
};

// Lays `strip` across the foot of the scrolling area `area`, under its view,
// which grows that much shorter while the strip is there (over the foot of
// the view for an area that no Scroller made); nullptr takes it away. The
// strip becomes a child of the area.
void set_foot(QScrollArea* area, QWidget* strip);

// ---- Finding rows and dialogs ----------------------------------------------

QFrame* finding_row(QWidget* parent, const QString& severity, const QString& title,
                    const QString& detail, const QString& fix = {}, const QVariant& evidence = {});
// The lines of a list that a finding is about, for its evidence line: "Line
// 7" or "Lines 7, 52 and 126", each number a link that calls `open` with
// it; past the first 40, "and N more", a link to a dialog of every line.
struct LineLinks {
    std::vector<int> lines;  // counted from 1, as the finding lists them
    std::function<void(int line)> open;
    QString noun = QStringLiteral("Line");
};
QFrame* finding_row(QWidget* parent, const QString& severity, const QString& title,
                    const QString& detail, const QString& fix, const LineLinks& links);
// A dialog, owned by `parent`, that lists every line of `links`, each a
// link; `title` names the finding.
QWidget* lines_dialog(QWidget* parent, const QString& title, const LineLinks& links);
// The chosen path, or an empty text when the user cancels. The files offered
// are "<kind> file (*<extension>)" and all files; a name typed without an
// extension gets `extension`. Without one, a PDF kind saves ".pdf" and any
// other kind ".txt".
QString save_dialog(const QString& default_name, const QString& kind = QStringLiteral("PDF"),
                    const QString& extension = {});
// The chosen file, or an empty text when the user cancels. The files offered
// are "<kind> files (<patterns>)", such as "Plans (*.json *.csv)", and all files.
QString open_dialog(const QString& kind, const QString& patterns);
void warn(const QString& title, const QString& text);
void inform(const QString& title, const QString& text);
// Whether to keep the changes that `text` tells of before they are closed:
// a message box with Save, Discard and Cancel, Save the default; closing the
// box is Cancel.
enum class SaveAnswer { save, discard, cancel };
SaveAnswer ask_save(const QString& title, const QString& text);
// Whether to go on and lose what `text` tells of: a message box with Discard
// and Cancel, Cancel the default; closing the box is Cancel.
bool ask_discard(const QString& title, const QString& text);

}  // namespace tarnkit::ui
