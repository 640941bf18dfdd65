// Private to the window kit: colours and scrollbars shared by its widgets.
#pragma once

#include <QColor>
#include <optional>

class QAbstractScrollArea;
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

}  // namespace tarnkit::ui::detail
