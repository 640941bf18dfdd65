/*
 * Lays cells out row by row in four, two or one columns, whichever is the most that fits the width
 * it is given. The column count is settled in setGeometry and kept in _columns, which sizeHint
 * then reads, so the preferred height follows the last placement. Measuring and placing share the
 * same column widths and gaps, which keeps the reported size equal to the space the cells take.
 */
#include "apps/subnet/description_grid.hpp"

#include <QWidget>
#include <algorithm>
#include <numeric>

DescriptionGrid::DescriptionGrid(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

DescriptionGrid::~DescriptionGrid() {
    for (QLayoutItem* item : _items)
        delete item;
}

void DescriptionGrid::addItem(QLayoutItem* item) {
    _items.push_back(item);
    invalidate();
}

QLayoutItem* DescriptionGrid::itemAt(int index) const {
    return index >= 0 && index < count() ? _items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* DescriptionGrid::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    // The caller owns the item from here on; the destructor deletes only those still in _items.
    QLayoutItem* item = _items[static_cast<std::size_t>(index)];
    _items.erase(_items.begin() + index);
    invalidate();
    return item;
}

int DescriptionGrid::count() const {
    return static_cast<int>(_items.size());
}

std::vector<int> DescriptionGrid::_column_widths(int columns) const {
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    for (std::size_t i = 0; i < _items.size(); ++i) {
        // Cells fill rows from the left, so with four columns item 5 counts towards column 1. The
        // column count must be at least 1, or the remainder divides by zero.
        int& widest = widths[i % widths.size()];
        widest = std::max(widest, _items[i]->sizeHint().width());
    }
    return widths;
}

int DescriptionGrid::_fitting(int width) const {
    for (int columns : {4, 2}) {
        const std::vector<int> widths = _column_widths(columns);
        // The last column's gap counts too: widths of 100, 80, 120 and 60 need 360 + 4 * 34 = 496,
        // so a width of 495 falls to two columns.
        const int needed = std::accumulate(widths.begin(), widths.end(), 0) + columns * CELL_GAP;
        if (needed <= width) return columns;
    }
    return 1;
}

QSize DescriptionGrid::_size(int columns) const {
    const std::vector<int> widths = _column_widths(columns);
    const int width = std::accumulate(widths.begin(), widths.end(), 0) + columns * CELL_GAP;
    int height = 0;
    for (std::size_t row = 0; row < _items.size(); row += widths.size()) {
        int tallest = 0;
        for (std::size_t i = row; i < std::min(row + widths.size(), _items.size()); ++i)
            tallest = std::max(tallest, _items[i]->sizeHint().height());
        height += tallest + ROW_GAP;
    }
    return {width, height};
}

QSize DescriptionGrid::sizeHint() const {
    return _size(_columns);
}

QSize DescriptionGrid::minimumSize() const {
    return _size(1);
}

void DescriptionGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int columns = _fitting(rect.width());
    if (columns != _columns) {
        // Another height: the layouts above place the grid again.
        _columns = columns;
        // sizeHint now answers for the new count, so the parent must ask again. A second pass at
        // the same width finds the count unchanged and requests nothing, which ends the cycle.
        if (QWidget* grid = parentWidget()) grid->updateGeometry();
    }
    const std::vector<int> widths = _column_widths(_columns);
    int y = rect.y();
    for (std::size_t row = 0; row < _items.size(); row += widths.size()) {
        const std::size_t end = std::min(row + widths.size(), _items.size());
        int tallest = 0;
        for (std::size_t i = row; i < end; ++i)
            tallest = std::max(tallest, _items[i]->sizeHint().height());
        int x = rect.x();
        for (std::size_t i = row; i < end; ++i) {
            // Each cell at its own size, at the left of its column and
            // centred in its row.
            const QSize size = _items[i]->sizeHint();
            // In a row 20 high, a cell 14 high starts 3 lower.
            _items[i]->setGeometry(QRect(QPoint(x, y + (tallest - size.height()) / 2), size));
            x += widths[i - row] + CELL_GAP;
        }
        y += tallest + ROW_GAP;
    }
}
