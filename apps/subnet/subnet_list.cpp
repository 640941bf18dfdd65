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
      records_(std::move(records)),
      cidr_font_(theme::qfont(theme::Font{"Consolas", 11, true})),
      range_font_(theme::qfont(theme::MONO)),
      usable_font_(theme::qfont(theme::MONO_S)),
      cidr_metrics_(cidr_font_),
      range_metrics_(range_font_),
      usable_metrics_(usable_font_) {
    setObjectName(QStringLiteral("subnet_list"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Both fonts are monospaced, so the lengths of the texts alone give the
    // widest cidr and the widest range, without formatting any row. A long
    // IPv6 cidr widens the column rather than being cut into another address.
    const tarnkit::subnet::NetworkDescription* longest_cidr = nullptr;
    std::size_t range_chars = 0;
    for (const auto& d : records_) {
        if (longest_cidr == nullptr || d.cidr.size() > longest_cidr->cidr.size()) longest_cidr = &d;
        range_chars = std::max(range_chars, d.first.size() + d.last.size() + 3);
    }
    cidr_column_ = cidr_metrics_.horizontalAdvance(QLatin1Char('0')) * CIDR_CHARS;
    if (longest_cidr != nullptr)
        cidr_column_ =
            std::max(cidr_column_,
                     cidr_metrics_.horizontalAdvance(QString::fromStdString(longest_cidr->cidr)));
    text_height_ =
        std::max({cidr_metrics_.height(), range_metrics_.height(), usable_metrics_.height()});
    pitch_ = 2 * BORDER + 2 * PAD_Y + text_height_ + GAP;
    const QString usable_sample = records_.empty() ? QString() : usable_text(records_.front());
    width_hint_ =
        2 * (BORDER + PAD_X) + cidr_column_ + 2 * SPACING +
        range_metrics_.horizontalAdvance(QLatin1Char('0')) * static_cast<int>(range_chars) +
        usable_metrics_.horizontalAdvance(usable_sample);
}

QSize SubnetList::sizeHint() const {
    return {width_hint_, static_cast<int>(records_.size()) * pitch_};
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
    if (records_.empty() || pitch_ <= 0) return;
    const int count = static_cast<int>(records_.size());
    const int first = std::clamp(area.top() / pitch_, 0, count - 1);
    const int last = std::clamp(area.bottom() / pitch_, 0, count - 1);
    for (int index = first; index <= last; ++index)
        paint_row(painter, index);
}

void SubnetList::paint_row(QPainter& painter, int index) const {
    const auto& d = records_[static_cast<std::size_t>(index)];
    const QRect row(0, row_top(index), width(), pitch_ - GAP);
    painter.fillRect(row, theme::LINE);
    painter.fillRect(row.adjusted(BORDER, BORDER, -BORDER, -BORDER), theme::CARD);

    // The texts sit in the row's content box, each centred in its height.
    const QRect content =
        row.adjusted(BORDER + PAD_X, BORDER + PAD_Y, -BORDER - PAD_X, -BORDER - PAD_Y);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;

    const QString usable = usable_text(d);
    const int usable_width = usable_metrics_.horizontalAdvance(usable);
    const QRect usable_box(content.right() + 1 - usable_width, content.top(), usable_width,
                           content.height());

    painter.setClipRect(content);
    painter.setFont(cidr_font_);
    painter.setPen(theme::INK);
    painter.drawText(QRect(content.left(), content.top(), cidr_column_, content.height()),
                     flags | Qt::AlignLeft, QString::fromStdString(d.cidr));

    // The range gives way when the row is too narrow for all three texts,
    // and shows that it does with an ellipsis.
    painter.setFont(range_font_);
    painter.setPen(theme::CYAN);
    const int range_left = content.left() + cidr_column_ + SPACING;
    const int range_room = std::max(0, usable_box.left() - SPACING - range_left);
    QString range = range_text(d);
    if (range_metrics_.horizontalAdvance(range) > range_room)
        range = range_metrics_.elidedText(range, Qt::ElideRight, range_room);
    painter.drawText(QRect(range_left, content.top(), range_room, content.height()),
                     flags | Qt::AlignLeft, range);

    painter.setFont(usable_font_);
    painter.setPen(theme::INK_3);
    painter.drawText(usable_box, flags | Qt::AlignLeft, usable);
    painter.setClipping(false);
}
