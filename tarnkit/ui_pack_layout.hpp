// Private to the window kit: the layouts behind pack() and grid(), and the
// size a widget asks for under them.
#pragma once

#include <QGridLayout>
#include <QLayout>
#include <QWidgetItem>
#include <optional>
#include <vector>

#include "tarnkit/ui.hpp"

class QSpacerItem;

namespace tarnkit::ui::detail {

// The size a widget asks for: its size hint, with a width in characters or a
// wrap length applied, kept within its minimum and maximum size.
QSize requested_size(const QWidget* widget);

// The rectangle of a w x h widget placed at `anchor` inside `cell`.
QRect anchored(const QRect& cell, QSize size, Anchor anchor);

// A widget in a layout of the kit, sized by requested_size().
class KitItem : public QWidgetItem {
  public:
    explicit KitItem(QWidget* widget) : QWidgetItem(widget) {}
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return false; }
};

// The Tk packer: every child takes a parcel along its side of the cavity
// that the children before it left.
class PackLayout : public QLayout {
  public:
    explicit PackLayout(QWidget* parent);
    ~PackLayout() override;

    void pack(QWidget* widget, const PackOptions& options);
    void set_propagate(bool on);
    bool propagate() const { return _propagate; }
    // Drops every item at once, without looking for the widgets one by one.
    void drop_all();

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(_packed.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

  private:
    struct Packed {
        QLayoutItem* item;
        PackOptions options;
    };
    std::vector<Packed> _packed;
    bool _propagate = true;
    mutable std::optional<QSize> _hint;
};

// A grid whose cells keep their requested size; extra room stays empty at the
// right and at the bottom.
class GridLayout : public QGridLayout {
  public:
    explicit GridLayout(QWidget* parent);
    void place(QWidget* widget, const GridOptions& options);
    // How many widgets the grid places.
    int placed() const { return count() - (_rest ? 1 : 0); }

  private:
    QSpacerItem* _rest = nullptr;  // takes the room that the cells leave
    int _rows = 0;
    int _columns = 0;
};

// A grid cell's widget with its padding and sticky side.
class GridItem : public KitItem {
  public:
    GridItem(QWidget* widget, const GridOptions& options) : KitItem(widget), _options(options) {}
    QSize sizeHint() const override;
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }
    void setGeometry(const QRect& rect) override;

  private:
    GridOptions _options;
};

// The pack layout of `container`, created on first use. Throws std::logic_error when
// the container's children are already placed by grid.
PackLayout* pack_layout(QWidget* container);

}  // namespace tarnkit::ui::detail
