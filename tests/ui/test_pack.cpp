// Placement: the Tk packer, grid, propagation, widths in characters, wraps.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "kit_test_support.hpp"
#include "tarnkit/ui.hpp"

namespace ui = tarnkit::ui;
using ui::Anchor;
using ui::Fill;
using ui::Side;

namespace {

// A widget that asks for a given size and has no minimum of its own.
class Box : public QWidget {
  public:
    // The parent does two jobs: pack and grid receive only the child, so its parent is the
    // container it is placed in, and that parent also deletes the box.
    Box(QWidget* parent, int w, int h) : QWidget(parent), _hint(w, h) {}
    QSize sizeHint() const override { return _hint; }

  private:
    QSize _hint;
};

// Lays out `container` at the given size.
void arrange(QWidget& container, int w, int h) {
    // Nothing here is shown, so a resize alone would not run the layout. Setting its geometry
    // directly places the children at once. The container must already have a layout, so pack or
    // grid at least one child first.
    container.resize(w, h);
    container.layout()->setGeometry(QRect(0, 0, w, h));
}

}  // namespace

TEST(Pack, TopChildrenStackInOrderWithPadding) {
    QWidget container;
    auto* a = ui::pack(new Box(&container, 50, 10), {.fill = Fill::x, .padx = {3, 5}, .pady = 2});
    auto* b = ui::pack(new Box(&container, 40, 20), {.anchor = Anchor::w, .pady = {0, 4}});
    auto* c = ui::pack(new Box(&container, 30, 6), {.side = Side::bottom});
    arrange(container, 200, 100);
    // 200 less 3 and 5 leaves a width of 192.
    EXPECT_EQ(a->geometry(), QRect(3, 2, 192, 10));  // fills the width inside its padding
    // The parcel of a is 2 + 10 + 2 = 14 high, so b starts at y 14.
    EXPECT_EQ(b->geometry(), QRect(0, 14, 40, 20));  // anchored west, its own size
    // Centred in the full width, (200 - 30) / 2 = 85, and up from the bottom edge, 100 - 6 = 94.
    EXPECT_EQ(c->geometry(), QRect(85, 94, 30, 6));  // at the bottom, centred
    // Requested size: the widest parcel, and the parcels' heights summed.
    EXPECT_EQ(container.sizeHint(), QSize(58, 14 + 24 + 6));
}

TEST(Pack, ExpandingChildrenShareTheExtraRoom) {
    QWidget container;
    auto* a = ui::pack(new Box(&container, 20, 10),
                       {.side = Side::left, .fill = Fill::both, .expand = true});
    auto* b = ui::pack(new Box(&container, 20, 10), {.side = Side::left});
    auto* c = ui::pack(new Box(&container, 20, 10),
                       {.side = Side::left, .fill = Fill::both, .expand = true, .padx = {12, 0}});
    arrange(container, 212, 50);
    // 212 - 72 = 140 extra, 70 to each expanding child.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 90, 50));
    // Without expand, b keeps a parcel 20 wide, and is centred down it: (50 - 10) / 2 = 20.
    EXPECT_EQ(b->geometry(), QRect(90, 20, 20, 10));
    // The parcel of c starts at 110. Its left padding of 12 moves it to 122, and 20 + 70 = 90
    // takes it to the right edge at 212.
    EXPECT_EQ(c->geometry(), QRect(122, 0, 90, 50));
}

TEST(Pack, InternalPaddingAddsToEachSide) {
    QWidget container;
    auto* a = ui::pack(new Box(&container, 20, 10), {.side = Side::left, .ipadx = 3, .ipady = 5});
    arrange(container, 100, 100);
    // Internal padding enlarges the widget itself, on both sides: 20 + 2 * 3 = 26 and 10 + 2 * 5 =
    // 20.
    EXPECT_EQ(a->size(), QSize(26, 20));
    EXPECT_EQ(container.sizeHint(), QSize(26, 20));
}

TEST(Pack, TheChildPackedFirstKeepsItsRoomWhenSpaceRunsOut) {
    QWidget container;
    auto* title = ui::pack(new Box(&container, 80, 10), {.side = Side::left});
    auto* badges = ui::pack(new Box(&container, 50, 10), {.side = Side::right});
    arrange(container, 100, 10);
    EXPECT_EQ(title->width(), 80);
    // Packing order decides who gives way, not the side: title takes its 80 first and 20 remain.
    EXPECT_EQ(badges->width(), 20);  // cut
    arrange(container, 60, 10);
    // Now even the first child is cut to what there is, and nothing is left for the second.
    EXPECT_EQ(title->width(), 60);
    EXPECT_EQ(badges->width(), 0);
}

TEST(Pack, PackingAgainKeepsThePlaceAndTakesTheNewOptions) {
    QWidget container;
    auto* a = ui::pack(new Box(&container, 20, 10));
    auto* b = ui::pack(new Box(&container, 20, 10));
    // Were a moved to the end instead, b would be at y 0; were it added a second time, the layout
    // would count 3.
    ui::pack(a, {.fill = Fill::x});
    arrange(container, 100, 40);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 10));
    EXPECT_EQ(b->y(), 10);
    EXPECT_EQ(container.layout()->count(), 2);
}

TEST(Pack, DestroyedChildrenLeaveTheLayout) {
    QWidget container;
    auto* a = ui::pack(new Box(&container, 20, 10));
    auto* b = ui::pack(new Box(&container, 20, 10));
    // The pointer a dangles from here on, so the checks use only the layout's count and b, which
    // moves up into the free place.
    delete a;
    arrange(container, 100, 40);
    EXPECT_EQ(container.layout()->count(), 1);
    EXPECT_EQ(b->y(), 0);
}

TEST(Pack, PropagationOffKeepsTheContainersOwnSize) {
    QWidget outer;
    QFrame* frame = ui::frame(&outer, tarnkit::theme::CARD, tarnkit::theme::LINE);
    ui::pack(new Box(frame, 300, 200));
    EXPECT_EQ(frame->sizeHint(), QSize(302, 202));  // follows content and border
    ui::pack_propagate(frame, false);
    // The 300 by 200 box no longer counts; at most the border, one pixel on each side, is still
    // asked for.
    EXPECT_LE(frame->sizeHint().width(), 2);
    frame->setFixedSize(120, 40);
    ui::pack(frame);
    arrange(outer, 500, 500);
    // Packed without fill or expand, the frame keeps its fixed size in a much larger container.
    EXPECT_EQ(frame->size(), QSize(120, 40));
}

TEST(Grid, CellsKeepTheirSizeWithPaddingAndSticky) {
    QWidget container;
    auto* a =
        ui::grid(new Box(&container, 40, 10),
                 {.row = 0, .column = 0, .sticky = Anchor::w, .padx = {0, 34}, .pady = {0, 10}});
    auto* b = ui::grid(new Box(&container, 60, 10), {.row = 0, .column = 1, .sticky = Anchor::w});
    auto* c = ui::grid(new Box(&container, 20, 10),
                       {.row = 1, .column = 0, .sticky = Anchor::w, .fill_x = true});
    auto* d = ui::grid(new Box(&container, 20, 10), {.row = 1, .column = 1, .sticky = Anchor::e});
    // Each column is as wide as its widest padded cell, 40 + 34 = 74 and 60; each row as high as
    // its highest, 10 + 10 = 20 and 10.
    EXPECT_EQ(container.sizeHint(), QSize(74 + 60, 20 + 10));
    arrange(container, 400, 300);  // extra room stays at the right and below
    EXPECT_EQ(a->geometry(), QRect(0, 0, 40, 10));
    EXPECT_EQ(b->geometry(), QRect(74, 5, 60, 10));  // west, centred down the row
    EXPECT_EQ(c->geometry(), QRect(0, 20, 74, 10));  // the whole column, padding of a included
    // East in the second column: 74 + 60 - 20 = 114.
    EXPECT_EQ(d->geometry(), QRect(114, 20, 20, 10));
}

TEST(Placement, MixingPackAndGridInOneContainerIsRefused) {
    QWidget container;
    ui::pack(new Box(&container, 1, 1));
    // The refused box still has the container as its parent, so it is deleted with it despite the
    // throw.
    EXPECT_THROW(ui::grid(new Box(&container, 1, 1), {}), std::logic_error);
    QWidget other;
    ui::grid(new Box(&other, 1, 1), {});
    EXPECT_THROW(ui::pack(new Box(&other, 1, 1)), std::logic_error);
    // On the stack, because no parent would delete it.
    Box orphan(nullptr, 1, 1);  // in no container at all
    EXPECT_THROW(ui::pack(&orphan), std::logic_error);
}

TEST(Placement, WidthInCharactersIsTheDigitZeroTimesTheCountPlusTheFrame) {
    QWidget container;
    QLabel* label = ui::label(&container, "192.168.100.100/32", {}, tarnkit::theme::MONO);
    ui::set_width_chars(label, 22);
    QLineEdit* wide = ui::entry(&container, 32);
    QLineEdit* narrow = ui::entry(&container, 5);
    ui::pack(label);
    ui::pack(wide);
    ui::pack(narrow);
    arrange(container, 800, 200);
    const int zero = QFontMetrics(label->font()).horizontalAdvance('0');
    // This label has no frame to add, so the match is exact.
    EXPECT_EQ(label->width(), 22 * zero);
    const int mono_zero = QFontMetrics(wide->font()).horizontalAdvance('0');
    // Both entries have the same frame, so it cancels out and leaves 32 - 5 = 27 characters.
    EXPECT_EQ(wide->width() - narrow->width(), 27 * mono_zero);
    EXPECT_GT(narrow->width(), 5 * mono_zero);  // plus the entry's frame
    EXPECT_LT(narrow->width(), 5 * mono_zero + 16);
}

TEST(Placement, WrappedLabelsBreakIntoLinesNoWiderThanTheWrap) {
    QWidget container;
    QLabel* label = ui::label(&container, QString("word ").repeated(80));
    ui::set_wrap(label, 200);
    QLabel* short_one = ui::label(&container, "short");
    ui::set_wrap(short_one, 200);
    ui::pack(label, {.fill = Fill::x, .anchor = Anchor::w});
    ui::pack(short_one, {.anchor = Anchor::w});
    arrange(container, 800, 600);
    const int line = QFontMetrics(label->font()).lineSpacing();
    // The wrap holds even though the label fills a container 800 wide; one pixel of slack is
    // allowed.
    EXPECT_LE(label->width(), 201);
    // Centred, a label about 200 wide would be near x 300 instead.
    EXPECT_EQ(label->x(), 0);
    EXPECT_GE(label->height(), 5 * line);
    // The wrap is an upper limit, not a fixed width: a short text stays narrow and on one line.
    EXPECT_LT(short_one->width(), 60);
    EXPECT_LT(short_one->height(), 2 * line);
}
