// Private to the window kit: colours and scrollbars shared by its widgets.
#pragma once

#include <QColor>
#include <functional>
#include <optional>
#include <string_view>

class QAbstractScrollArea;
class QScrollArea;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace tarnkit::ui::detail {

// Gives `widget` a filled `background` and, when given, a text colour.
void set_colours(QWidget* widget, const QColor& background,
                 std::optional<QColor> foreground = std::nullopt);

// The background colour that `widget` has now.
QColor background_of(const QWidget* widget);

// Marks `container` as one that only lays out what it holds, which screen
// readers pass by (a filler, not a frame as the window is).
void lay_out(QWidget* container);

// Gives `area` the kit's vertical scrollbar (a CARD slider on a GROUND trough,
// flat), always shown at its right edge for the full height, no horizontal
// scrollbar and no frame of its own; returns the scrollbar.
QScrollBar* vertical_scrollbar(QAbstractScrollArea* area);

// A page in `parent` that shows `content` (a window's body) at the page's
// width and at least its height. While the page is shorter than the content
// asks for, the content scrolls as a whole, and a Scroller inside it asks for
// no more than the page's height: at its foot, the page shows the scroller
// whole, and what lies above it has scrolled away.
QScrollArea* page(QWidget* parent, QWidget* content);
// The room around the text of a mono_box, inside its frame: left and right,
// above and below.
inline constexpr int MONO_PAD_X = 10;
inline constexpr int MONO_PAD_Y = 8;
// The height that a mono_box's text box `lines` lines tall asks for.
int mono_height(const QPlainTextEdit* text, int lines);
// A mono_box in `parent` around the text box that `make` creates inside the
// frame it is given; throws std::invalid_argument for a `wrap` other than
// "none", "char" and "word", before anything is made.
QFrame* mono_frame(QWidget* parent, std::string_view wrap,
                   const std::function<QPlainTextEdit*(QFrame* box)>& make);

// Whether App::work holds `button` now: it shows its busy label, keeps the
// focus, and its command ignores presses.
bool busy(const QPushButton* button);
// Whether `widget` is a finding row (finding_row).
bool is_finding_row(const QWidget* widget);

}  // namespace tarnkit::ui::detail
