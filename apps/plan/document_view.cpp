#include "apps/plan/document_view.hpp"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <utility>

#include "apps/plan/plan_table.hpp"
#include "tarnkit/error.hpp"
#include "tarnkit/subnet.hpp"
#include "tarnkit/utf8.hpp"

namespace {

namespace theme = tarnkit::theme;
namespace ui = tarnkit::ui;
namespace ip = tarnkit::ip;
namespace plan = tarnkit::plan;
namespace subnet = tarnkit::subnet;
using tarnkit::ui::qstring;
using Count = plan::Count;

// What each column shows and how; in the order of DocColumn.
struct ColumnLook {
    const char* title;
    const theme::Font& font;
    const QColor& ink;
    bool editable;
};
const std::array<ColumnLook, DOC_COLUMNS>& looks() {
    static const std::array<ColumnLook, DOC_COLUMNS> table{{
        {"Status", theme::FONT_SUB, theme::INK_2, false},
        {"Name", theme::FONT_B, theme::INK, true},
        {"Network", theme::MONO_LB, theme::INK, false},
        {"Range", theme::MONO, theme::CYAN, false},
        {"Usable", theme::MONO_S, theme::INK_3, false},
        {"Asked", theme::MONO_S, theme::INK_2, false},
        {"Spare", theme::MONO_S, theme::GOOD, false},
        {"Note", theme::FONT, theme::INK_2, true},
    }};
    return table;
}
const ColumnLook& look(DocColumn column) {
    return looks()[static_cast<std::size_t>(column)];
}

// The widest a name column grows; longer names are cut at its edge.
constexpr int MOST_NAME_WIDTH = 280;

const QString FREE = QStringLiteral("free");

// The usable addresses of a block of each prefix length, as describe()
// counts them: the counts that the Usable column sorts by.
const Count& usable_of(int version, int prefix) {
    static const auto table = [] {
        std::array<std::vector<Count>, 2> out;
        for (const int version : {4, 6})
            for (int p = 0; p <= ip::width(version); ++p)
                out[version == 6].push_back(
                    subnet::describe(ip::make_network({}, version, p)).usable);
        return out;
    }();
    return table[version == 6][static_cast<std::size_t>(prefix)];
}

// A name or a note as the rows sort by it: without regard to ASCII case.
// Its first sixteen bytes, folded, make two numbers, so that most
// comparisons are of numbers; texts of the same start are compared whole.
struct Text {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::string_view text;

    explicit Text(std::string_view t) : text(t) {
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint64_t byte =
                i < t.size() ? static_cast<unsigned char>(tarnkit::utf8::ascii_lower(t[i])) : 0U;
            (i < 8 ? high : low) = (i < 8 ? high : low) << 8 | byte;
        }
    }
    bool operator<(const Text& other) const {
        if (high != other.high) return high < other.high;
        if (low != other.low) return low < other.low;
        const std::string_view rest = text.substr(std::min<std::size_t>(text.size(), 16));
        const std::string_view others =
            other.text.substr(std::min<std::size_t>(other.text.size(), 16));
        if (rest.empty() && others.empty()) return text.size() < other.text.size();
        return std::lexicographical_compare(
            rest.begin(), rest.end(), others.begin(), others.end(), [](char a, char b) {
                return static_cast<unsigned char>(tarnkit::utf8::ascii_lower(a)) <
                       static_cast<unsigned char>(tarnkit::utf8::ascii_lower(b));
            });
    }
};

// A count shown, or nothing, which comes first.
struct Shown {
    const Count* count;
    bool operator<(const Shown& other) const {
        if (count == nullptr || other.count == nullptr) return count == nullptr && other.count;
        return *count < *other.count;
    }
};

// The rows in address order: by network, and a free block before a block of
// the same network (blocks may share one; a free block shares none).
bool address_before(const PlacedRow& a, const PlacedRow& b) {
    if (a.network != b.network) return a.network < b.network;
    return a.row.free && !b.row.free;
}

bool same_row(const PlacedRow& a, const PlacedRow& b) {
    return a.network == b.network && a.row.free == b.row.free;
}

// Blocks and free blocks, each ascending, merged into address order as
// `rows` (in the room it has); on the way, what the widths of the columns
// follow (`widest`), so that the blocks are walked once.
void address_order(const plan::Document& doc, const std::vector<ip::Network>& free,
                   std::vector<PlacedRow>& rows, DocWidest& widest) {
    rows.clear();
    rows.reserve(doc.blocks.size() + free.size());
    std::array<const std::string*, DocWidest::NAMES> longest{};  // longest first
    widest = {};
    widest.v6 = doc.parent.version == 6;
    char cidr[ip::max_cidr_text];
    std::uint32_t b = 0;
    std::uint32_t f = 0;
    while (b < doc.blocks.size() || f < free.size()) {
        if (f == free.size() || (b < doc.blocks.size() && doc.blocks[b].network < free[f])) {
            const plan::Block& block = doc.blocks[b];
            if (longest.back() == nullptr || block.name.size() > longest.back()->size()) {
                longest.back() = &block.name;
                for (std::size_t i = longest.size() - 1;
                     i > 0 &&
                     (longest[i - 1] == nullptr || longest[i - 1]->size() < longest[i]->size());
                     --i)
                    std::swap(longest[i - 1], longest[i]);
            }
            rows.push_back({block.network, {b, false}});
            ++b;
        } else {
            rows.push_back({free[f], {f, true}});
            ++f;
        }
        if (const ip::Network& net = rows.back().network; net.version == 6) {
            widest.v6 = true;
            widest.cidr = std::max(widest.cidr, static_cast<int>(ip::write_cidr(cidr, net) - cidr));
        }
    }
    for (const std::string* name : longest)
        if (name != nullptr && !name->empty()) widest.names.push_back(*name);
}

// The order shown before a step of the model, carried over to the rows
// after it: the rows still there, by their places among the rows now, in
// the order they were shown; and the places of the rows to be put in anew.
// One walk along both address orders matches the rows by network and kind.
// The rows of the block that the step edited (`edited`) are put in anew:
// any other row that is still there has the same key as before, since its
// block or free block is the same.
struct Carried {
    std::vector<std::uint32_t> kept;
    std::vector<std::uint32_t> anew;
};

Carried carried(const std::vector<PlacedRow>& before, const std::vector<std::uint32_t>& shown,
                const std::vector<PlacedRow>& now, const ip::Network& edited) {
    constexpr std::uint32_t GONE = ~std::uint32_t{0};
    std::vector<std::uint32_t> place_now(before.size(), GONE);
    Carried out;
    std::size_t b = 0;
    for (std::uint32_t n = 0; n < now.size(); ++n) {
        if (!now[n].row.free && now[n].network == edited) {
            out.anew.push_back(n);
            continue;
        }
        while (b < before.size() && address_before(before[b], now[n]))
            ++b;
        if (b < before.size() && same_row(before[b], now[n]))
            place_now[b++] = n;
        else
            out.anew.push_back(n);
    }
    out.kept.reserve(shown.size());
    for (const std::uint32_t place : shown)
        if (place_now[place] != GONE) out.kept.push_back(place_now[place]);
    return out;
}

// A row's key in the order of a column, with its place in address order.
template <class Key>
struct Keyed {
    Key key;
    std::uint32_t place;
};

// The order of a sorted column: by key, and rows of one key in address
// order, descending or not.
template <class Key>
bool before(const Keyed<Key>& a, const Keyed<Key>& b, bool descending) {
    if (a.key < b.key) return !descending;
    if (b.key < a.key) return descending;
    return a.place < b.place;
}

void identity_order(std::size_t count, bool descending, std::vector<std::uint32_t>& places) {
    places.resize(count);
    std::iota(places.begin(), places.end(), 0U);
    if (descending) std::reverse(places.begin(), places.end());
}

// The places of `count` rows in the order of their keys, which `keyed_of`
// makes of each place, sorted whole.
template <class KeyedOf>
void sorted_places(std::size_t count, bool descending, KeyedOf keyed_of,
                   std::vector<std::uint32_t>& places) {
    using Row = decltype(keyed_of(0));
    std::vector<Row> keyed;
    keyed.reserve(count);
    for (std::uint32_t place = 0; place < count; ++place)
        keyed.push_back(keyed_of(place));
    std::sort(keyed.begin(), keyed.end(),
              [descending](const Row& a, const Row& b) { return before(a, b, descending); });
    places.clear();
    for (const Row& k : keyed)
        places.push_back(k.place);
}

// The same order made from the order carried over from before a step: the
// rows kept are in order, and each row to put in anew goes where it belongs
// among them, found by a search that makes the keys it compares. False,
// and nothing done, when there are so many of those that sorting whole
// costs as little.
template <class KeyedOf>
bool repaired_places(std::size_t count, bool descending, const Carried& carried, KeyedOf keyed_of,
                     std::vector<std::uint32_t>& places) {
    constexpr std::size_t FEW = 64;
    if (carried.anew.size() > FEW + count / 16) return false;
    using Row = decltype(keyed_of(0));
    const auto in_order = [descending](const Row& a, const Row& b) {
        return before(a, b, descending);
    };
    std::vector<Row> anew;
    anew.reserve(carried.anew.size());
    for (const std::uint32_t place : carried.anew)
        anew.push_back(keyed_of(place));
    std::sort(anew.begin(), anew.end(), in_order);
    places.clear();
    places.reserve(count);
    auto from = carried.kept.begin();
    for (const Row& row : anew) {
        const auto to = std::upper_bound(
            from, carried.kept.end(), row,
            [&](const Row& r, std::uint32_t place) { return in_order(r, keyed_of(place)); });
        places.insert(places.end(), from, to);
        places.push_back(row.place);
        from = to;
    }
    places.insert(places.end(), from, carried.kept.end());
    return true;
}

// The places of `rows` (in address order) in the order of the keys that
// `key_of` makes of each row's block (nullptr for a free row) and network:
// repaired from `carried` when given, else sorted whole.
template <class KeyOf>
void order_by(const std::vector<PlacedRow>& rows, const plan::Document& doc, bool descending,
              const std::optional<Carried>& carried, KeyOf key_of,
              std::vector<std::uint32_t>& places) {
    const auto keyed_of = [&](std::uint32_t place) {
        const PlacedRow& r = rows[place];
        using Key = decltype(key_of(nullptr, r.network));
        return Keyed<Key>{key_of(r.row.free ? nullptr : &doc.blocks[r.row.at], r.network), place};
    };
    if (!carried || !repaired_places(rows.size(), descending, *carried, keyed_of, places))
        sorted_places(rows.size(), descending, keyed_of, places);
}

// Whether rows sorted by `column` are in address order, or its reverse.
bool in_address_order(DocColumn column) {
    return column == DocColumn::network || column == DocColumn::range;
}

// The places of `rows` (in address order) in the order of `sort`, as
// `places` (in the room it has).
void ordered(const std::vector<PlacedRow>& rows, DocSort sort, const plan::Document& doc,
             const std::optional<Carried>& carried, std::vector<std::uint32_t>& places) {
    if (rows.empty() || in_address_order(sort.column)) {
        identity_order(rows.size(), sort.descending, places);
        return;
    }
    using Block = const plan::Block*;
    const auto by = [&](auto key_of) {
        return order_by(rows, doc, sort.descending, carried, key_of, places);
    };
    switch (sort.column) {
        case DocColumn::status:
            return by([](Block b, const ip::Network&) {
                return b == nullptr ? 2 : static_cast<int>(b->status);
            });
        case DocColumn::name:
            return by([](Block b, const ip::Network&) {
                return Text(b ? std::string_view(b->name) : std::string_view());
            });
        case DocColumn::note:
            return by([](Block b, const ip::Network&) {
                return Text(b ? std::string_view(b->note) : std::string_view());
            });
        case DocColumn::usable:
            return by(
                [](Block, const ip::Network& n) { return Shown{&usable_of(n.version, n.prefix)}; });
        case DocColumn::asked:
            return by([](Block b, const ip::Network&) {
                return Shown{b != nullptr && b->hosts ? &*b->hosts : nullptr};
            });
        case DocColumn::spare:
            return by([](Block b, const ip::Network& n) {
                return b != nullptr && b->hosts
                           ? std::optional<Count>(usable_of(n.version, n.prefix) - *b->hosts)
                           : std::nullopt;
            });
        case DocColumn::network:
        case DocColumn::range:
            break;
    }
    identity_order(rows.size(), sort.descending, places);
}

}  // namespace

// ---- The table ----------------------------------------------------------------

DocumentTable::DocumentTable(QWidget* parent, DocumentModel& model)
    : RowList(parent), _model(model) {
    setObjectName(QStringLiteral("document_table"));
    setAccessibleName(QStringLiteral("Blocks of the plan"));
    set_marked_column(static_cast<int>(DocColumn::name));
    connect(&_model, &DocumentModel::changed, this, [this] { _rebuild(_model.edited()); });
    _rebuild(std::nullopt);
}

void DocumentTable::_rebuild(std::optional<ip::Network> keep) {
    _close_editor(false);
    const plan::Document& doc = _model.document();
    // Rows sorted by a key are repaired after a step of the model rather
    // than sorted again, as most rows keep their places in their order;
    // after reset() the model names no edited block, and the rows are
    // sorted whole. The repair needs the rows before: the rows now are made
    // in the room of those before the last rebuild, as a large plan's rows
    // take megabytes, which are not to be new memory after every edit.
    const bool by_key = !in_address_order(_sort.column);
    std::vector<PlacedRow>& by_address = by_key ? _spare : _by_address;
    DocWidest widest;
    address_order(doc, _model.free(), by_address, widest);
    std::optional<Carried> carry;
    if (by_key && !_places.empty() && _model.edited())
        carry = carried(_by_address, _places, by_address, *_model.edited());
    ordered(by_address, _sort, doc, carry, _places);
    if (by_key) std::swap(_by_address, _spare);
    _rows.resize(_places.size());
    _shown_at.resize(_places.size());
    for (std::uint32_t row = 0; row < _places.size(); ++row) {
        _rows[row] = _by_address[_places[row]].row;
        _shown_at[_places[row]] = row;
    }
    _cache.clear();
    _size_columns(widest);
    reset_rows();
    if (keep) {
        const int row = row_of(*keep);
        if (row >= 0) set_current_row(row);
        // Rows come or go: the row is scrolled to again once the list and
        // the scrolling area have taken their new height.
        _scroll_when_resized = row >= 0 && sizeHint().height() != height();
    }
    emit rebuilt();
}

void DocumentTable::_size_columns(const DocWidest& widest) {
    if (_sized_for == widest) return;
    _sized_for = widest;
    const bool v6 = widest.v6;
    const auto header = [](DocColumn c) {
        return wide(theme::FONT_B, QString::fromLatin1(look(c).title) + QStringLiteral(" \u25b2"));
    };
    const auto at_least = [&](DocColumn c, int width) { return std::max(header(c), width); };
    const auto digits = [&](DocColumn c) {
        return at_least(c, wide(look(c).font, QString(v6 ? 51 : 13, u'0')));
    };
    std::vector<tarnkit::ui::RowColumn> columns;
    const auto add = [&](DocColumn c, int width, bool stretch = false) {
        columns.push_back({look(c).font, look(c).ink, width, stretch});
    };
    add(DocColumn::status, at_least(DocColumn::status, wide(look(DocColumn::status).font,
                                                            QStringLiteral("allocated"))));
    int name_width = 0;
    for (const std::string& name : widest.names)
        name_width = std::max(name_width, wide(look(DocColumn::name).font, qstring(name)));
    add(DocColumn::name, at_least(DocColumn::name, std::min(MOST_NAME_WIDTH, name_width)));
    add(DocColumn::network,
        at_least(DocColumn::network, wide(theme::MONO_LB, QString(widest.cidr, u'0'))));
    add(DocColumn::range,
        at_least(DocColumn::range, wide(theme::MONO, QString(v6 ? 81 : 33, u'0'))));
    add(DocColumn::usable, digits(DocColumn::usable));
    add(DocColumn::asked, digits(DocColumn::asked));
    add(DocColumn::spare, digits(DocColumn::spare));
    add(DocColumn::note, header(DocColumn::note), true);
    std::vector<int> widths;
    for (const auto& c : columns)
        widths.push_back(c.width);
    if (widths != _widths) {
        _widths = std::move(widths);
        set_columns(columns);
    }
}

void DocumentTable::resizeEvent(QResizeEvent* event) {
    RowList::resizeEvent(event);
    // The list is resized by its parent's layout before the scrolling area
    // has heard of the new height: the scroll waits for it.
    if (std::exchange(_scroll_when_resized, false))
        QMetaObject::invokeMethod(
            this, [this] { scroll_to_row(current_row()); }, Qt::QueuedConnection);
}

void DocumentTable::set_sort(DocSort sort) {
    _sort = sort;
    _places.clear();  // a new order, sorted whole
    const int row = current_row();
    _rebuild(row >= 0 ? std::optional<ip::Network>(network(row)) : std::nullopt);
}

int DocumentTable::row_of(const ip::Network& net) const {
    const auto shown = [&](std::vector<PlacedRow>::const_iterator at) {
        const std::uint32_t row = _shown_at[static_cast<std::size_t>(at - _by_address.begin())];
        return row < static_cast<std::uint32_t>(row_count()) ? static_cast<int>(row) : -1;
    };
    const auto first_at = [&](const ip::Network& n, bool free) {
        return std::lower_bound(_by_address.begin(), _by_address.end(), PlacedRow{n, {0, free}},
                                address_before);
    };
    // The first shown of the blocks of that network.
    int first = -1;
    for (auto at = first_at(net, false); at != _by_address.end() && at->network == net; ++at)
        if (const int row = shown(at); row >= 0 && (first < 0 || row < first)) first = row;
    if (first >= 0) return first;
    // Free blocks do not overlap: only the last one at or before the
    // network may hold it.
    const std::vector<ip::Network>& free = _model.free();
    const auto holder = std::upper_bound(free.begin(), free.end(), net);
    if (holder == free.begin() || !lies_in(net, *std::prev(holder))) return -1;
    return shown(first_at(*std::prev(holder), true));
}

ip::Network DocumentTable::network(int row) const {
    const DocRow& r = _rows[static_cast<std::size_t>(row)];
    return r.free ? _model.free()[r.at] : _model.document().blocks[r.at].network;
}

const plan::Block* DocumentTable::_block(int row) const {
    if (row < 0 || row >= row_count()) return nullptr;
    const DocRow& r = _rows[static_cast<std::size_t>(row)];
    return r.free ? nullptr : &_model.document().blocks[r.at];
}

bool DocumentTable::is_free(int row) const {
    return row >= 0 && row < row_count() && _rows[static_cast<std::size_t>(row)].free;
}

int DocumentTable::row_count() const {
    return static_cast<int>(std::min(_rows.size(), MOST_ROWS));
}

DocumentTable::Cells DocumentTable::_describe(int row) const {
    const plan::Block* block = _block(row);
    const subnet::NetworkDescription d = subnet::describe(network(row));
    Cells out;
    auto& t = out.texts;
    const auto at = [&](DocColumn c) -> QString& { return t[static_cast<std::size_t>(c)]; };
    at(DocColumn::status) = block ? qstring(plan::status_name(block->status)) : FREE;
    at(DocColumn::network) = qstring(d.cidr);
    out.first = qstring(d.first);
    out.last = qstring(d.last);
    at(DocColumn::range) = out.first + QStringLiteral(" \u2013 ") + out.last;
    at(DocColumn::usable) = qstring(subnet::grouped(d.usable));
    out.usable = qstring(subnet::digits(d.usable));
    if (block != nullptr) {
        at(DocColumn::name) = qstring(block->name);
        at(DocColumn::note) = qstring(block->note);
        if (block->hosts) {
            at(DocColumn::asked) = qstring(subnet::grouped(*block->hosts));
            at(DocColumn::spare) = qstring(subnet::grouped(d.usable - *block->hosts));
            out.asked = qstring(subnet::digits(*block->hosts));
            out.spare = qstring(subnet::digits(d.usable - *block->hosts));
        }
    }
    return out;
}

// Painting asks for a row's cells one at a time: each row is described once
// while it is in view, and the cache is dropped before it grows large.
const DocumentTable::Cells& DocumentTable::_cells(int row) const {
    constexpr std::size_t MOST_CACHED = 1024;
    if (const auto it = _cache.find(row); it != _cache.end()) return it->second;
    if (_cache.size() >= MOST_CACHED) _cache.clear();
    return _cache.emplace(row, _describe(row)).first->second;
}

QString DocumentTable::text(int row, int column) const {
    return _cells(row).texts[static_cast<std::size_t>(column)];
}

QString DocumentTable::copy_text(int row) const {
    const Cells c = _describe(row);
    const auto at = [&](DocColumn col) { return c.texts[static_cast<std::size_t>(col)]; };
    return QStringList{at(DocColumn::status),
                       at(DocColumn::name),
                       at(DocColumn::network),
                       c.first,
                       c.last,
                       c.usable,
                       c.asked,
                       c.spare,
                       at(DocColumn::note)}
        .join(QChar(u'\t'));
}

QString DocumentTable::accessible_name(int row) const {
    const Cells& c = _cells(row);
    const auto at = [&](DocColumn col) { return c.texts[static_cast<std::size_t>(col)]; };
    if (is_free(row))
        return QStringLiteral("Free: %1, %2 to %3, %4 usable")
            .arg(at(DocColumn::network), c.first, c.last, at(DocColumn::usable));
    QString out =
        QStringLiteral("%1: %2, %3, %4 to %5, %6 usable")
            .arg(at(DocColumn::name).isEmpty() ? QStringLiteral("Unnamed") : at(DocColumn::name),
                 at(DocColumn::status), at(DocColumn::network), c.first, c.last,
                 at(DocColumn::usable));
    if (!c.asked.isEmpty())
        out +=
            QStringLiteral(", %1 asked, %2 spare").arg(at(DocColumn::asked), at(DocColumn::spare));
    if (!at(DocColumn::note).isEmpty()) out += QStringLiteral(", note: ") + at(DocColumn::note);
    return out;
}

QColor DocumentTable::ink(int row, int column) const {
    if (is_free(row)) return theme::INK_3;
    if (static_cast<DocColumn>(column) == DocColumn::status &&
        _block(row)->status == plan::Status::reserved)
        return theme::WARN;
    return {};
}

// ---- Editing ------------------------------------------------------------------

template <class Edit>
void DocumentTable::_try(Edit edit) {
    try {
        edit();
    } catch (const tarnkit::InputError& e) {
        emit refused(qstring(e.what()));
    }
}

void DocumentTable::set_edit_column(DocColumn column) {
    if (!look(column).editable) return;
    _edit_column = column;
    read_only_changed();
}

void DocumentTable::read_only_changed() {
    if (_model.read_only()) _close_editor(false);
    set_marked_column(_model.read_only() ? -1 : static_cast<int>(_edit_column));
}

void DocumentTable::edit(int row) {
    if (row < 0 || row >= row_count() || _model.read_only()) return;
    if (is_free(row)) {
        open_take(row, plan::Status::allocated);
        return;
    }
    _close_editor(true);
    if (current_row() != row) set_current_row(row);
    const plan::Block& block = *_block(row);
    const bool name = _edit_column == DocColumn::name;
    _editor = ui::entry(this, 10);
    _editor->setObjectName(QStringLiteral("cell_editor"));
    _editor->setAccessibleName(name ? QStringLiteral("Name") : QStringLiteral("Note"));
    _editor->setFont(theme::qfont(look(_edit_column).font));
    _editor->setText(qstring(name ? block.name : block.note));
    _editor->selectAll();
    // Over the cell and the padding around it, at least wide enough to type in.
    const int pad = RowList::PAD_Y / 2;
    QRect box = cell_rect(row, static_cast<int>(_edit_column)).adjusted(-pad, -pad, pad, pad);
    box.setWidth(std::max(box.width(), 220));
    box.setRight(std::min(box.right(), width() - 1));
    _editor->setGeometry(box);
    _editor->installEventFilter(this);
    _editor_row = row;
    _editor->show();
    _editor->setFocus();
}

void DocumentTable::_close_editor(bool commit) {
    if (_editor == nullptr) return;
    QLineEdit* editor = std::exchange(_editor, nullptr);
    editor->removeEventFilter(this);
    const std::string text = editor->text().toStdString();
    if (editor->hasFocus()) setFocus();
    editor->hide();
    editor->deleteLater();
    if (!commit) return;
    const std::size_t at = _rows[static_cast<std::size_t>(_editor_row)].at;
    if (_edit_column == DocColumn::name)
        _try([&] { _model.rename(at, text); });
    else
        _try([&] { _model.set_note(at, text); });
}

bool DocumentTable::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _editor) return RowList::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                _close_editor(true);
                return true;
            case Qt::Key_Escape:
                _close_editor(false);
                return true;
            default:
                break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        _close_editor(true);
    }
    return false;
}

QDialog* DocumentTable::open_take(int row, plan::Status status) {
    if (!is_free(row) || _model.read_only()) return nullptr;
    auto* dialog = new TakeDialog(this, _model, network(row), status);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void DocumentTable::release(int row) {
    if (_block(row) == nullptr) return;
    const std::size_t at = _rows[static_cast<std::size_t>(row)].at;
    _try([&] { _model.release(at); });
}

void DocumentTable::toggle_status(int row) {
    const plan::Block* block = _block(row);
    if (block == nullptr) return;
    const std::size_t at = _rows[static_cast<std::size_t>(row)].at;
    const auto other =
        block->status == plan::Status::allocated ? plan::Status::reserved : plan::Status::allocated;
    _try([&] { _model.set_status(at, other); });
}

void DocumentTable::keyPressEvent(QKeyEvent* event) {
    const int row = current_row();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (plain ? event->key() : 0) {
        case Qt::Key_Left:
            set_edit_column(DocColumn::name);
            return;
        case Qt::Key_Right:
            set_edit_column(DocColumn::note);
            return;
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            edit(row);
            return;
        case Qt::Key_Delete:
            if (!_model.read_only()) release(row);
            return;
        default:
            RowList::keyPressEvent(event);
    }
}

void DocumentTable::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = row_at(at.y());
    if (row < 0 || event->button() != Qt::LeftButton) return;
    if (is_free(row)) {
        edit(row);
        return;
    }
    const int column = column_at(at.x());
    if (column < 0 || !look(static_cast<DocColumn>(column)).editable) return;
    set_edit_column(static_cast<DocColumn>(column));
    edit(row);
}

QMenu* DocumentTable::context_menu(int row) {
    QMenu* menu = RowList::context_menu(row);
    QAction* copies = menu->actions().value(0);
    const bool editable = !_model.read_only();
    const auto add = [&](const QString& text, std::function<void()> run,
                         const QKeySequence& keys = {}) {
        auto* action = new QAction(text, menu);
        action->setEnabled(editable);
        action->setShortcut(keys);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, std::move(run));
        menu->insertAction(copies, action);
    };
    if (const plan::Block* block = _block(row)) {
        const auto edit_in = [this, row](DocColumn column) {
            return [this, row, column] {
                set_edit_column(column);
                edit(row);
            };
        };
        add(QStringLiteral("Rename"), edit_in(DocColumn::name), QKeySequence(Qt::Key_F2));
        add(QStringLiteral("Edit note"), edit_in(DocColumn::note));
        add(
            QStringLiteral("Release"), [this, row] { release(row); }, QKeySequence(Qt::Key_Delete));
        add(block->status == plan::Status::allocated ? QStringLiteral("Mark reserved")
                                                     : QStringLiteral("Mark allocated"),
            [this, row] { toggle_status(row); });
    } else if (is_free(row)) {
        add(QStringLiteral("Reserve\u2026"),
            [this, row] { open_take(row, plan::Status::reserved); });
        add(QStringLiteral("Allocate\u2026"),
            [this, row] { open_take(row, plan::Status::allocated); });
    }
    if (row >= 0) menu->insertSeparator(copies);
    return menu;
}

// ---- The view -------------------------------------------------------------------

namespace {

// A header: flat, its text at the left like the column's, INK when its
// column sorts the rows, with an INK line below while it has the focus.
QString header_sheet(bool sorted) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: %2; border: none;"
               " border-bottom: 2px solid %1; padding: 4px 0px; text-align: left; }"
               " QPushButton:hover { color: %3; }"
               " QPushButton:focus { border-bottom-color: %3; }")
        .arg(theme::GROUND.name(), (sorted ? theme::INK : theme::INK_2).name(), theme::INK.name());
}

}  // namespace

DocumentView::DocumentView(DocumentModel* model, QWidget* parent)
    : QWidget(parent), _strip(ui::frame(this, theme::GROUND)) {
    setObjectName(QStringLiteral("document_view"));
    ui::pack(_strip, {.fill = ui::Fill::x});
    table = ui::pack(new DocumentTable(this, *model), {.fill = ui::Fill::x});
    more = ui::pack(ui::label(this, {}, theme::INK_2, theme::MONO),
                    {.fill = ui::Fill::x, .pady = ui::Pad{8, 0}});
    more->setObjectName(QStringLiteral("more_rows"));
    for (int c = 0; c < DOC_COLUMNS; ++c) {
        auto* header = new QPushButton(_strip);
        header->setFont(theme::qfont(theme::FONT_B));
        header->setCursor(Qt::PointingHandCursor);
        header->setFocusPolicy(Qt::TabFocus);
        header->setAutoDefault(false);
        ui::on_enter(header, [header] { header->click(); });  // as Space, like the kit's buttons
        const auto column = static_cast<DocColumn>(c);
        header->setAccessibleName(QStringLiteral("Sort by ") +
                                  QString::fromLatin1(look(column).title));
        connect(header, &QPushButton::clicked, this, [this, column] {
            const DocSort now = table->sort();
            table->set_sort({column, now.column == column && !now.descending});
        });
        headers.push_back(header);
    }
    // Made after the table, the headers come before it in the Tab order, as shown.
    for (QPushButton* header : headers)
        QWidget::setTabOrder(header, table);
    ui::pack_propagate(_strip, false);
    _strip->setFixedHeight(headers.front()->sizeHint().height());
    connect(table, &DocumentTable::refused, this, &DocumentView::refused);
    connect(table, &DocumentTable::rebuilt, this, [this] { _label_headers(); });
    table->installEventFilter(this);
    _strip->installEventFilter(this);
    _label_headers();
}

void DocumentView::set_read_only(bool on) {
    table->model().set_read_only(on);
    table->read_only_changed();
}

void DocumentView::_label_headers() {
    const DocSort sort = table->sort();
    // A style sheet set is applied again, even the same one: the headers
    // change with the sort alone, not after every edit.
    if (_labelled != sort) {
        for (int c = 0; c < DOC_COLUMNS; ++c) {
            const bool sorted = static_cast<int>(sort.column) == c;
            QString text = QString::fromLatin1(looks()[static_cast<std::size_t>(c)].title);
            if (sorted)
                text += sort.descending ? QStringLiteral(" \u25bc") : QStringLiteral(" \u25b2");
            QPushButton* header = headers[static_cast<std::size_t>(c)];
            header->setText(text);
            header->setStyleSheet(header_sheet(sorted));
        }
        _labelled = sort;
    }
    const std::size_t hidden = table->rows().size() - static_cast<std::size_t>(table->row_count());
    more->setText(hidden == 0 ? QString()
                              : qstring(subnet::counted(hidden, "more row")) +
                                    QStringLiteral(" not shown: sort to see others first"));
    more->setVisible(hidden != 0);
    _place_headers();
}

void DocumentView::_place_headers() {
    for (int c = 0; c < DOC_COLUMNS; ++c) {
        const QRect cell = table->cell_rect(0, c);
        const int x = table->mapTo(this, cell.topLeft()).x() - _strip->x();
        headers[static_cast<std::size_t>(c)]->setGeometry(x, 0, cell.width(), _strip->height());
    }
}

bool DocumentView::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == table || watched == _strip) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        _place_headers();
    return QWidget::eventFilter(watched, event);
}

// ---- The dialog of a part of a free block ----------------------------------------

namespace {

// What the dialog's controls do, as their tooltips say.
const struct {
    const char* prefix = "The prefix length of the block, taken at the start of the free block";
    const char* name = "The block's name";
    const char* note = "A note kept with the block";
    const char* cancel = "Take nothing";
    const char* take = "Take the block into the plan";
} TAKE_TIPS;

}  // namespace

TakeDialog::TakeDialog(QWidget* parent, DocumentModel& model, const ip::Network& free,
                       plan::Status status)
    : QDialog(parent), _model(model), _free(free), _status(status) {
    setObjectName(QStringLiteral("take_dialog"));
    const bool reserve = status == plan::Status::reserved;
    const QString cidr = qstring(ip::cidr_text(free));
    setWindowTitle((reserve ? QStringLiteral("Reserve in ") : QStringLiteral("Allocate in ")) +
                   cidr);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::SURFACE);
    setPalette(palette);
    setAutoFillBackground(true);

    QFrame* body = ui::pack(ui::frame(this, theme::SURFACE),
                            {.fill = ui::Fill::both, .expand = true, .padx = 18, .pady = 14});
    ui::pack(ui::heading(body, windowTitle()), {.fill = ui::Fill::x});
    ui::pack(ui::label(body, QStringLiteral("A block at the start of the free block ") + cidr,
                       theme::INK_2),
             {.fill = ui::Fill::x, .pady = ui::Pad{4, 0}});
    ui::pack(ui::label(body, QStringLiteral("Prefix length"), theme::INK_2, theme::FONT_SUB),
             {.fill = ui::Fill::x, .pady = ui::Pad{8, 2}});
    prefix = ui::pack(new QComboBox(body), {.fill = ui::Fill::x});
    prefix->setObjectName(QStringLiteral("prefix"));
    prefix->setAccessibleName(QStringLiteral("Prefix length"));
    prefix->setFont(theme::qfont(theme::MONO));
    prefix->setStyleSheet(
        QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid %3;"
                       " padding: 3px 6px; }"
                       " QComboBox:focus { border-color: %4; }"
                       " QComboBox QAbstractItemView { background-color: %5; color: %2;"
                       " selection-background-color: %6; selection-color: %7; }")
            .arg(theme::CARD_2.name(), theme::INK.name(), theme::LINE.name(), theme::CYAN.name(),
                 theme::CARD.name(), theme::BLUE.name(), theme::WHITE.name()));
    for (int p = free.prefix; p <= ip::width(free.version); ++p)
        prefix->addItem(QStringLiteral("/%1   %2 usable")
                            .arg(p)
                            .arg(qstring(subnet::grouped(usable_of(free.version, p)))),
                        p);
    if (!reserve) {
        name = ui::field(body, QStringLiteral("Name"));
        name->setObjectName(QStringLiteral("name"));
        connect(name, &QLineEdit::returnPressed, this, &TakeDialog::submit);
        ui::set_tip(name, QString::fromLatin1(TAKE_TIPS.name), ui::enter_text() + " takes it");
    }
    note = ui::field(body, QStringLiteral("Note (optional)"));
    note->setObjectName(QStringLiteral("note"));
    connect(note, &QLineEdit::returnPressed, this, &TakeDialog::submit);
    ui::set_tip(prefix, QString::fromLatin1(TAKE_TIPS.prefix));
    ui::set_tip(note, QString::fromLatin1(TAKE_TIPS.note), ui::enter_text() + " takes it");
    problem =
        ui::pack(ui::label(body, {}, theme::BAD), {.fill = ui::Fill::x, .pady = ui::Pad{8, 0}});
    ui::set_wrap(problem, 360);
    problem->hide();

    QFrame* bar =
        ui::pack(ui::frame(body, theme::SURFACE), {.fill = ui::Fill::x, .pady = ui::Pad{14, 0}});
    ui::set_tip(ui::pack(ui::button(bar, QStringLiteral("Cancel"), [this] { reject(); }),
                         {.side = ui::Side::right}),
                QString::fromLatin1(TAKE_TIPS.cancel), QStringLiteral("Esc"));
    take_button =
        ui::pack(ui::button(
                     bar, reserve ? QStringLiteral("Reserve") : QStringLiteral("Allocate"),
                     [this] { submit(); }, true),
                 {.side = ui::Side::right, .padx = ui::Pad{0, 8}});
    ui::set_tip(take_button, QString::fromLatin1(TAKE_TIPS.take));
    (name != nullptr ? static_cast<QWidget*>(name) : prefix)->setFocus();
    adjustSize();
}

ip::Network TakeDialog::part() const {
    return ip::make_network(_free.address, _free.version, prefix->currentData().toInt());
}

void TakeDialog::submit() {
    try {
        _model.take(part(), _status, name != nullptr ? name->text().toStdString() : std::string(),
                    note->text().toStdString());
    } catch (const tarnkit::InputError& e) {
        problem->setText(qstring(e.what()));
        problem->show();
        return;
    }
    accept();
}

// ---- Copying and finding rows ----------------------------------------------------

QString DocumentTable::copy_header() const {
    return QStringLiteral(
        "Status\tName\tNetwork\tFirst usable\tLast usable\tUsable\tAsked\tSpare\tNote");
}

bool DocumentTable::matches(int row, const ui::FindText& find) const {
    const ip::Network net = network(row);
    char cidr[ip::max_cidr_text];
    if (find.in_network(net) ||
        find.in_text(
            std::string_view(cidr, static_cast<std::size_t>(ip::write_cidr(cidr, net) - cidr))))
        return true;
    const plan::Block* block = _block(row);
    if (block == nullptr) return find.in_text(FREE);
    return find.in_text(plan::status_name(block->status)) || find.in_text(block->name) ||
           find.in_text(block->note);
}
