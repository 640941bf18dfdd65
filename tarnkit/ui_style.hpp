// Private to the window kit: colours and scrollbars shared by its widgets.
#pragma once

#include <QColor>
#include <optional>

class QAbstractScrollArea;
class QScrollArea;
class QScrollBar;
class QWidget;

namespace tarnkit::ui::detail {

// Gives `widget` a filled `background` and, when given, a text colour.
void set_colours(QWidget* widget, const QColor& background,
                 std::optional<QColor> foreground = std::nullopt);

// The background colour that `widget` has now.
QColor background_of(const QWidget* widget);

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

}  // namespace tarnkit::ui::detail
