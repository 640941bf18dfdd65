/*
 * Serves the subnet records to the row list as text made on demand, so no row's strings are
 * stored. The constructor takes over the records and measures them once to fix the three column
 * widths; after that each method looks up its row in _records and formats or searches it. Row
 * numbers are not checked here, so they must lie from 0 to row_count() - 1.
 */
#include "apps/subnet/subnet_list.hpp"

#include <QFontMetrics>
#include <algorithm>
#include <utility>

#include "tarnkit/theme.hpp"
#include "tarnkit/ui.hpp"

namespace {

namespace theme = tarnkit::theme;
using tarnkit::ui::qstring;
namespace subnet = tarnkit::subnet;

constexpr int CIDR_CHARS = 22;

}  // namespace

QString range_text(const subnet::NetworkDescription& d) {
    return qstring(d.first) + QStringLiteral(" \u2013 ") + qstring(d.last);
}

QString usable_text(const subnet::NetworkDescription& d) {
    return qstring(subnet::grouped(d.usable)) + QStringLiteral(" usable");
}

SubnetList::SubnetList(QWidget* parent, std::vector<subnet::NetworkDescription> records)
    : RowList(parent), _records(std::move(records)) {
    setObjectName(QStringLiteral("subnet_list"));
    setAccessibleName(QStringLiteral("Subnets"));

    // Both fonts are monospaced, so the lengths of the texts alone give the
    // widest cidr and the widest range, without formatting any row. A long
    // IPv6 cidr widens the column rather than being cut into another address.
    const QFontMetrics cidr_metrics(theme::qfont(theme::MONO_LB));
    const QFontMetrics range_metrics(theme::qfont(theme::MONO));
    const QFontMetrics usable_metrics(theme::qfont(theme::MONO_S));
    // Points into _records, which must not change while the widths are being worked out.
    const subnet::NetworkDescription* longest_cidr = nullptr;
    std::size_t range_chars = 0;
    for (const auto& d : _records) {
        if (longest_cidr == nullptr || d.cidr.size() > longest_cidr->cidr.size()) longest_cidr = &d;
        // The 3 stands for the space, dash and space that range_text puts between the addresses.
        range_chars = std::max(range_chars, d.first.size() + d.last.size() + 3);
    }
    // The 22 characters are a minimum: with digits 8 pixels wide the column starts at 176, and a
    // cidr of 30 characters widens it to 240.
    _cidr_column = cidr_metrics.horizontalAdvance(QLatin1Char('0')) * CIDR_CHARS;
    if (longest_cidr != nullptr)
        _cidr_column =
            std::max(_cidr_column, cidr_metrics.horizontalAdvance(qstring(longest_cidr->cidr)));
    // One row is enough as a sample, because the subnets of a split share a prefix length and so a
    // usable count. An empty list has no front record to read, hence the empty text.
    const QString usable_sample = _records.empty() ? QString() : usable_text(_records.front());
    set_columns({
        {theme::MONO_LB, theme::INK, _cidr_column},
        {theme::MONO, theme::CYAN,
         range_metrics.horizontalAdvance(QLatin1Char('0')) * static_cast<int>(range_chars), true},
        {theme::MONO_S, theme::INK_3, usable_metrics.horizontalAdvance(usable_sample)},
    });
}

QString SubnetList::text(int row, int column) const {
    const auto& d = _records[static_cast<std::size_t>(row)];
    switch (column) {
        case 0:
            return qstring(d.cidr);
        case 1:
            return range_text(d);
        default:
            return usable_text(d);
    }
}

QString SubnetList::copy_text(int row) const {
    const auto& d = _records[static_cast<std::size_t>(row)];
    const QChar tab = QLatin1Char('\t');
    // The fields keep the order of copy_header, so a change to one needs the same change in the
    // other. A count shown as 1,022 is copied as 1022.
    return qstring(d.cidr) + tab + qstring(d.first) + tab + qstring(d.last) + tab +
           qstring(subnet::digits(d.usable));
}

QString SubnetList::copy_header() const {
    return QStringLiteral("Network\tFirst\tLast\tUsable");
}

bool SubnetList::matches(int row, const tarnkit::ui::FindText& find) const {
    const auto& d = _records[static_cast<std::size_t>(row)];
    // The tests run from left to right and stop at the first hit. The network test takes the
    // record's value rather than its text, so an address inside the subnet can match without
    // appearing in the row.
    return find.in_network(d.value) || find.in_text(d.cidr) || find.in_text(d.first) ||
           find.in_text(d.last) || find.in_count(d.usable);
}

QString SubnetList::accessible_name(int row) const {
    const auto& d = _records[static_cast<std::size_t>(row)];
    return qstring(d.cidr) + QStringLiteral(", ") + qstring(d.first) + QStringLiteral(" to ") +
           qstring(d.last) + QStringLiteral(", ") + usable_text(d);
}
