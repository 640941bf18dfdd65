#include "apps/subnet/subnet_list.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "tarnkit/theme.hpp"

namespace {

namespace theme = tarnkit::theme;

// A row: a one-pixel border, then 14 left and right and 8 above and below
// around its texts, then a gap of 4 below it.
constexpr int BORDER = 1;
constexpr int PAD_X = 14;
constexpr int PAD_Y = 8;
constexpr int GAP = 4;
constexpr int CIDR_CHARS = 22;
constexpr int SPACING = 10;  // on each side of the range

}  // namespace

QString range_text(const tarnkit::subnet::NetworkDescription& d) {
    return QString::fromStdString(d.first) + QStringLiteral(" \u2013 ") +
           QString::fromStdString(d.last);
}

QString usable_text(const tarnkit::subnet::NetworkDescription& d) {
    return QString::fromStdString(tarnkit::subnet::grouped(d.usable)) + QStringLiteral(" usable");
}

SubnetList::SubnetList(QWidget* parent, std::vector<tarnkit::subnet::NetworkDescription> records)
    : QWidget(parent),
      _records(std::move(records)),
      _cidr_font(theme::qfont(theme::Font{"Consolas", 11, true})),
      _range_font(theme::qfont(theme::MONO)),
      _usable_font(theme::qfont(theme::MONO_S)),
      _cidr_metrics(_cidr_font),
      _range_metrics(_range_font),
      _usable_metrics(_usable_font) {
    setObjectName(QStringLiteral("subnet_list"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Both fonts are monospaced, so the lengths of the texts alone give the
    // widest cidr and the widest range, without formatting any row. A long
    // IPv6 cidr widens the column rather than being cut into another address.
    const tarnkit::subnet::NetworkDescription* longest_cidr = nullptr;
    std::size_t range_chars = 0;
    for (const auto& d : _records) {
        if (longest_cidr == nullptr || d.cidr.size() > longest_cidr->cidr.size()) longest_cidr = &d;
        range_chars = std::max(range_chars, d.first.size() + d.last.size() + 3);
    }
    _cidr_column = _cidr_metrics.horizontalAdvance(QLatin1Char('0')) * CIDR_CHARS;
    if (longest_cidr != nullptr)
        _cidr_column =
            std::max(_cidr_column,
                     _cidr_metrics.horizontalAdvance(QString::fromStdString(longest_cidr->cidr)));
    _text_height =
        std::max({_cidr_metrics.height(), _range_metrics.height(), _usable_metrics.height()});
    _pitch = 2 * BORDER + 2 * PAD_Y + _text_height + GAP;
    const QString usable_sample = _records.empty() ? QString() : usable_text(_records.front());
    _width_hint =
        2 * (BORDER + PAD_X) + _cidr_column + 2 * SPACING +
        _range_metrics.horizontalAdvance(QLatin1Char('0')) * static_cast<int>(range_chars) +
        _usable_metrics.horizontalAdvance(usable_sample);
}

QSize SubnetList::sizeHint() const {
    return {_width_hint, static_cast<int>(_records.size()) * _pitch};
}

// The list may be narrower than its widest row: like packed labels, the texts
// at the right are cut, the rows keep their height.
QSize SubnetList::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void SubnetList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, theme::GROUND);
    if (_records.empty() || _pitch <= 0) return;
    const int count = static_cast<int>(_records.size());
    const int first = std::clamp(area.top() / _pitch, 0, count - 1);
    const int last = std::clamp(area.bottom() / _pitch, 0, count - 1);
    for (int index = first; index <= last; ++index)
        paint_row(painter, index);
}

void SubnetList::paint_row(QPainter& painter, int index) const {
    const auto& d = _records[static_cast<std::size_t>(index)];
    const QRect row(0, row_top(index), width(), _pitch - GAP);
    painter.fillRect(row, theme::LINE);
    painter.fillRect(row.adjusted(BORDER, BORDER, -BORDER, -BORDER), theme::CARD);

    // The texts sit in the row's content box, each centred in its height.
    const QRect content =
        row.adjusted(BORDER + PAD_X, BORDER + PAD_Y, -BORDER - PAD_X, -BORDER - PAD_Y);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;

    const QString usable = usable_text(d);
    const int usable_width = _usable_metrics.horizontalAdvance(usable);
    const QRect usable_box(content.right() + 1 - usable_width, content.top(), usable_width,
                           content.height());

    painter.setClipRect(content);
    painter.setFont(_cidr_font);
    painter.setPen(theme::INK);
    painter.drawText(QRect(content.left(), content.top(), _cidr_column, content.height()),
                     flags | Qt::AlignLeft, QString::fromStdString(d.cidr));

    // The range gives way when the row is too narrow for all three texts,
    // and shows that it does with an ellipsis.
    painter.setFont(_range_font);
    painter.setPen(theme::CYAN);
    const int range_left = content.left() + _cidr_column + SPACING;
    const int range_room = std::max(0, usable_box.left() - SPACING - range_left);
    QString range = range_text(d);
    if (_range_metrics.horizontalAdvance(range) > range_room)
        range = _range_metrics.elidedText(range, Qt::ElideRight, range_room);
    painter.drawText(QRect(range_left, content.top(), range_room, content.height()),
                     flags | Qt::AlignLeft, range);

    painter.setFont(_usable_font);
    painter.setPen(theme::INK_3);
    painter.drawText(usable_box, flags | Qt::AlignLeft, usable);
    painter.setClipping(false);
}
