// Private to the window kit: colours and scrollbars shared by its widgets.
#pragma once

#include <QColor>
#include <optional>

class QScrollBar;
class QWidget;

namespace tarnkit::ui::detail {

// Gives `widget` a filled `background` and, when given, a text colour.
void set_colours(QWidget* widget, const QColor& background,
                 std::optional<QColor> foreground = std::nullopt);

// The background colour that `widget` has now.
QColor background_of(const QWidget* widget);

// Styles a scrollbar of the kit: CARD slider on a GROUND trough, flat.
void style_scrollbar(QScrollBar* bar);

}  // namespace tarnkit::ui::detail
