// SubnetList on its own: what it holds and how each row is painted, at the
// start, the middle and the end of the largest split.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "apps/subnet/subnet_list.hpp"
#include "tarnkit/subnet.hpp"
#include "tarnkit/theme.hpp"

namespace theme = tarnkit::theme;

namespace {

// Whether some pixel of `area` is within `tolerance` of `colour` in each
// channel: anti-aliased text reaches its full colour only in places.
bool has_colour_near(const QImage& image, const QRect& area, const QColor& colour,
                     int tolerance = 24) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

}  // namespace

TEST(SubnetList, TakesTheRecordsOverWithoutCopying) {
    auto records = tarnkit::subnet::split("10.0.0.0/16", "24");
    const auto* storage = records.data();
    QWidget parent;
    SubnetList list(&parent, std::move(records));
    EXPECT_EQ(list.records().data(), storage);
    ASSERT_EQ(list.records().size(), 256u);
    EXPECT_EQ(list.records()[255].cidr, "10.0.255.0/24");
    EXPECT_EQ(list.sizeHint().height(), 256 * list.pitch());
    EXPECT_EQ(list.minimumSizeHint().height(), list.sizeHint().height());
}

TEST(SubnetList, EmptyListHasNoHeightAndPaintsGround) {
    QWidget parent;
    SubnetList list(&parent, {});
    EXPECT_EQ(list.sizeHint().height(), 0);
    list.resize(200, 20);
    const QImage image = list.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 10), theme::GROUND);
}

// Each row: a LINE border round a CARD fill, a GROUND gap of 4 below it, the
// cidr in INK at the left, the range in CYAN beside it, the count in INK_3 at
// the right; the same wherever the row lies in the list.
TEST(SubnetList, PaintsEveryRowTheSameWayWhereverItLies) {
    QWidget parent;
    parent.resize(900, 600);
    SubnetList list(&parent, tarnkit::subnet::split("10.0.0.0/8", "24"));
    const int width = 900;
    list.resize(width, list.sizeHint().height());
    const int pitch = list.pitch();
    const int bottom = pitch - 5;  // the row's bottom border, above the gap
    ASSERT_GT(pitch, 30);
    for (int index : {0, 1, 32768, 65535}) {
        SCOPED_TRACE(index);
        const QImage row = list.grab(QRect(0, list.row_top(index), width, pitch)).toImage();
        ASSERT_EQ(row.height(), pitch);
        EXPECT_EQ(row.pixelColor(0, 0), theme::LINE);
        EXPECT_EQ(row.pixelColor(width / 2, 0), theme::LINE);
        EXPECT_EQ(row.pixelColor(width - 1, pitch / 2), theme::LINE);
        EXPECT_EQ(row.pixelColor(width / 2, bottom), theme::LINE);
        EXPECT_EQ(row.pixelColor(1, 1), theme::CARD);
        EXPECT_EQ(row.pixelColor(8, pitch / 2), theme::CARD);  // inside the left padding
        for (int y = bottom + 1; y < pitch; ++y)
            EXPECT_EQ(row.pixelColor(width / 2, y), theme::GROUND) << y;

        const int text_top = 1 + 8;
        const int text_height = bottom - 8 - text_top;
        EXPECT_TRUE(has_colour_near(row, QRect(15, text_top, 180, text_height), theme::INK));
        EXPECT_TRUE(has_colour_near(row, QRect(230, text_top, 300, text_height), theme::CYAN));
        EXPECT_TRUE(
            has_colour_near(row, QRect(width - 200, text_top, 185, text_height), theme::INK_3));
        // The text stays inside the padding.
        EXPECT_FALSE(has_colour_near(row, QRect(2, 2, 12, pitch - 8), theme::INK, 60));
    }
}

// The cidr column is 22 characters wide; a longer IPv6 cidr widens it, so
// that no cidr is cut into what reads as another address.
TEST(SubnetList, CidrColumnHoldsTheLongestCidr) {
    const QFontMetrics metrics(theme::qfont(theme::MONO_LB));
    const int zero = metrics.horizontalAdvance(QLatin1Char('0'));
    QWidget parent;
    const SubnetList v4(&parent, tarnkit::subnet::split("255.255.255.0/24", "28"));
    EXPECT_EQ(v4.cidr_column(), 22 * zero);
    const SubnetList v6(&parent,
                        tarnkit::subnet::split("ffff:ffff:ffff:ffff:ffff:ffff:ffff:0/112", "124"));
    EXPECT_EQ(v6.records().back().cidr, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fff0/124");
    EXPECT_GE(v6.cidr_column(),
              metrics.horizontalAdvance(QString::fromStdString(v6.records().back().cidr)));
}
