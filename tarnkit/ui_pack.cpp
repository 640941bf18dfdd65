// Placement: the Tk packer and grid on top of Qt's layouts, and plain frames.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpacerItem>
#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_pack_layout.hpp"
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace detail {
namespace {

// Dynamic properties on the widget itself, written by set_width_chars and set_wrap and read when a
// size is requested. They therefore work whether set before or after the widget is placed.
constexpr const char* WIDTH_CHARS = "tarnkit_width_chars";
constexpr const char* WRAP_PIXELS = "tarnkit_wrap_pixels";

int total(const Pad& pad) {
    return pad.before + pad.after;
}

bool along_y(Side side) {
    return side == Side::top || side == Side::bottom;
}

// What a widget's frame and margins add to its content, across.
int frame_width(const QWidget* widget, const QFontMetrics& metrics) {
    if (const auto* entry = qobject_cast<const QLineEdit*>(widget)) {
        // QLineEdit sizes its hint for 17 'x' characters plus its frame.
        return entry->sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
    }
    // The difference between outer and inner width is the frame and margins alone, whatever width
    // the widget has at the moment.
    int frame = widget->width() - widget->contentsRect().width();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) frame += 2 * label->margin();
    return frame;
}

// A label with a wrap length asks for its text's width up to that length.
QSize wrapped_size(const QLabel* label, int wrap) {
    const QFontMetrics metrics(label->font());
    // Measures the longest line, as newlines in the text count as breaks. The extra pixel leaves a
    // little slack so that text of just this width needn't wrap.
    const int natural = metrics.size(0, label->text()).width() + 1;
    const int width = std::min(natural, wrap) + frame_width(label, metrics);
    // The height depends on the width chosen above. A label that can't answer returns a negative
    // height, and then its ordinary hint is used.
    const int height = label->heightForWidth(width);
    return {width, height >= 0 ? height : label->sizeHint().height()};
}

// Where a length `size` starts within `room` from `start`: at the start, at
// the end, or in the middle.
int along(int start, int room, int size, bool at_start, bool at_end) {
    if (at_start) return start;
    if (at_end) return start + room - size;
    return start + (room - size) / 2;
}

// Takes a parcel of `wanted` pixels off the cavity [start, start + length)
// along one axis, at its start or at its end, and no more than there is.
// Returns the parcel's start and length; the cavity keeps the rest.
std::pair<int, int> carve(int& start, int& length, int wanted, bool at_start) {
    // With a cavity from 0 of length 100 and 30 wanted, the start gives {0, 30} and leaves 30 to
    // 100; the end gives {70, 30} and leaves 0 to 70.
    const int size = std::min(wanted, length);
    length -= size;
    if (!at_start) return {start + length, size};
    start += size;
    return {start - size, size};
}

}  // namespace

// The size that both layouts work from. A wrap length is applied first and a width in characters
// after it, so when a label has both, the latter sets the width and the height stays that of the
// wrapped text.
QSize requested_size(const QWidget* widget) {
    // A widget without a hint reports -1 by -1, which would shrink the sums of the layouts.
    QSize size = widget->sizeHint().expandedTo({0, 0});
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (const QVariant wrap = widget->property(WRAP_PIXELS); label && wrap.isValid()) {
        size = wrapped_size(label, wrap.toInt());
    }
    if (const QVariant chars = widget->property(WIDTH_CHARS); chars.isValid()) {
        const QFontMetrics metrics(widget->font());
        // Ten characters with a "0" of 7 pixels and a frame of 2 ask for 72 pixels.
        size.setWidth(metrics.horizontalAdvance(QLatin1Char('0')) * chars.toInt() +
                      frame_width(widget, metrics));
    }
    // The maximum is applied last, so it wins if it is below the minimum.
    return size.expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}

// An anchor that names no edge on an axis centres on that axis: n is at the top and centred
// across. In a cell 100 wide, a widget 40 wide then starts 30 in.
QRect anchored(const QRect& cell, QSize size, Anchor anchor) {
    const bool west = anchor == Anchor::nw || anchor == Anchor::w || anchor == Anchor::sw;
    const bool east = anchor == Anchor::ne || anchor == Anchor::e || anchor == Anchor::se;
    const bool north = anchor == Anchor::nw || anchor == Anchor::n || anchor == Anchor::ne;
    const bool south = anchor == Anchor::sw || anchor == Anchor::s || anchor == Anchor::se;
    return {QPoint(along(cell.x(), cell.width(), size.width(), west, east),
                   along(cell.y(), cell.height(), size.height(), north, south)),
            size};
}

// An item is empty while its widget is hidden, so hidden widgets ask for no room.
QSize KitItem::sizeHint() const {
    return isEmpty() ? QSize(0, 0) : requested_size(widget());
}

QSize KitItem::minimumSize() const {
    // The call is virtual: for a GridItem it includes the padding, so the grid's minimum for a
    // cell leaves room for that too.
    return sizeHint();
}

QSize KitItem::maximumSize() const {
    QSize size = widget()->maximumSize();
    // Caps a wrapped label at its requested width, so fill can't stretch it and let its lines run
    // past the wrap length.
    if (const QVariant wrap = widget()->property(WRAP_PIXELS);
        wrap.isValid() && qobject_cast<const QLabel*>(widget())) {
        size.setWidth(std::min(size.width(), requested_size(widget()).width()));
    }
    return size;
}

// ---- PackLayout -------------------------------------------------------------

PackLayout::PackLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // Keeps Qt from forcing the layout's minimum size onto the window, which may thus be made
    // smaller than its content.
    setSizeConstraint(QLayout::SetNoConstraint);
}

// The layout owns its items but not their widgets, which belong to the parent widget.
PackLayout::~PackLayout() {
    for (Packed& packed : _packed)
        delete packed.item;
}

void PackLayout::pack(QWidget* widget, const PackOptions& options) {
    for (Packed& packed : _packed) {
        // The place in _packed matters because the cavity is shared out in that order; moving the
        // entry to the end would change the arrangement.
        if (packed.item->widget() == widget) {  // packed again: new options, same place
            packed.options = options;
            invalidate();
            return;
        }
    }
    QWidget* parent = parentWidget();
    // Decided before addChildWidget, which may give the widget a new parent and so change its
    // state. A widget that was hidden on purpose stays hidden.
    const bool show =
        parent->isVisible() &&
        !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
    addChildWidget(widget);
    _packed.push_back({new KitItem(widget), options});
    invalidate();
    // Qt leaves a child added to a visible parent hidden until it is shown. By now its item is in
    // the list, so the layout counts it.
    if (show) widget->show();
}

void PackLayout::set_propagate(bool on) {
    if (_propagate == on) return;
    _propagate = on;
    invalidate();
}

// Drops the items and leaves the widgets alive; clear deletes those afterwards. The propagation
// setting is kept.
void PackLayout::drop_all() {
    for (Packed& packed : _packed)
        delete packed.item;
    _packed.clear();
    invalidate();
}

void PackLayout::addItem(QLayoutItem* item) {
    // Items that come in this way get default options. setGeometry places through the item's
    // widget, so an item that isn't empty must hold one.
    _packed.push_back({item, {}});
    invalidate();
}

QLayoutItem* PackLayout::itemAt(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return _packed[static_cast<std::size_t>(index)].item;
}

// The caller becomes the owner of the item. Qt also uses this call to drop the item of a child
// that is removed, and expects nullptr past the end.
QLayoutItem* PackLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = _packed[static_cast<std::size_t>(index)].item;
    _packed.erase(_packed.begin() + index);
    invalidate();
    return item;
}

// The cached size must go with Qt's own state. Anything that changes the items, their options or
// propagation has to come through here, or sizeHint keeps returning the old size.
void PackLayout::invalidate() {
    _hint.reset();
    QLayout::invalidate();
}

QSize PackLayout::sizeHint() const {
    // Without propagation the children ask for nothing, and the container's size comes from
    // elsewhere, such as its minimum or its own parent's layout.
    if (!_propagate) return {0, 0};
    if (_hint) return *_hint;
    int width = 0, height = 0, max_width = 0, max_height = 0;
    for (const Packed& packed : _packed) {
        if (packed.item->isEmpty()) continue;
        const QSize request = packed.item->sizeHint();
        const PackOptions& o = packed.options;
        const int w = request.width() + total(o.padx) + 2 * o.ipadx;
        const int h = request.height() + total(o.pady) + 2 * o.ipady;
        // width and height add up what earlier children took off the sides, and a later child
        // needs its size on top of that. A left child of 50 by 20 followed by a top child of 100
        // by 30 gives 150 by 30.
        if (along_y(o.side)) {
            max_width = std::max(max_width, w + width);
            height += h;
        } else {
            max_height = std::max(max_height, h + height);
            width += w;
        }
    }
    _hint = QSize(std::max(max_width, width), std::max(max_height, height));
    return *_hint;
}

void PackLayout::setGeometry(const QRect& rect) {
    // Stores the rectangle that contentsRect reads on the next line.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    std::vector<QSize> parcels;  // each child's size with padding
    parcels.reserve(_packed.size());
    for (const Packed& packed : _packed) {
        // Empty items get a placeholder so that parcels keeps the same indices as _packed; both
        // loops below skip them.
        const QSize request = packed.item->isEmpty() ? QSize(-1, -1) : packed.item->sizeHint();
        const PackOptions& o = packed.options;
        parcels.emplace_back(request.width() + total(o.padx) + 2 * o.ipadx,
                             request.height() + total(o.pady) + 2 * o.ipady);
    }
    // How much an expanding child at `from` may grow along one axis: the
    // Tk packer's share of the cavity among the expanding children from there.
    auto expansion = [&](std::size_t from, int cavity, bool y) {
        // In a cavity of 100, two expanding left children of 20 leave 60, so the first grows by 30
        // to 50. The second then finds a cavity of 50, leaves 30 and also grows to 50.
        int least = cavity, expanding = 0;
        for (std::size_t i = from; i < _packed.size(); ++i) {
            if (_packed[i].item->isEmpty()) continue;
            const PackOptions& o = _packed[i].options;
            const int size = y ? parcels[i].height() : parcels[i].width();
            if (along_y(o.side) != y) {
                // A later child on the other axis must still fit across what remains. With a
                // cavity of 100, an expanding left child of 20 and then a top child 70 wide, the
                // growth is at most 80 - 70 = 10.
                if (expanding) least = std::min(least, (cavity - size) / expanding);
            } else {
                cavity -= size;
                if (o.expand) ++expanding;
            }
        }
        if (expanding) least = std::min(least, cavity / expanding);
        // Negative when the children need more than there is; they then don't grow, and carve cuts
        // the last ones short.
        return std::max(least, 0);
    };

    int cx = area.x(), cy = area.y(), cw = area.width(), ch = area.height();
    for (std::size_t i = 0; i < _packed.size(); ++i) {
        QLayoutItem* item = _packed[i].item;
        if (item->isEmpty()) continue;
        const PackOptions& o = _packed[i].options;
        // The parcel starts as the whole cavity and carve narrows it along one axis, so a top
        // child spans the full remaining width and a left child the full remaining height.
        int fx = cx, fy = cy, fw = cw, fh = ch;
        if (along_y(o.side)) {
            const int wanted = parcels[i].height() + (o.expand ? expansion(i, ch, true) : 0);
            std::tie(fy, fh) = carve(cy, ch, wanted, o.side == Side::top);
        } else {
            const int wanted = parcels[i].width() + (o.expand ? expansion(i, cw, false) : 0);
            std::tie(fx, fw) = carve(cx, cw, wanted, o.side == Side::left);
        }
        // Outer padding is taken off the parcel and stays blank, while ipadx and ipady below
        // enlarge the widget itself.
        const QRect parcel(fx + o.padx.before, fy + o.pady.before, fw - total(o.padx),
                           fh - total(o.pady));
        const QSize request = item->sizeHint();
        const QSize most = item->maximumSize();
        int w = request.width() + 2 * o.ipadx;
        int h = request.height() + 2 * o.ipady;
        if (o.fill == Fill::x || o.fill == Fill::both || w > parcel.width()) w = parcel.width();
        if (o.fill == Fill::y || o.fill == Fill::both || h > parcel.height()) h = parcel.height();
        // After the fill, so that a maximum size holds even for a filling widget, which is then
        // anchored in its parcel. The lower bound covers a parcel smaller than its padding.
        w = std::clamp(w, 0, most.width());
        h = std::clamp(h, 0, most.height());
        item->widget()->setGeometry(anchored(parcel, {w, h}, o.anchor));
    }
}

// ---- GridLayout -------------------------------------------------------------

GridLayout::GridLayout(QWidget* parent) : QGridLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

void GridLayout::place(QWidget* widget, const GridOptions& options) {
    for (int i = 0; i < count(); ++i) {
        // Unlike a repeated pack, the old item is replaced, since the new options may name another
        // cell. The widget survives, as deleting an item doesn't delete it.
        if (itemAt(i)->widget() == widget) {
            delete takeAt(i);
            break;
        }
    }
    // The spacer sits one row and one column past the last ones, so it must move as the grid
    // grows. removeItem only detaches it, hence the delete.
    if (_rest) {
        removeItem(_rest);
        delete _rest;
    }
    addChildWidget(widget);
    addItem(new GridItem(widget, options), options.row, options.column);
    _rows = std::max(_rows, options.row + 1);
    _columns = std::max(_columns, options.column + 1);
    // Offers to take spare room beyond the widgets. With widgets in rows 0 to 2 and columns 0 and
    // 1, it goes to row 3, column 2.
    _rest = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding);
    addItem(_rest, _rows, _columns);
}

QSize GridItem::sizeHint() const {
    const QSize request = KitItem::sizeHint();
    // Padding is part of what the item asks for, so the grid sizes rows and columns to hold it;
    // setGeometry takes it off again.
    return {request.width() + total(_options.padx), request.height() + total(_options.pady)};
}

void GridItem::setGeometry(const QRect& rect) {
    if (isEmpty()) return;
    const QRect cell = rect.adjusted(_options.padx.before, _options.pady.before,
                                     -_options.padx.after, -_options.pady.after);
    // The base class call gives the widget's size without padding, which the cell has already
    // lost. The item's own sizeHint would count it twice.
    const QSize request = KitItem::sizeHint();
    const int w = _options.fill_x ? cell.width() : std::min(request.width(), cell.width());
    const int h = std::min(request.height(), cell.height());
    widget()->setGeometry(anchored(cell, {std::max(w, 0), std::max(h, 0)}, _options.sticky));
}

// Returns the container's pack layout, making one if needed. A grid that has placed nothing gives
// way, and it is deleted first because a widget holds one layout at a time. Any other layout
// throws, so the two ways of placing can't mix.
PackLayout* pack_layout(QWidget* container) {
    QLayout* layout = container->layout();
    if (auto* pack = dynamic_cast<PackLayout*>(layout)) return pack;
    if (auto* grid = dynamic_cast<GridLayout*>(layout); grid && grid->placed() == 0) {
        delete grid;
        layout = nullptr;
    }
    if (layout) {
        throw std::logic_error("Cannot pack into a container whose children are placed by grid.");
    }
    return new PackLayout(container);
}

}  // namespace detail

namespace {

QWidget* parent_of(QWidget* widget) {
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    // Both a null widget and a top-level one end here, before any layout is touched.
    if (!parent) throw std::logic_error("Only a widget inside a container can be placed.");
    return parent;
}

// A frame with its own background and an optional one-pixel border.
class KitFrame : public QFrame {
  public:
    KitFrame(QWidget* parent, std::optional<QColor> border) : QFrame(parent), _border(border) {
        // Layouts work inside the contents rectangle, so the margin keeps children from covering
        // the border.
        if (_border) setContentsMargins(1, 1, 1, 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!_border) return;
        QPainter painter(this);
        painter.setPen(*_border);
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height; without
        // the adjustment its right and bottom edges would be cut off.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

  private:
    std::optional<QColor> _border;
};

// Set on a container that name_group made a group, and on one that only lays
// out what it holds.
constexpr const char* GROUP = "tarnkit_group";
constexpr const char* LAYOUT = "tarnkit_layout";

// A named group is a group for screen readers; a container that only lays
// out is a filler, which they pass by, not a frame as the window is.
QAccessibleInterface* container_accessible(const QString&, QObject* object) {
    // Returning nullptr leaves the object to Qt's other factories. The group is tested before the
    // layout mark because a named frame carries both.
    if (!object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(GROUP).toBool())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (widget->property(LAYOUT).toBool())
        return new QAccessibleWidget(widget, QAccessible::Client);
    return nullptr;
}

void install_container_accessible() {
    // The static makes the registration happen once, on the first call, however many containers
    // are made.
    static const bool installed = (QAccessible::installFactory(container_accessible), true);
    (void)installed;
}

}  // namespace

void detail::lay_out(QWidget* container) {
    install_container_accessible();
    container->setProperty(LAYOUT, true);
}

void name_group(QWidget* container, const QString& name) {
    install_container_accessible();
    // Set before the query below, which may itself create the interface through the factory. That
    // one is then already a group and is kept.
    container->setProperty(GROUP, true);
    // Qt makes a frame's interface as soon as it is shown: forget one made
    // before, so that the next one is the group's.
    QAccessibleInterface* met = QAccessible::queryAccessibleInterface(container);
    if (met != nullptr && met->role() != QAccessible::Grouping)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(met));
    container->setAccessibleName(name);
}

// Hands the widget back so that calls can be nested, as in pack(frame(parent, colour), options).
QWidget* pack(QWidget* widget, const PackOptions& options) {
    detail::pack_layout(parent_of(widget))->pack(widget, options);
    return widget;
}

QWidget* grid(QWidget* widget, const GridOptions& options) {
    QWidget* parent = parent_of(widget);
    auto* layout = dynamic_cast<detail::GridLayout*>(parent->layout());
    if (!layout) {
        auto* pack = dynamic_cast<detail::PackLayout*>(parent->layout());
        // frame gives its result an empty pack layout from the start, so that one must be
        // replaceable; one with children, or a foreign layout, is refused.
        if (parent->layout() && !(pack && pack->count() == 0)) {
            throw std::logic_error("Cannot use grid in a container whose children are packed.");
        }
        // An empty pack layout gives way; children placed by grid size their
        // container as usual, whatever its propagation was.
        delete parent->layout();
        layout = new detail::GridLayout(parent);
    }
    layout->place(widget, options);
    return widget;
}

void pack_propagate(QWidget* container, bool on) {
    // A grid always sizes its container from its children, so the request is ignored there. A
    // container with no layout gets a pack layout to hold the setting.
    if (dynamic_cast<detail::GridLayout*>(container->layout())) return;
    detail::pack_layout(container)->set_propagate(on);
}

void clear(QWidget* container) {
    QLayout* layout = container->layout();
    // A pack layout is emptied and kept, and with it the propagation setting. Items go before
    // their widgets, so no layout item is left pointing at a deleted one.
    if (auto* packed = dynamic_cast<detail::PackLayout*>(layout)) {
        packed->drop_all();
    } else {
        delete layout;  // a grid: the next content brings its own layout
    }
    // Covers direct children whether or not they were placed; deeper ones are deleted with their
    // parents. The list is a copy, so deleting while walking it is fine.
    const auto children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete *it;
}

void set_width_chars(QWidget* widget, int chars) {
    widget->setProperty(detail::WIDTH_CHARS, std::max(chars, 0));
    // Nothing else tells the layout that a property changed; this makes it drop its cached size
    // and ask again.
    widget->updateGeometry();
}

void set_wrap(QLabel* label, int pixels) {
    // Word wrap must be on for the label to give a height for a width, which wrapped_size relies
    // on. At least one pixel is kept as the wrap length.
    label->setWordWrap(true);
    label->setProperty(detail::WRAP_PIXELS, std::max(pixels, 1));
    label->updateGeometry();
}

QFrame* frame(QWidget* parent, const QColor& background, std::optional<QColor> border) {
    auto* result = new KitFrame(parent, border);
    // Marked before the frame can be shown, since Qt may make its accessible interface at that
    // point.
    detail::lay_out(result);
    QPalette palette = result->palette();
    palette.setColor(QPalette::Window, background);
    result->setPalette(palette);
    // Qt fills the background from the palette's Window colour, so KitFrame's paintEvent has just
    // the border to draw.
    result->setAutoFillBackground(true);
    detail::pack_layout(result);
    return result;
}

}  // namespace tarnkit::ui
