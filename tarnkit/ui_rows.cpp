// The row list: painting the rows in view, selection by mouse and keyboard,
// copying, finding rows, and the accessible list whose items are made on
// request.
#include "tarnkit/ui_rows.hpp"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QToolTip>
#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "tarnkit/error.hpp"
#include "tarnkit/ui.hpp"
#include "tarnkit/ui_style.hpp"
#include "tarnkit/utf8.hpp"

namespace tarnkit::ui {

namespace {

// The scrolling area that shows `list`, if any.
QScrollArea* scroll_area_of(const QWidget* list) {
    // Climbs from the list's parent to the nearest scrolling area whose content holds the list.
    // The isAncestorOf() test passes over an area that has the list elsewhere, say in its foot,
    // where scrolling the content would not move it. Null means the list is not scrolled, and
    // every caller handles that.
    for (QWidget* w = list->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w);
            area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(list))
            return area;
    return nullptr;
}

// One row as a screen reader sees it: an item of the list, made when asked for.
class RowItemAccessible : public QAccessibleInterface {
  public:
    // Only the list and the row number are kept. Name, place and state are read from the list at
    // each call, so an item shows whatever its row holds now.
    RowItemAccessible(RowList* list, int row) : _list(list), _row(row) {}

    const RowList* list() const { return _list; }
    int row() const { return _row; }

    // Two things can end an item's validity: the list is destroyed, which clears the QPointer, or
    // the row count falls to the row number or below. In the second case the item becomes valid
    // again once the list has grown past it.
    bool isValid() const override { return _list != nullptr && _row < _list->row_count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return _list != nullptr ? _list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(_list.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        if (!isValid() || type != QAccessible::Name) return {};
        return _list->accessible_name(_row);
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The gap below the row is left out, so the rectangle is the painted row, given in screen
    // coordinates.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local(0, _list->row_top(_row), _list->width(), _list->pitch() - RowList::GAP);
        return {_list->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = _list->is_selected(_row);
        state.focused = _list->hasFocus() && _list->current_row() == _row;
        const QRect local(0, _list->row_top(_row), _list->width(), _list->pitch());
        // A row counts as offscreen when no part of its strip, gap included, lies in the visible
        // region of the list, which the scrolling view clips.
        state.offscreen = !_list->visibleRegion().intersects(local);
        return state;
    }

  private:
    QPointer<RowList> _list;
    int _row;
};

// The list as a screen reader sees it: a list with one item per row.
class RowListAccessible : public QAccessibleWidget {
  public:
    explicit RowListAccessible(RowList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~RowListAccessible() override {
        // The items were registered with QAccessible under these ids. Deleting by id removes both
        // the registration and the object, so the items must not be deleted directly as well.
        for (const auto& [row, id] : _items)
            QAccessible::deleteAccessibleInterface(id);
    }
    RowListAccessible(const RowListAccessible&) = delete;
    RowListAccessible& operator=(const RowListAccessible&) = delete;

    int childCount() const override { return list()->row_count(); }
    // An item is made on the first request for its row and looked up by id from then on, so a
    // screen reader that asks twice for row 5 gets the same object. An index outside the rows
    // gives null, which childAt() and focusChild() rely on when they pass -1.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (const auto found = _items.find(index); found != _items.end())
            return QAccessible::accessibleInterface(found->second);
        auto* item = new RowItemAccessible(list(), index);
        _items.emplace(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const RowItemAccessible*>(child);
        return item != nullptr && item->list() == list() ? item->row() : -1;
    }
    // Below the last row row_at() gives -1, and child() turns that into null.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = list()->mapFromGlobal(QPoint(x, y));
        if (!list()->rect().contains(local)) return nullptr;
        return child(list()->row_at(local.y()));
    }
    QAccessibleInterface* focusChild() const override {
        return list()->hasFocus() ? child(list()->current_row()) : nullptr;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = true;
        state.extSelectable = true;
        return state;
    }

  private:
    RowList* list() const { return static_cast<RowList*>(widget()); }

    // Filled by the const child(), hence mutable. Entries stay when the list shrinks; isValid() of
    // the item then answers for the missing row.
    mutable std::unordered_map<int, QAccessible::Id> _items;
};

// Qt asks a factory with the class name of the object and then with those of its base classes.
// Comparing with RowList's own name therefore serves classes derived from it too, and null leaves
// any other object to the remaining factories.
QAccessibleInterface* row_list_accessible(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(RowList::staticMetaObject.className())) return nullptr;
    auto* list = qobject_cast<RowList*>(object);
    return list != nullptr ? new RowListAccessible(list) : nullptr;
}

bool is_ascii(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as ASCII. An empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Hears of the resizes of the view that shows a list, for the list.
class RowListWatch : public QObject {
  public:
    // The list is the parent, so the watch is destroyed with it and the plain pointer needs no
    // check.
    explicit RowListWatch(RowList* list) : QObject(list), _list(list) {}

  protected:
    // Runs before the view handles the resize itself. It returns false in every case, so the view
    // still gets the event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _list->_watched_view && event->type() == QEvent::Resize)
            _list->_view_resized(static_cast<QResizeEvent*>(event)->oldSize());
        return false;
    }

  private:
    RowList* _list;
};

// ---- Finding ------------------------------------------------------------------

FindText::FindText(const QString& text) : _text(text.trimmed()) {
    // The text is kept in two forms: _text for Qt's comparison, and _folded, its UTF-8 bytes with
    // ASCII letters in lower case, for the faster byte search.
    const QByteArray utf8 = _text.toUtf8();
    _folded.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    std::transform(_folded.begin(), _folded.end(), _folded.begin(), tarnkit::utf8::ascii_lower);
    _exact = is_ascii(_folded) && std::none_of(_folded.begin(), _folded.end(),
                                               [](char c) { return c >= 'a' && c <= 'z'; });
    _digits = !_folded.empty() && std::all_of(_folded.begin(), _folded.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == ',';
    });
    // Most texts are not whole addresses, so the exception is an ordinary outcome here: it leaves
    // _address empty, and in_network() then answers false.
    try {
        _address = ip::parse_address(_folded);
    } catch (const InputError&) {
        _address.reset();
    }
}

bool FindText::in_text(std::string_view text) const {
    if (_folded.empty()) return false;
    // Addresses and counts, the texts most looked for, are found as they are.
    if (_exact) return text.find(_folded) != std::string_view::npos;
    // Letters outside ASCII are compared as Qt folds them.
    if (!is_ascii(text)) return in_text(qstring(text));
    // Only the bytes of the searched text are folded, since _folded already is. Folding both sides
    // again would add work for each byte of each row.
    return std::search(text.begin(), text.end(), _folded.begin(), _folded.end(),
                       [](char a, char b) { return tarnkit::utf8::ascii_lower(a) == b; }) !=
           text.end();
}

bool FindText::in_text(const QString& text) const {
    return !_text.isEmpty() && text.contains(_text, Qt::CaseInsensitive);
}

bool FindText::in_network(const ip::Network& network) const {
    return _address && ip::contains(network, *_address);
}

bool FindText::in_count(const subnet::Count& count) const {
    if (!_digits) return false;
    // A text without commas is found in the count's digits however grouped.
    const bool commas = _folded.find(',') != std::string::npos;
    // The answer for the last count is kept, so a run of rows with equal counts formats the number
    // once. This holds because the looked-for text is set only in the constructor. For the count
    // 1024, "1024" is sought in the plain digits and "1,0" in the grouped ones.
    if (!_last_count || _last_count->first != count)
        _last_count.emplace(count,
                            in_text(commas ? subnet::grouped(count) : subnet::digits(count)));
    return _last_count->second;
}

// The bar is a child of its frame, so deleting the frame deletes the bar and all its widgets; the
// list has only the frame to get rid of. The callbacks below may hold `this` and `list` for the
// same reason: the list deletes the frame when it goes.
FindBar::FindBar(QFrame* frame, RowList* list) : QObject(frame), frame(frame), _list(list) {
    frame->setObjectName(QStringLiteral("find_bar"));
    QFrame* content = pack(ui::frame(frame, theme::CARD),
                           {.fill = Fill::both, .expand = true, .padx = 12, .pady = 6});
    pack(label(content, QStringLiteral("Find"), theme::INK_2, theme::FONT_SUB),
         {.side = Side::left, .padx = Pad{0, 8}});
    entry = pack(ui::entry(content, 28), {.side = Side::left, .ipady = 3});
    entry->setObjectName(QStringLiteral("find_text"));
    entry->setAccessibleName(QStringLiteral("Find a row"));
    entry->setPlaceholderText(QStringLiteral("a text or an address"));
    previous = pack(button(content, QStringLiteral("Previous"), [this] { step(false); }),
                    {.side = Side::left, .padx = Pad{8, 0}});
    next = pack(button(content, QStringLiteral("Next"), [this] { step(true); }),
                {.side = Side::left, .padx = Pad{6, 0}});
    // Packed before the message line. The packer gives each child a parcel of what is left, so the
    // message, packed last with expand, gets the room between the buttons and cannot push Close
    // out of the bar.
    close = pack(button(content, QStringLiteral("Close"), [list] { list->close_find(); }),
                 {.side = Side::right});
    said = pack(label(content, {}, theme::INK_2, theme::FONT_SUB),
                {.side = Side::left, .fill = Fill::x, .expand = true, .padx = 12});
    said->setObjectName(QStringLiteral("find_said"));
    // Each change of the text searches anew from the first row, not from the current one, so
    // typing on can move back up the list.
    connect(entry, &QLineEdit::textChanged, this, [this] { first(); });
    entry->installEventFilter(this);
}

void FindBar::first() {
    _go(0, true, false);
}

// Starts one row beyond the current one, so the same row is not found again at once. The start may
// lie outside the list: -1 above the first row, or 10 in a list of 10 rows; find_row() wraps both.
// With no current row, forward starts at the first row and backward at the last.
void FindBar::step(bool forward) {
    const int current = _list->current_row();
    const int from = current < 0 ? (forward ? 0 : -1) : current + (forward ? 1 : -1);
    _go(from, forward, current >= 0);
}

// Goes to the first matching row from `from` on; `around` tells whether
// passing an end is worth saying.
void FindBar::_go(int from, bool forward, bool around) {
    // The text is parsed anew on each search, so nothing has to be kept in step with the entry. An
    // empty text clears the message and leaves the current row and the selection as they are.
    const FindText find(entry->text());
    if (find.empty()) {
        said->clear();
        return;
    }
    const int count = _list->row_count();
    // Read before set_current_row() below changes it; the message compares the row found with the
    // row left.
    const int before = _list->current_row();
    const int row = _list->find_row(find, from, forward);
    if (row < 0) {
        // A long text is cut: the line tells of it, the entry holds it.
        constexpr qsizetype MOST_SAID = 40;
        // A cut text is 39 characters and the ellipsis, 40 in all.
        const QString text = find.text().size() > MOST_SAID
                                 ? find.text().left(MOST_SAID - 1) + QChar(u'\u2026')
                                 : find.text();
        said->setText(QStringLiteral("No row holds \u201c%1\u201d").arg(text));
        detail::set_colours(said, theme::CARD, theme::BAD);
        return;
    }
    // This also selects the row, makes it the anchor and scrolls to it, so copying after a find
    // copies the row found.
    _list->set_current_row(row);
    QString text = QStringLiteral("Row %1 of %2")
                       .arg(qstring(subnet::grouped(row + 1)), qstring(subnet::grouped(count)));
    // Passing an end is worth saying, unless the row found is the one left.
    const bool passed = forward ? row < from : row > from;
    // A step starts next to the current row and so reaches that row last. Finding it again means
    // no other row matched. For the wrap, take 10 rows with row 7 current: the search starts at 8,
    // and a match in row 2 is less than 8, so the end was passed. Backward from row 0 starts at
    // -1, and a match in row 9 is greater.
    const bool only = around && row == before;
    if (only)
        text += QStringLiteral(", the only row that holds it");
    else if (around && passed)
        text += forward ? QStringLiteral(", from the top again")
                        : QStringLiteral(", from the bottom again");
    said->setText(text);
    detail::set_colours(said, theme::CARD, around && passed && !only ? theme::WARN : theme::INK_2);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != entry) return QObject::eventFilter(watched, event);
    const auto type = event->type();
    // Qt first offers a key as ShortcutOverride. Accepting that keeps it from firing a shortcut,
    // and the key then arrives as a KeyPress, which does the work. Both kinds must pass the same
    // test for the bar's keys.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const int code = key->key();
    const bool ours = code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_F3 ||
                      code == Qt::Key_Escape || key->matches(QKeySequence::Find);
    if (!ours) return false;
    // These keys are the bar's, whatever shortcuts the window has.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // close_find() only schedules the bar's deletion, so this object still exists when the filter
    // returns.
    if (code == Qt::Key_Escape)
        _list->close_find();
    else if (key->matches(QKeySequence::Find))
        entry->selectAll();
    else
        step(!shift);
    return true;
}

// ---- The list -------------------------------------------------------------------

RowList::RowList(QWidget* parent) : QWidget(parent) {
    // A static local, so the factory is installed once in the process, when the first list is
    // made, however many follow.
    static const bool factory = (QAccessible::installFactory(row_list_accessible), true);
    (void)factory;
    // Qt no longer clears the background before painting, so paintEvent() must fill the whole
    // exposed area, gaps and empty lists included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // The watch must exist before _watch_view() installs it. At this point the list may not be
    // inside a scrolling area yet; event() looks again when its parent changes and when it is
    // shown.
    _watch = new RowListWatch(this);
    _watch_view();
}

RowList::~RowList() {
    // The frame is a child of the scrolling area or of the list's parent, not of the list, so it
    // would otherwise stay behind with callbacks into a dead list.
    if (_find) delete _find->frame;
}

// An empty header means copies carry none, even of several rows.
QString RowList::copy_header() const {
    return {};
}

// Looks at the shown texts alone. Address ranges and counts are not tried here, so a row is not
// found by an address merely inside its network.
bool RowList::matches(int row, const FindText& find) const {
    for (std::size_t c = 0; c < _columns.size(); ++c)
        if (find.in_text(text(row, static_cast<int>(c)))) return true;
    return false;
}

int RowList::find_row(const FindText& find, int from, bool forward) const {
    const int count = row_count();
    if (count == 0 || find.empty()) return -1;
    // Brings any start into the list, negative ones too: with 10 rows, -1 % 10 is -1, plus 10 is
    // 9, so the search begins at the last row; 10 becomes 0. The loop then visits each row once,
    // the start included, and wraps at the ends.
    from = (from % count + count) % count;
    for (int i = 0; i < count; ++i) {
        const int row = forward ? (from + i) % count : (from - i + count) % count;
        if (matches(row, find)) return row;
    }
    return -1;
}

void RowList::open_find() {
    // The bar is built once and kept until close_find(). Opening it again only moves the focus
    // there and selects the old text, ready to be typed over.
    if (_find == nullptr) {
        QScrollArea* area = scroll_area_of(this);
        QWidget* host = area != nullptr ? static_cast<QWidget*>(area) : parentWidget();
        if (host == nullptr) return;
        _find = new FindBar(frame(host, theme::CARD, theme::LINE), this);
        if (area != nullptr) {
            set_foot(area, _find->frame);
        } else {
            // A list in no scrolling area: the bar lies over its foot.
            const int height = _find->frame->sizeHint().height();
            // The frame is a sibling of the list, so its place is in the parent's coordinates: for
            // a list at y 20 of height 300 and a bar of height 40, the bar starts at 280.
            _find->frame->setGeometry(x(), y() + this->height() - height, width(), height);
            _find->frame->show();
            _find->frame->raise();
        }
    }
    _find->entry->setFocus(Qt::ShortcutFocusReason);
    _find->entry->selectAll();
}

void RowList::close_find() {
    if (_find == nullptr) return;
    // _find is cleared first, so whatever the calls below set off already sees the bar as closed.
    QFrame* bar = std::exchange(_find, nullptr)->frame;
    if (QScrollArea* area = scroll_area_of(this)) set_foot(area, nullptr);
    bar->hide();
    // Closing is started from the bar's own button or key filter. Deleting the frame at once would
    // destroy the sender while its handler is still running.
    bar->deleteLater();
    setFocus(Qt::OtherFocusReason);
}

// The view of the scrolling area that shows the list, watched for its resizes.
void RowList::_watch_view() {
    QScrollArea* area = scroll_area_of(this);
    QWidget* view = area != nullptr ? area->viewport() : nullptr;
    // Called on each show and change of parent, so an unchanged view must return early. For a new
    // view the old filter is removed first; otherwise the list would go on hearing of a view that
    // no longer shows it.
    if (view == _watched_view) return;
    if (_watched_view) _watched_view->removeEventFilter(_watch);
    _watched_view = view;
    if (view != nullptr) view->installEventFilter(_watch);
}

// A current row in view before the view was resized stays in view after it,
// once the content has taken its new place.
void RowList::_view_resized(const QSize& old_size) {
    QScrollArea* area = scroll_area_of(this);
    if (_current < 0 || area == nullptr || !old_size.isValid()) return;
    // The row's top and the scroll bar's value are both measured in the content widget, so they
    // compare directly. With a row 28 high at 100, a view that starts at 120 still shows some of
    // it, and one that starts at 128 does not. The old height is used because the question is what
    // was seen before the resize.
    const int top = mapTo(area->widget(), QPoint(0, row_top(_current))).y();
    const int view_top = area->verticalScrollBar()->value();
    if (top + _pitch - GAP <= view_top || top >= view_top + old_size.height()) return;
    // Queued, because the filter runs before the scrolling area has laid out its content again.
    // The row is read when the call runs, so if the rows were reset meanwhile it is -1 and
    // scroll_to_row() does nothing.
    QMetaObject::invokeMethod(
        this, [this] { scroll_to_row(_current); }, Qt::QueuedConnection);
}

// An invalid colour stands for the column's own ink in _paint_row().
QColor RowList::ink(int, int) const {
    return {};
}

void RowList::set_columns(const std::vector<RowColumn>& columns) {
    _columns.clear();
    _text_height = 0;
    int widths = 0;
    for (const RowColumn& c : columns) {
        const QFont font = theme::qfont(c.font);
        _columns.push_back({font, QFontMetrics(font), c.ink, c.width, c.stretch});
        // The tallest font sets the text height for all columns, which gives every row the same
        // height. row_at() and paintEvent() depend on that, as they find rows by division.
        _text_height = std::max(_text_height, _columns.back().metrics.height());
        widths += c.width;
    }
    _pitch = 2 * BORDER + 2 * PAD_Y + _text_height + GAP;
    // The size is unsigned, so without the test for no columns, size() - 1 would wrap to a huge
    // number.
    const int gaps = columns.empty() ? 0 : static_cast<int>(columns.size() - 1) * COLUMN_GAP;
    _width_hint = 2 * (BORDER + PAD_X) + widths + gaps;
    updateGeometry();
    update();
}

// To be called whenever the rows change. The selection holds row numbers, not contents, so it
// would otherwise mark different rows. Neither selection_changed() nor current_row_changed() is
// emitted here; a caller that shows either has to refresh it.
void RowList::reset_rows() {
    _selected.assign(static_cast<std::size_t>(row_count()), false);
    _selected_count = 0;
    _current = -1;
    _anchor = -1;
    updateGeometry();
    update();
    _notify(QAccessible::ObjectReorder);
}

int RowList::row_at(int y) const {
    // A negative y is refused before the division, which rounds toward zero and would put -5 in
    // row 0. The gap below a row belongs to that row: with a pitch of 30, 59 is still row 1.
    if (_pitch <= 0 || y < 0) return -1;
    const int row = y / _pitch;
    return row < row_count() ? row : -1;
}

QSize RowList::sizeHint() const {
    return {_width_hint, row_count() * _pitch};
}

// The list may be narrower than its widest row: like packed labels, the texts
// at the right are cut, the rows keep their height.
QSize RowList::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

// Gives each column's left edge and width, measured from the left of the content box. With a width
// of 300, a gap of 10 and columns of 80, stretch and 60, the fixed part is 160, the stretch column
// gets 140, and the result is (0, 80), (90, 140), (240, 60). Each stretch column is given the
// whole remainder, so the columns fit only with one of them. In a narrow list the stretch width
// stops at 0 and later columns run past the edge, where painting clips them.
std::vector<std::pair<int, int>> RowList::_places(int width) const {
    int fixed = static_cast<int>(_columns.size() > 0 ? _columns.size() - 1 : 0) * COLUMN_GAP;
    for (const Column& c : _columns)
        if (!c.stretch) fixed += c.width;
    std::vector<std::pair<int, int>> places;
    int x = 0;
    for (const Column& c : _columns) {
        const int w = c.stretch ? std::max(0, width - fixed) : c.width;
        places.emplace_back(x, w);
        x += w + COLUMN_GAP;
    }
    return places;
}

QRect RowList::_row_rect(int row) const {
    return {0, row_top(row), width(), _pitch - GAP};
}

// Uses the same insets as _paint_row(), so the rectangle covers the painted text; a change to one
// needs the same change in the other. An unknown column gives an empty rectangle, but the row is
// not checked.
QRect RowList::cell_rect(int row, int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= _columns.size()) return {};
    const int content = BORDER + PAD_X;
    const auto [x, w] = _places(width() - 2 * content)[static_cast<std::size_t>(column)];
    return {content + x, row_top(row) + BORDER + PAD_Y, w, _text_height};
}

// Padding and the gaps between columns belong to no column and give -1, as does a stretch column
// squeezed to no width.
int RowList::column_at(int x) const {
    const int content = BORDER + PAD_X;
    const auto places = _places(width() - 2 * content);
    for (std::size_t c = 0; c < places.size(); ++c)
        if (x >= content + places[c].first && x < content + places[c].first + places[c].second)
            return static_cast<int>(c);
    return -1;
}

void RowList::set_marked_column(int column) {
    if (column == _marked_column) return;
    _marked_column = column;
    // The mark shows only in the current row, so no other row needs repainting.
    if (_current >= 0) update(_row_rect(_current));
}

void RowList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, theme::GROUND);
    const int count = row_count();
    if (count == 0 || _pitch <= 0) return;
    // Only rows that touch the exposed area are painted: with a pitch of 30, an area from 35 to 95
    // covers rows 1 to 3. Clamping also handles an area wholly below the last row. The early
    // return above is needed for it, as count - 1 would be -1 in an empty list.
    const int first = std::clamp(area.top() / _pitch, 0, count - 1);
    const int last = std::clamp(area.bottom() / _pitch, 0, count - 1);
    const auto places = _places(width() - 2 * (BORDER + PAD_X));
    for (int row = first; row <= last; ++row)
        _paint_row(painter, row, places);
}

void RowList::_paint_row(QPainter& painter, int index,
                         const std::vector<std::pair<int, int>>& places) {
    const QRect row = _row_rect(index);
    const bool selected = is_selected(index);
    // The current row of a focused list has a two-pixel INK border; a selected
    // row is BLUE with a CYAN border and white texts.
    const bool marked = index == _current && hasFocus();
    const int border = marked ? 2 : BORDER;
    // The border is what the second, smaller fill leaves of this one. The text box below is inset
    // by BORDER whichever border is drawn, so texts do not shift when a row gains or loses the
    // focus border.
    painter.fillRect(row, marked ? theme::INK : selected ? theme::CYAN : theme::LINE);
    painter.fillRect(row.adjusted(border, border, -border, -border),
                     selected ? theme::BLUE : theme::CARD);

    // The texts sit in the row's content box, each centred in its height.
    const QRect content =
        row.adjusted(BORDER + PAD_X, BORDER + PAD_Y, -BORDER - PAD_X, -BORDER - PAD_Y);
    const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
    // Keeps texts that run past the row out of its padding. The clip must be lifted before the
    // marked cell's frame, which lies partly outside this box.
    painter.setClipRect(content);
    for (std::size_t c = 0; c < _columns.size(); ++c) {
        const Column& column = _columns[c];
        const auto [x, w] = places[c];
        QString text = this->text(index, static_cast<int>(c));
        // The stretch column gives way when the row is too narrow for all
        // texts, and shows that it does with an ellipsis.
        if (column.stretch && column.metrics.horizontalAdvance(text) > w)
            text = column.metrics.elidedText(text, Qt::ElideRight, w);
        const QColor own = ink(index, static_cast<int>(c));
        painter.setFont(column.font);
        // The selected row's white comes first, then a valid colour from ink(), then the column's
        // own.
        painter.setPen(selected ? theme::WHITE : own.isValid() ? own : column.ink);
        painter.drawText(QRect(content.left() + x, content.top(), w, content.height()), flags,
                         text);
    }
    painter.setClipping(false);
    // The marked cell of the current row: a one-pixel frame half the
    // padding around its text, white on a selected row.
    if (marked && _marked_column >= 0 &&
        static_cast<std::size_t>(_marked_column) < _columns.size()) {
        const auto [x, w] = places[static_cast<std::size_t>(_marked_column)];
        const int out = PAD_Y / 2;
        painter.setPen(selected ? theme::WHITE : theme::CYAN);
        painter.setBrush(Qt::NoBrush);
        // The one-pixel outline of drawRect() extends one pixel beyond the width and height given,
        // hence the -1 in both.
        painter.drawRect(QRect(content.left() + x - out, content.top() - out, w + 2 * out - 1,
                               content.height() + 2 * out - 1));
    }
}

// Measures as _paint_row() does, so the tooltip appears for the rows whose stretch text was given
// an ellipsis. Fixed columns are not tested.
bool RowList::is_cut(int row) const {
    if (row < 0 || row >= row_count()) return false;
    const auto places = _places(width() - 2 * (BORDER + PAD_X));
    for (std::size_t c = 0; c < _columns.size(); ++c)
        if (_columns[c].stretch && _columns[c].metrics.horizontalAdvance(
                                       text(row, static_cast<int>(c))) > places[c].second)
            return true;
    return false;
}

bool RowList::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) _watch_view();
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = row_at(help->pos().y());
        // row_at() may give -1, which is_cut() answers with false, so resting below the last row
        // hides the tooltip.
        if (is_cut(row)) {
            QStringList texts;
            for (std::size_t c = 0; c < _columns.size(); ++c)
                texts << text(row, static_cast<int>(c));
            QToolTip::showText(help->globalPos(), texts.join(QStringLiteral("   ")), this,
                               _row_rect(row));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

// ---- Selection and the current row -----------------------------------------

bool RowList::is_selected(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < _selected.size() &&
           _selected[static_cast<std::size_t>(row)];
}

void RowList::_ensure_selection_size() {
    const auto count = static_cast<std::size_t>(row_count());
    // A change in the number of rows drops the whole selection, since the old numbers may mean
    // other rows. The same number of rows with new contents goes unnoticed, which is why
    // reset_rows() is still needed.
    if (_selected.size() != count) {
        _selected.assign(count, false);
        _selected_count = 0;
    }
}

// At most this many rows that lose their selection at once are told of one
// by one; more are told as a change of the list's selection.
constexpr int TOLD_ONE_BY_ONE = 64;

std::vector<int> RowList::_few_selected() const {
    std::vector<int> rows;
    // An empty result means either nothing selected or too many to tell one by one. The loop below
    // stops at the last selected row, so it relies on _selected_count being exact.
    if (_selected_count > TOLD_ONE_BY_ONE) return rows;
    for (std::size_t i = 0; i < _selected.size() && std::ssize(rows) < _selected_count; ++i)
        if (_selected[i]) rows.push_back(static_cast<int>(i));
    return rows;
}

// To be called after the selection has changed: it tells of those rows in `were` that are no
// longer selected.
void RowList::_tell_deselected(const std::vector<int>& were) {
    for (const int row : were)
        if (!is_selected(row)) _notify(QAccessible::SelectionRemove, row);
}

void RowList::_select_range(int from, int to, bool keep) {
    // Sizes the selection before it is read or indexed. Both ends must be existing rows, as the
    // fill below does not check them; they may come in either order.
    _ensure_selection_size();
    const std::vector<int> were = _few_selected();
    const bool many = _selected_count > TOLD_ONE_BY_ONE;
    if (from > to) std::swap(from, to);
    if (!keep) std::fill(_selected.begin(), _selected.end(), false);
    std::fill(_selected.begin() + from, _selected.begin() + to + 1, true);
    // Counted afresh, because a kept selection may overlap the new range.
    _selected_count = static_cast<int>(std::count(_selected.begin(), _selected.end(), true));
    update();
    emit selection_changed();
    _tell_deselected(were);
    // With rows 2 to 6 selected, a plain click on 4 tells of the removal of 2, 3, 5 and 6, then of
    // 4 as the selection. If more than 64 rows were selected, their removal was not told, so the
    // list's selection as a whole is reported instead.
    if (from == to && !keep && !many)
        _notify(QAccessible::Selection, from);
    else
        _notify(QAccessible::SelectionWithin);
}

void RowList::select_all() {
    if (row_count() == 0) return;
    _select_range(0, row_count() - 1, false);
}

void RowList::clear_selection() {
    _ensure_selection_size();
    const std::vector<int> were = _few_selected();
    std::fill(_selected.begin(), _selected.end(), false);
    _selected_count = 0;
    update();
    emit selection_changed();
    _tell_deselected(were);
    _notify(QAccessible::SelectionWithin);
}

// Moves the current row alone; selection, anchor and scrolling are left to the caller. Both the
// old and the new row are repainted, as the focus border moves from one to the other. With `tell`
// false the caller reports the focus itself.
void RowList::_set_current(int row, bool tell) {
    if (row == _current) return;
    if (_current >= 0) update(_row_rect(_current));
    _current = row;
    if (row >= 0) update(_row_rect(row));
    emit current_row_changed(row);
    if (tell && hasFocus() && row >= 0) _notify(QAccessible::Focus, row);
}

void RowList::set_current_row(int row) {
    if (row_count() == 0) return;
    // Without modifiers the row reached is also selected and becomes the anchor. The clamp turns
    // -1 into the first row, so this cannot clear the current row.
    _move_current(std::clamp(row, 0, row_count() - 1), Qt::NoModifier);
}

// Shift extends the selection from the anchor, Ctrl moves the current row
// alone; a plain move selects the row it reaches.
void RowList::_move_current(int row, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier) {
        // The anchor stays put, so a range can shrink again: from anchor 3, Shift to 6 selects 3
        // to 6, and Shift back to 4 leaves 3 to 4.
        _select_range(_anchor >= 0 ? _anchor : row, row, false);
    } else if (!(modifiers & Qt::ControlModifier)) {
        _select_range(row, row, false);
        _anchor = row;
    }
    _set_current(row);
    scroll_to_row(row);
}

void RowList::scroll_to_row(int row) {
    QScrollArea* area = scroll_area_of(this);
    if (area == nullptr || row < 0) return;
    const QPoint top = mapTo(area->widget(), QPoint(0, row_top(row)));
    const int half = _pitch / 2;
    // Asks for the row's middle with half a row as margin, which brings the whole row into view:
    // with a pitch of 30 and a top of 300, that is 315 with 15 on either side.
    area->ensureVisible(top.x(), top.y() + half, 0, half);
}

int RowList::_rows_per_page() const {
    const QScrollArea* area = scroll_area_of(this);
    const int height =
        area != nullptr ? area->viewport()->height() : visibleRegion().boundingRect().height();
    // At least one row, so the page keys still move in a view lower than a row.
    return _pitch > 0 ? std::max(1, height / _pitch) : 1;
}

// Needs at least one row and a pitch above 0; focusInEvent() checks the row count. The top is
// rounded up to a whole row: with a pitch of 30 and a view from 40, row 2 at 60 is chosen. If the
// view ends before 60, row 1, which is only partly visible, is taken.
int RowList::_first_row_in_view() const {
    const QRect view = visibleRegion().boundingRect();
    if (view.isEmpty()) return 0;
    // The first row that shows whole, or the one in view.
    const int row = (view.top() + _pitch - 1) / _pitch;
    return std::clamp(row_top(row) < view.bottom() ? row : row - 1, 0, row_count() - 1);
}

void RowList::mousePressEvent(QMouseEvent* event) {
    const int row = row_at(event->position().toPoint().y());
    if (row < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->button() == Qt::LeftButton) {
        if (modifiers & Qt::ShiftModifier) {
            // Ctrl with Shift adds the range to the selection instead of replacing it. The anchor
            // does not move, so the next Shift click measures from the same row.
            _select_range(_anchor >= 0 ? _anchor : row, row, modifiers & Qt::ControlModifier);
        } else if (modifiers & Qt::ControlModifier) {
            // The row is indexed directly below, so the selection must first match the row count.
            // The count is then adjusted by hand, which avoids going over all rows for one click.
            _ensure_selection_size();
            const bool now = !_selected[static_cast<std::size_t>(row)];
            _selected[static_cast<std::size_t>(row)] = now;
            _selected_count += now ? 1 : -1;
            update(_row_rect(row));
            emit selection_changed();
            _notify(now ? QAccessible::SelectionAdd : QAccessible::SelectionRemove, row);
            _anchor = row;
        } else {
            _select_range(row, row, false);
            _anchor = row;
        }
    } else if (event->button() == Qt::RightButton && !is_selected(row)) {
        // The menu copies what was clicked.
        _select_range(row, row, false);
        _anchor = row;
    }
    _set_current(row);
    event->accept();
}

// The second press of a double-click selects as the first did, then the row
// is activated.
void RowList::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    // Looked up after the press was handled, since its signals may have changed the rows.
    const int row = row_at(event->position().toPoint().y());
    if (row >= 0 && event->button() == Qt::LeftButton) emit activated(row);
}

void RowList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy_selected();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        select_all();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        open_find();
        return;
    }
    // Enter on the number pad carries KeypadModifier, which must not count as a modifier here.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (plain && _current >= 0) {
                emit activated(_current);
                return;
            }
            break;
        case Qt::Key_F3:
            if (_find != nullptr) {
                _find->step(!(event->modifiers() & Qt::ShiftModifier));
                return;
            }
            break;
        // With no bar open, Escape falls through to QWidget below, which passes it on to the
        // parent, for instance to close a dialog. F3 does the same.
        case Qt::Key_Escape:
            if (_find != nullptr) {
                close_find();
                return;
            }
            break;
        default:
            break;
    }
    const int count = row_count();
    const int current = std::max(_current, 0);
    int target = 0;
    switch (event->key()) {
        case Qt::Key_Up:
            target = current - 1;
            break;
        case Qt::Key_Down:
            // With no current row, Down goes to the first row; counting from the substitute 0
            // would skip it.
            target = _current < 0 ? 0 : current + 1;
            break;
        case Qt::Key_PageUp:
            target = current - _rows_per_page();
            break;
        case Qt::Key_PageDown:
            target = current + _rows_per_page();
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = count - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // In an empty list the clamp below would have an upper bound of -1, under its lower bound.
    if (count == 0) return;
    _move_current(std::clamp(target, 0, count - 1), event->modifiers());
}

void RowList::focusInEvent(QFocusEvent* event) {
    // The keyboard starts where the eye is: at a row in view.
    if (row_count() > 0 && (_current < 0 || !visibleRegion().intersects(_row_rect(_current))))
        _set_current(_first_row_in_view(), false);
    else if (_current >= 0)
        update(_row_rect(_current));
    QWidget::focusInEvent(event);
    // Qt tells screen readers that the list has the focus once this event
    // is over; the current row's focus, told after that, is what they read.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because the call is queued: by now the focus may have moved on or the
            // rows may have been reset.
            if (hasFocus() && _current >= 0) _notify(QAccessible::Focus, _current);
        },
        Qt::QueuedConnection);
}

void RowList::focusOutEvent(QFocusEvent* event) {
    // The focus border depends on hasFocus(), so the current row has to be painted again without
    // it.
    if (_current >= 0) update(_row_rect(_current));
    QWidget::focusOutEvent(event);
}

// ---- Copying ----------------------------------------------------------------

QString RowList::_with_header(const QString& lines, int rows) const {
    const QString header = copy_header();
    // A single row is copied bare, ready to paste as a value; the header comes only with two rows
    // or more.
    return rows > 1 && !header.isEmpty() ? header + QLatin1Char('\n') + lines : lines;
}

QString RowList::selected_text() const {
    // With nothing selected the current row stands in. copy_selected() counts its rows by the same
    // rule, and the two must stay alike.
    if (_selected_count == 0) return _current >= 0 ? copy_text(_current) : QString();
    QString out;
    for (int row = 0; row < row_count(); ++row) {
        if (!is_selected(row)) continue;
        if (!out.isEmpty()) out += QLatin1Char('\n');
        out += copy_text(row);
    }
    return out;
}

QString RowList::all_text() const {
    const int count = row_count();
    QString out;
    if (count == 0) return out;
    // Guesses the total from the first row's length plus a little, which saves most of the
    // repeated growing on long lists. A wrong guess costs only time or memory.
    out.reserve(static_cast<qsizetype>(count) * (copy_text(0).size() + 4));
    for (int row = 0; row < count; ++row) {
        if (row != 0) out += QLatin1Char('\n');
        out += copy_text(row);
    }
    return out;
}

void RowList::_put_on_clipboard(const QString& text, int rows) {
    // Copying nothing leaves the clipboard as it was and emits no signal.
    if (rows == 0) return;
    QGuiApplication::clipboard()->setText(text);
    emit copied(rows);
}

void RowList::copy_row(int row) {
    // The menu keeps the row number it was opened with, so the range is checked when the copy
    // runs; a row gone by then copies nothing.
    if (row >= 0 && row < row_count()) _put_on_clipboard(copy_text(row), 1);
}

void RowList::copy_selected() {
    const int rows = _selected_count > 0 ? _selected_count : _current >= 0 ? 1 : 0;
    _put_on_clipboard(_with_header(selected_text(), rows), rows);
}

void RowList::copy_all() {
    _put_on_clipboard(_with_header(all_text(), row_count()), row_count());
}

// The menu is a child of the list and is not shown here. Whoever shows it must also see to its
// deletion, or each one stays until the list goes.
QMenu* RowList::context_menu(int row) {
    QMenu* result = menu(this);
    const auto add = [&](const QString& text, bool enabled, auto run) {
        QAction* action = result->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, run);
    };
    add(QStringLiteral("Copy row"), row >= 0, [this, row] { copy_row(row); });
    add(QStringLiteral("Copy selected rows"), _selected_count > 0, [this] { copy_selected(); });
    add(QStringLiteral("Copy all rows"), row_count() > 0, [this] { copy_all(); });
    return result;
}

void RowList::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard, the menu is about the current row and opens on it.
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    const int row = mouse ? row_at(event->pos().y()) : _current;
    // Without a row to open on, the position in the event is used.
    const QPoint at = mouse || row < 0 ? event->globalPos() : mapToGlobal(_row_rect(row).center());
    QMenu* shown = context_menu(row);
    // popup() returns at once, so the menu has to delete itself when it closes.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(at);
}

void RowList::_notify(QAccessible::Event type, int row) {
    QAccessibleEvent event(this, type);
    // The row number serves as the child index, matching RowListAccessible::child(). With a
    // negative row the event is about the list itself.
    if (row >= 0) event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

std::vector<HelpLine> row_list_keys_help() {
    struct Key {
        const char* keys;
        const char* what;
    };
    static constexpr Key KEYS[] = {
        {"Ctrl+F", "In a list of rows: find a row by its text, or by an address inside its range"},
        {"F3, Enter", "In the find bar: the next row found"},
        {"Shift+F3, Shift+Enter", "In the find bar: the row found before"},
        {"Esc", "Close the find bar"},
        {"Ctrl+A, Ctrl+C",
         "Select every row; copy the rows selected (several under a header line)"},
    };
    std::vector<HelpLine> lines;
    // The table is read as Latin-1, so its texts must stay within that character set.
    for (const Key& key : KEYS)
        lines.push_back({QString::fromLatin1(key.keys), QString::fromLatin1(key.what)});
    return lines;
}

}  // namespace tarnkit::ui
