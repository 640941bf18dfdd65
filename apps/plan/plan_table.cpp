/*
 * Supplies the text, clipboard form, search and spoken name of each row in one page of an answer,
 * and sizes the columns. A page-relative row becomes an index into the whole answer by adding
 * _first, and then one of two paths is taken. For a plan the values come straight from the
 * allocation, while for other jobs a report table formats that one block into _cells. That row
 * buffer is shared by the const methods and overwritten at each fill, so what is needed from it is
 * turned into a QString before the next one.
 */
#include "apps/plan/plan_table.hpp"

#include <QFontMetrics>
#include <algorithm>
#include <span>

#include "tarnkit/ui.hpp"

namespace {

namespace theme = tarnkit::theme;
using tarnkit::ui::qstring;
namespace subnet = tarnkit::subnet;
namespace ip = tarnkit::ip;

constexpr const theme::Font& CIDR_FONT = theme::MONO_LB;

QString usable(const tarnkit::plan::Allocation& a) {
    return qstring(subnet::grouped(a.block.usable)) + QStringLiteral(" usable");
}

// What the request leaves over: 254 usable with 200 hosts asked for gives "54 spare".
QString spare(const tarnkit::plan::Allocation& a) {
    return qstring(subnet::grouped(a.block.usable - a.hosts)) + QStringLiteral(" spare");
}

QString range(const std::string& first, const std::string& last) {
    return qstring(first) + QStringLiteral(" \u2013 ") + qstring(last);
}

// "1 address", "256 addresses": the size of `net`, as `size` writes it, and its word.
QString addresses(const ip::Network& net, std::string_view size) {
    // The count only picks the noun's form, so 2 stands for every larger size and no power of two
    // is worked out. A /32 in IPv4 has the full width as its prefix and gives 1, "address"; a /31
    // gives "addresses".
    const subnet::Count one_or_more = net.prefix == ip::width(net.version) ? 1 : 2;
    return qstring(size) + u' ' + qstring(subnet::noun(one_or_more, "address", "addresses"));
}

// The longest of the texts that `text_of` gives for each item, by characters:
// in a monospaced font, the widest.
template <class Items, class TextOf>
QString longest(const Items& items, TextOf text_of) {
    // Stays empty when there are no items, and the column measured from it is then just the spare
    // pixel wide. Of texts equally long the first is kept.
    QString out;
    for (const auto& item : items)
        if (QString text = text_of(item); text.size() > out.size()) out = std::move(text);
    return out;
}

// The characters of the longest cidr of `blocks`, at least those of an IPv4
// host's (255.255.255.255/32): each written into one buffer, none kept, so
// that a million blocks make no million texts.
int longest_cidr(std::span<const ip::Network> blocks) {
    // Fifteen characters of address and three of "/32". No IPv4 cidr is longer, so the loop
    // measures IPv6 blocks only.
    constexpr int IPV4_MOST = 18;
    char buffer[ip::max_cidr_text];
    int most = IPV4_MOST;
    for (const ip::Network& net : blocks)
        if (net.version == 6)
            most = std::max(most, static_cast<int>(ip::write_cidr(buffer, net) - buffer));
    return most;
}

}  // namespace

int wide(const theme::Font& font, const QString& text) {
    return QFontMetrics(theme::qfont(font)).horizontalAdvance(text) + 1;
}

// _answer is declared before the two tables and so is initialised before them. They must read
// _answer here, since the parameter `answer` has been moved from by then.
PlanTable::PlanTable(QWidget* parent, std::shared_ptr<const PlanAnswer> answer, std::size_t first)
    : RowList(parent),
      _answer(std::move(answer)),
      _first(first),
      _shown(tarnkit::report::blocks_table(_answer->blocks(), true)),
      _copied(tarnkit::report::blocks_table(_answer->blocks(), false)) {
    setObjectName(QStringLiteral("plan_table"));
    setAccessibleName(_is_plan() ? QStringLiteral("Subnets of the plan")
                                 : QStringLiteral("Blocks"));
    // The cidr, range and count columns are in monospaced fonts, so their
    // longest texts are the widest; names are in a proportional font, so
    // each is measured. Cidrs are never cut; the range column takes the rest.
    // The widths are those of the whole answer, the same on every page.
    const QFontMetrics name_metrics(theme::qfont(theme::FONT_B));
    if (_is_plan()) {
        const auto& rows = _answer->allocations();
        // Measured over all allocations rather than this page's, so this loop and the longest()
        // calls below cost time in proportion to the whole answer.
        int name = 0;
        for (const auto& a : rows)
            name = std::max(name, name_metrics.horizontalAdvance(qstring(a.name)) + 1);
        set_columns({
            {theme::FONT_B, theme::INK, name},
            {CIDR_FONT, theme::INK,
             wide(CIDR_FONT, longest(rows, [](const auto& a) { return qstring(a.block.cidr); }))},
            {theme::MONO, theme::CYAN,
             wide(theme::MONO,
                  longest(rows, [](const auto& a) { return range(a.block.first, a.block.last); })),
             true},
            {theme::MONO_S, theme::INK_3,
             wide(theme::MONO_S, longest(rows, [](const auto& a) { return usable(a); }))},
            {theme::MONO_S, theme::GOOD,
             wide(theme::MONO_S, longest(rows, [](const auto& a) { return spare(a); }))},
        });
        return;
    }
    // The widest range and count are those of the shortest prefix of the
    // longest family: IPv6 when there is any (blocks come IPv4 first).
    const std::span<const ip::Network> blocks = _answer->blocks();
    // With IPv4 first, the last block alone tells whether there is any IPv6. The test for
    // emptiness comes first because back() of an empty span is undefined.
    const bool v6 = !blocks.empty() && blocks.back().version == 6;
    // The widths come from character counts, without formatting a block. A range is two addresses
    // and the three characters of " – ": 39 + 39 + 3 = 81 in IPv6, 15 + 15 + 3 = 33 in IPv4. The
    // largest counts are 2^128, with 39 digits and 12 commas = 51, and 2^32, with 10 digits and 3
    // commas = 13.
    set_columns({
        {CIDR_FONT, theme::INK, wide(CIDR_FONT, QString(longest_cidr(blocks), u'0'))},
        {theme::MONO, theme::CYAN, wide(theme::MONO, QString(v6 ? 81 : 33, u'0')), true},
        {theme::MONO_S, theme::INK_3,
         wide(theme::MONO_S, QString(v6 ? 51 : 13, u'0') + QStringLiteral(" addresses"))},
    });
}

// Must choose the same list as _is_plan() does in the row methods, since their indexes are bounded
// by this count.
std::size_t PlanTable::all_rows(const PlanAnswer& answer) {
    return answer.job() == Job::plan ? answer.allocations().size() : answer.blocks().size();
}

int PlanTable::row_count() const {
    // _first must not be beyond the number of rows, because the subtraction is unsigned and would
    // wrap round. With 600,000 rows and _first at 500,000, the last page has min(100,000, 250,000)
    // = 100,000 rows.
    return static_cast<int>(std::min(all_rows(*_answer) - _first, PAGE_ROWS));
}

QString PlanTable::text(int row, int column) const {
    // On a page that starts at 250,000, row 3 is entry 250,003 of the answer.
    const std::size_t at = _first + static_cast<std::size_t>(row);
    if (_is_plan()) {
        const tarnkit::plan::Allocation& a = _answer->allocations()[at];
        switch (column) {
            case 0:
                return qstring(a.name);
            case 1:
                return qstring(a.block.cidr);
            case 2:
                return range(a.block.first, a.block.last);
            case 3:
                return usable(a);
            default:
                return spare(a);
        }
    }
    // One block is formatted into the shared buffer for each cell asked for. _cells is mutable so
    // that this const method can fill it.
    _shown.fill(at, _cells);
    const auto& c = _cells.cells;
    switch (column) {
        case 0:
            return qstring(c[0]);
        case 1:
            return qstring(c[1]) + QStringLiteral(" \u2013 ") + qstring(c[2]);
        default:
            // The count in c[3] is already text, so the network itself is passed along to decide
            // between "address" and "addresses".
            return addresses(_answer->blocks()[at], c[3]);
    }
}

// First and last are separate values here, though the table shows them as one column: a plan's row
// gives six fields for five columns. Their order must stay that of copy_header().
QString PlanTable::copy_text(int row) const {
    const std::size_t at = _first + static_cast<std::size_t>(row);
    const QChar tab(u'\t');
    if (_is_plan()) {
        const tarnkit::plan::Allocation& a = _answer->allocations()[at];
        return QStringList{qstring(a.name),
                           qstring(a.block.cidr),
                           qstring(a.block.first),
                           qstring(a.block.last),
                           qstring(subnet::digits(a.block.usable)),
                           qstring(subnet::digits(a.block.usable - a.hosts))}
            .join(tab);
    }
    // Filled from _copied and not _shown, which keeps the commas out of the counts.
    _copied.fill(at, _cells);
    QStringList cells;
    for (std::string_view cell : _cells.cells)
        cells << qstring(cell);
    return cells.join(tab);
}

QString PlanTable::copy_header() const {
    if (_is_plan())
        return QStringLiteral("Name\tNetwork\tFirst usable\tLast usable\tUsable\tSpare");
    QStringList titles;
    // The titles come from the table that copy_text() fills its cells from, so the two follow the
    // same columns.
    for (const tarnkit::report::Column& column : _copied.columns)
        titles << qstring(column.title);
    return titles.join(QChar(u'\t'));
}

bool PlanTable::matches(int row, const tarnkit::ui::FindText& find) const {
    const std::size_t at = _first + static_cast<std::size_t>(row);
    // Counts go to in_count() as numbers, not as the grouped text that the columns show.
    if (_is_plan()) {
        const tarnkit::plan::Allocation& a = _answer->allocations()[at];
        return find.in_network(a.block.value) || find.in_text(a.name) ||
               find.in_text(a.block.cidr) || find.in_text(a.block.first) ||
               find.in_text(a.block.last) || find.in_count(a.block.usable) ||
               find.in_count(a.block.usable - a.hosts);
    }
    // The address test needs no formatted cells, so a row that matches by its network returns
    // before the fill.
    if (find.in_network(_answer->blocks()[at])) return true;
    _shown.fill(at, _cells);
    return std::any_of(_cells.cells.begin(), _cells.cells.end(),
                       [&](std::string_view cell) { return find.in_text(cell); });
}

QString PlanTable::accessible_name(int row) const {
    const std::size_t at = _first + static_cast<std::size_t>(row);
    if (_is_plan()) {
        const tarnkit::plan::Allocation& a = _answer->allocations()[at];
        // One arg() call with all the values replaces the markers in a single pass. With chained
        // calls, a name containing "%2" would have its own text replaced by the next value.
        return QStringLiteral("%1: %2, %3 to %4, %5 usable, %6 spare")
            .arg(qstring(a.name), qstring(a.block.cidr), qstring(a.block.first),
                 qstring(a.block.last), qstring(subnet::grouped(a.block.usable)),
                 qstring(subnet::grouped(a.block.usable - a.hosts)));
    }
    _shown.fill(at, _cells);
    const auto& c = _cells.cells;
    return QStringLiteral("%1, %2 to %3, %4")
        .arg(qstring(c[0]), qstring(c[1]), qstring(c[2]), addresses(_answer->blocks()[at], c[3]));
}
