// The calculator window: start-up, the live description and the two tools.
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <vector>

#include "tests/calculator/calculator_fixture.hpp"

namespace theme = tarnkit::theme;

namespace {

// The status for an entry with nothing in it. Several tests also check that a malformed text, or a
// refusal by one of the tools, does not show this prompt.
const QString ENTER_A_NETWORK = QStringLiteral("Enter a network, for example 192.168.1.0/24");

// The value shown under a caption of the description grid.
QString cell_value(const QWidget* area, const QString& caption) {
    // Relies on the layout of a grid cell: caption and value are labels under one parent widget,
    // so the first label there that is not the caption is taken as the value.
    const QLabel* label = find_label(area, caption);
    // A missing caption or value comes back as a marker text instead of a null pointer, so the
    // caller's EXPECT_EQ fails with a readable message and the test runs on.
    if (label == nullptr) return QStringLiteral("<no caption %1>").arg(caption);
    for (const QLabel* other : label->parentWidget()->findChildren<QLabel*>())
        if (other != label) return other->text();
    return QStringLiteral("<no value>");
}

}  // namespace

// ---- Start-up and live description ------------------------------------------

TEST_F(CalculatorTest, OpensWithTheDefaultNetworkDescribedAndTheEntryFocused) {
    EXPECT_EQ(calc.app.root->windowTitle(), u("Tarnwick Subnet Calculator"));
    EXPECT_EQ(calc.entry->text(), u("192.168.1.0/24"));
    EXPECT_EQ(calc.new_prefix->text(), u("26"));
    EXPECT_EQ(calc.hosts->text(), u("500"));
    EXPECT_NE(find_label(calc.main, u("192.168.1.0/24")), nullptr);
    EXPECT_EQ(status(), u("192.168.1.0/24 — 254 usable addresses"));
    EXPECT_EQ(status_colour(), theme::GOOD);
    EXPECT_EQ(calc.app.root->focusWidget(), calc.entry);
    // The results area stays empty at start-up, although both tools already have a value in their
    // entries: they answer when their button is pressed.
    EXPECT_EQ(child_count(calc.extra.inner), 0);
}

struct DescriptionCase {
    const char* typed;
    const char* cidr;
    const char* kind;
    QColor kind_colour;
    const char* version;
    const char* broadcast;
    const char* usable;
    const char* total;
    const char* binary_mask;  // null: no binary-mask line
    const char* note;         // null: no RFC 3021 note
};

TEST_F(CalculatorTest, DescribesEachKindOfNetwork) {
    const char* const note31 =
        "A /31 has no network or broadcast address to reserve, so every address in it is usable "
        "(RFC 3021).";
    const char* const note32 =
        "A /32 has no network or broadcast address to reserve, so every address in it is usable "
        "(RFC 3021).";
    // 2^64 and 2^128, the sizes of a /64 and of the whole IPv6 space. The IPv6 cases give the same
    // number as usable and as total, while an IPv4 /24 gives 256 - 2 = 254 usable.
    const char* const v6_64 = "18,446,744,073,709,551,616";
    const char* const v6_all = "340,282,366,920,938,463,463,374,607,431,768,211,456";
    const std::vector<DescriptionCase> cases = {
        {"192.168.1.0/24", "192.168.1.0/24", "private (RFC 1918)", theme::AMBER, "IPv4",
         "192.168.1.255", "254", "256", "11111111.11111111.11111111.00000000", nullptr},
        {"10.0.0.0/31", "10.0.0.0/31", "private (RFC 1918)", theme::AMBER, "IPv4", "—", "2", "2",
         "11111111.11111111.11111111.11111110", note31},
        {"10.0.0.1/32", "10.0.0.1/32", "private (RFC 1918)", theme::AMBER, "IPv4", "—", "1", "1",
         "11111111.11111111.11111111.11111111", note32},
        {"127.0.0.0/8", "127.0.0.0/8", "loopback", theme::AMBER, "IPv4", "127.255.255.255",
         "16,777,214", "16,777,216", "11111111.00000000.00000000.00000000", nullptr},
        {"8.8.8.0/24", "8.8.8.0/24", "public", theme::CYAN, "IPv4", "8.8.8.255", "254", "256",
         "11111111.11111111.11111111.00000000", nullptr},
        {"10.0.0.5 255.255.255.0", "10.0.0.0/24", "private (RFC 1918)", theme::AMBER, "IPv4",
         "10.0.0.255", "254", "256", "11111111.11111111.11111111.00000000", nullptr},
        {"2001:db8::/64", "2001:db8::/64", "documentation (RFC 3849)", theme::AMBER, "IPv6", "—",
         v6_64, v6_64, nullptr, nullptr},
        {"2001:db8::/127", "2001:db8::/127", "documentation (RFC 3849)", theme::AMBER, "IPv6", "—",
         "2", "2", nullptr, nullptr},
        {"::/0", "::/0", "public", theme::CYAN, "IPv6", "—", v6_all, v6_all, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Real key events are needed here: the description follows key releases, and setText alone
        // would leave the previous case's labels on show.
        type(calc.entry, u(c.typed));
        EXPECT_EQ(status(), u(c.cidr) + u(" — ") + u(c.usable) + u(" usable addresses"));
        EXPECT_EQ(status_colour(), theme::GOOD);
        // Found by its text, so the colour, size and weight checks below apply to the heading and
        // need it to exist; hence the ASSERT before the pointer is used.
        const QLabel* cidr = find_label(calc.main, u(c.cidr));
        ASSERT_NE(cidr, nullptr);
        EXPECT_EQ(text_colour(cidr), theme::INK);
        EXPECT_EQ(cidr->font().pointSize(), 18);
        EXPECT_TRUE(cidr->font().bold());
        const QLabel* kind = find_label(calc.main, u(c.kind));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(text_colour(kind), c.kind_colour);
        EXPECT_NE(find_label(calc.main, u(c.version)), nullptr);
        EXPECT_EQ(cell_value(calc.main, u("BROADCAST")), u(c.broadcast));
        EXPECT_EQ(cell_value(calc.main, u("USABLE HOSTS")), u(c.usable));
        EXPECT_EQ(cell_value(calc.main, u("TOTAL ADDRESSES")), u(c.total));

        // Looked up by object name, not by text, so that the line's absence can be tested for IPv6
        // and a wrong text shows up as a mismatch instead of a missing label.
        const auto* mask = calc.main->findChild<QLabel*>(u("binary_mask"));
        if (c.binary_mask == nullptr) {
            EXPECT_EQ(mask, nullptr);
        } else {
            ASSERT_NE(mask, nullptr);
            EXPECT_EQ(mask->text(), u("mask in binary   ") + u(c.binary_mask));
            EXPECT_EQ(text_colour(mask), theme::INK_3);
        }
        // The note belongs to the IPv4 /31 and /32 alone. The IPv6 /127 also has two addresses,
        // both usable, and must not bring it up.
        const auto* note = calc.main->findChild<QLabel*>(u("rfc3021"));
        if (c.note == nullptr) {
            EXPECT_EQ(note, nullptr);
        } else {
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), u(c.note));
            EXPECT_EQ(text_colour(note), theme::CYAN);
        }
    }
}

TEST_F(CalculatorTest, GridShowsEveryFieldUnderItsCaption) {
    // A /26 leaves 6 host bits, so 64 addresses: the last mask byte is 256 - 64 = 192, the
    // wildcard 63, and the hosts run from .1 to .62 between network .0 and broadcast .63.
    type(calc.entry, u("10.0.0.0/26"));
    const std::vector<std::pair<const char*, const char*>> cells = {
        {"NETMASK", "255.255.255.192"}, {"WILDCARD", "0.0.0.63"},     {"NETWORK", "10.0.0.0"},
        {"BROADCAST", "10.0.0.63"},     {"FIRST USABLE", "10.0.0.1"}, {"LAST USABLE", "10.0.0.62"},
        {"USABLE HOSTS", "62"},         {"TOTAL ADDRESSES", "64"}};
    for (const auto& [caption, value] : cells) {
        EXPECT_EQ(cell_value(calc.main, u(caption)), u(value)) << caption;
        EXPECT_EQ(text_colour(find_label(calc.main, u(caption))), theme::INK_3) << caption;
    }
}

// Four cells to a row where they fit, as for every IPv4 network; the long
// values of IPv6 networks take fewer columns and are never cut short.
TEST_F(CalculatorTest, GridValuesAreNeverCut) {
    // The grid in `columns` columns, every value whole inside the box.
    const auto expect_grid = [&](int columns) {
        // Columns are inferred from which cells share a height. WILDCARD sits beside NETMASK once
        // there is more than one column, and BROADCAST, the fourth cell, joins that row only when
        // there are four.
        const QLabel* netmask = find_label(calc.main, u("NETMASK"));
        const QLabel* second = find_label(calc.main, u("WILDCARD"));
        ASSERT_NE(netmask, nullptr);
        ASSERT_NE(second, nullptr);
        const int netmask_row = netmask->parentWidget()->y();
        EXPECT_EQ(second->parentWidget()->y() == netmask_row, columns > 1);
        EXPECT_EQ(find_label(calc.main, u("BROADCAST"))->parentWidget()->y() == netmask_row,
                  columns == 4);
        // The first direct child of the description area is the box whose right edge no value may
        // cross.
        const QWidget* box = calc.main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).front();
        for (const QLabel* label : calc.main->findChildren<QLabel*>()) {
            // A grid label's parent is its cell and its grandparent is what holds the cells.
            // Comparing grandparents keeps the heading and notes out of the width checks.
            if (label->parentWidget()->parentWidget() != netmask->parentWidget()->parentWidget())
                continue;  // not a cell of the grid
            SCOPED_TRACE(label->text().toStdString());
            // Two separate ways to be cut: the label may be narrower than its text, or wide enough
            // but reaching past the edge of the box. The second needs the label's right edge in
            // the box's own coordinates.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            const QPoint right = label->mapTo(box, QPoint(label->width(), 0));
            EXPECT_LE(right.x(), box->width());
        }
    };
    const std::vector<std::pair<const char*, int>> cases = {
        {"255.255.255.255/1", 4}, {"2001:db8:abcd::/48", 2}, {"::/0", 1}};
    for (const auto& [typed, columns] : cases) {
        SCOPED_TRACE(typed);
        type(calc.entry, u(typed));
        // Layout happens in the event loop, so positions and widths are stale until the pending
        // events have run.
        QApplication::processEvents();
        expect_grid(columns);
    }
    // The columns follow the window's width, both ways.
    type(calc.entry, u("2001:db8:1::/92"));
    QApplication::processEvents();
    // The width at start-up is remembered so that the last step can return to it. Going from wide
    // to 880 and back shows that the grid gains columns again as well as losing them.
    const int wide = calc.app.root->width();
    for (const auto& [width, columns] : {std::pair{wide, 4}, {880, 2}, {wide, 4}}) {
        SCOPED_TRACE(width);
        calc.app.root->resize(width, calc.app.root->height());
        QApplication::processEvents();
        expect_grid(columns);
    }
}

// Every key release describes the text again, whatever it holds by then.
TEST_F(CalculatorTest, EveryKeyReleaseDescribesTheTextAgain) {
    // Typing an empty text still sends Ctrl+A and Backspace, so the key releases clear the
    // description and leave an empty entry for the steps to build on.
    type(calc.entry, QString());
    EXPECT_EQ(status(), ENTER_A_NETWORK);
    const std::vector<std::pair<QString, QString>> steps = {
        {u("1"), {}},
        {u("19"), {}},
        {u("192.168."), {}},
        {u("192.168.1.0"), u("192.168.1.0/32 — 1 usable addresses")},
        {u("192.168.1.0/"), {}},
        {u("192.168.1.0/2"), u("192.0.0.0/2 — 1,073,741,822 usable addresses")},
        {u("192.168.1.0/26"), u("192.168.1.0/26 — 62 usable addresses")},
    };
    QString typed;
    for (const auto& [text, expected] : steps) {
        SCOPED_TRACE(text.toStdString());
        QTest::keyClicks(calc.entry, text.mid(typed.size()));
        typed = text;
        ASSERT_EQ(calc.entry->text(), text);
        if (expected.isEmpty()) {
            EXPECT_EQ(status_colour(), theme::BAD);
            EXPECT_FALSE(status().isEmpty());
            // An incomplete network gets a message of its own, distinct from the prompt for an
            // empty entry, and the description of the last readable text is removed.
            EXPECT_NE(status(), ENTER_A_NETWORK);
            EXPECT_EQ(child_count(calc.main), 0);
        } else {
            EXPECT_EQ(status(), expected);
            EXPECT_EQ(status_colour(), theme::GOOD);
            EXPECT_EQ(child_count(calc.main), 1);
        }
    }
    // Keys that leave the text alone draw the same description again.
    QTest::keyClick(calc.entry, Qt::Key_Left);
    QTest::keyClick(calc.entry, Qt::Key_Shift);
    EXPECT_EQ(status(), u("192.168.1.0/26 — 62 usable addresses"));
    // One child, not three: a redraw has to replace the old description instead of adding another
    // below it.
    EXPECT_EQ(child_count(calc.main), 1);
    EXPECT_NE(find_label(calc.main, u("192.168.1.0/26")), nullptr);
}

TEST_F(CalculatorTest, EmptyEntryAsksForANetwork) {
    type(calc.entry, QString());
    EXPECT_EQ(status(), ENTER_A_NETWORK);
    EXPECT_EQ(status_colour(), theme::BAD);
    EXPECT_EQ(child_count(calc.main), 0);
    // The entry is empty and still has the focus after type, so the keys can go straight in. The
    // bare address is read as a /32, which counts as one usable address.
    QTest::keyClicks(calc.entry, u("10.1.2.3"));
    EXPECT_EQ(status(), u("10.1.2.3/32 — 1 usable addresses"));
    EXPECT_EQ(child_count(calc.main), 1);
}

TEST_F(CalculatorTest, CalculateButtonDescribesTheEntryAsItIs) {
    calc.entry->setText(u("8.8.8.0/24"));  // no key event: nothing redrawn yet
    // The old description still stands, which proves that the change seen after the press comes
    // from the button.
    EXPECT_NE(find_label(calc.main, u("192.168.1.0/24")), nullptr);
    press(u("Calculate"));
    EXPECT_EQ(find_label(calc.main, u("192.168.1.0/24")), nullptr);
    EXPECT_NE(find_label(calc.main, u("8.8.8.0/24")), nullptr);
    EXPECT_EQ(status(), u("8.8.8.0/24 — 254 usable addresses"));
    // The click leaves the keyboard in the entry, ready for the next key.
    EXPECT_EQ(QApplication::focusWidget(), calc.entry);
}

// ---- Split -------------------------------------------------------------------

TEST_F(CalculatorTest, SplitListsTheSubnetsWithHeaderAndStatus) {
    press(u("Split"));
    const QLabel* header = find_label(calc.extra.inner, u("4 subnets of /26"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(text_colour(header), theme::INK);
    EXPECT_TRUE(header->font().bold());
    ASSERT_NE(list(), nullptr);
    const auto& rows = list()->records();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].cidr, "192.168.1.0/26");
    EXPECT_EQ(rows[1].cidr, "192.168.1.64/26");
    // The second subnet covers .64 to .127; without its network and broadcast addresses, .65 to
    // .126 remain, which makes 62.
    EXPECT_EQ(range_text(rows[1]), u("192.168.1.65 – 192.168.1.126"));
    EXPECT_EQ(usable_text(rows[1]), u("62 usable"));
    EXPECT_EQ(rows[3].cidr, "192.168.1.192/26");
    EXPECT_EQ(status(), u("Split into 4 non-overlapping subnets."));
    EXPECT_EQ(status_colour(), theme::GOOD);
    // The header, then the list under it.
    QApplication::processEvents();
    EXPECT_LT(header->geometry().bottom(), list()->geometry().top());
}

TEST_F(CalculatorTest, SplitShowsThePrefixAsTypedAndCountsWithoutGrouping) {
    struct Case {
        const char* network;
        const char* prefix;
        const char* header;
        const char* status;
        const char* first_usable;
    };
    // The header echoes the prefix as typed, so " 26" leaves two spaces' worth of text after "of"
    // and the slash, yet it is read as 26. Subnet counts have no separators (2^(18 - 8) = 1024),
    // whereas usable counts do (2^14 - 2 = 16,382).
    const std::vector<Case> cases = {
        {"192.168.1.0/24", " 26", "4 subnets of / 26", "Split into 4 non-overlapping subnets.",
         "62 usable"},
        {"10.0.0.0/8", "18", "1024 subnets of /18", "Split into 1024 non-overlapping subnets.",
         "16,382 usable"},
        {"10.0.0.0/8", "24", "65536 subnets of /24", "Split into 65536 non-overlapping subnets.",
         "254 usable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // setText sends no key events, so the description is not redrawn. Split must therefore
        // take the network from the entry at the moment of the press.
        calc.entry->setText(u(c.network));
        calc.new_prefix->setText(u(c.prefix));
        press(u("Split"));
        EXPECT_NE(find_label(calc.extra.inner, u(c.header)), nullptr);
        EXPECT_EQ(status(), u(c.status));
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(usable_text(list()->records().front()), u(c.first_usable));
        EXPECT_EQ(child_count(calc.extra.inner), 2);  // header and list, nothing older
    }
}

TEST_F(CalculatorTest, LargestSplitScrollsLikeAnyContent) {
    calc.entry->setText(u("10.0.0.0/8"));
    calc.new_prefix->setText(u("24"));
    press(u("Split"));
    ASSERT_NE(list(), nullptr);
    QApplication::processEvents();
    // The list is as tall as its 65,536 rows together and leaves the scrolling to the canvas
    // around it, instead of scrolling inside itself.
    EXPECT_EQ(list()->height(), 65536 * list()->pitch());
    const int view = calc.extra.canvas->viewport()->height();
    // A lower bound, not an exact value, because the header above the list adds to the height that
    // scrolls.
    EXPECT_GE(calc.extra.bar->maximum(), list()->height() - view);
    calc.extra.bar->setValue(calc.extra.bar->maximum());
    QApplication::processEvents();
    // The last row lies inside the visible part of the canvas.
    const QPoint last =
        list()->mapTo(calc.extra.canvas->viewport(), QPoint(0, list()->row_top(65535)));
    EXPECT_GE(last.y(), 0);
    EXPECT_LT(last.y(), view);
}

// Every refusal goes to the status line in BAD, and a failed press leaves the
// results area empty, not holding the answer before it.
TEST_F(CalculatorTest, RefusalsLeaveTheResultsAreaEmpty) {
    struct Case {
        const char* button;
        const char* network;
        const char* value;    // the new prefix or the host count
        const char* message;  // null: the reader's own message
    };
    // Asking for /41 is refused for its count, 2^(41 - 24) = 131072. A /40 would give 65536, a
    // count that the largest split accepts, but IPv4 prefixes end at /32, so its refusal is a
    // different one. A /31 is too small even for 1 host, since the smallest IPv4 block that a fit
    // gives for 1 is a /30.
    const std::vector<Case> cases = {
        {"Split", "192.168.1.0/24", "24",
         "The new prefix must be longer than /24 — a /24 does not divide into /24."},
        {"Split", "192.168.1.0/24", "-1",
         "The new prefix must be longer than /24 — a /24 does not divide into /-1."},
        {"Split", "192.168.1.0/24", "41",
         "That would produce 131072 subnets. Pick a shorter prefix."},
        {"Split", "192.168.1.0/24", "40", nullptr},
        {"Split", "192.168.1.0/24", "twenty", nullptr},
        {"Split", "192.168.1.0\\24", "26", nullptr},
        {"Split", "", "26", nullptr},
        {"Work it out", "192.168.1.0/24", "500",
         "192.168.1.0/24 is not large enough for 500 hosts."},
        {"Work it out", "10.0.0.0/16", "0", "How many hosts?"},
        {"Work it out", "10.0.0.0/31", "1", "10.0.0.0/31 is not large enough for 1 hosts."},
        {"Work it out", "10.0.0.0/16", "many", nullptr},
        {"Work it out", "   ", "5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.network + " | " + c.value);
        // Compares the texts as QStrings; comparing the two char pointers would depend on whether
        // the compiler merges equal literals.
        const bool splitting = u(c.button) == u("Split");
        QLineEdit* value = splitting ? calc.new_prefix : calc.hosts;
        // A good answer comes first in every case. Without it, an empty results area after the
        // refusal would prove nothing, as it may have been empty all along.
        calc.entry->setText(u("10.0.0.0/16"));
        value->setText(u(splitting ? "24" : "100"));
        press(u(c.button));
        ASSERT_GT(child_count(calc.extra.inner), 0) << "no earlier answer to replace";

        calc.entry->setText(u(c.network));
        value->setText(u(c.value));
        press(u(c.button));
        EXPECT_EQ(child_count(calc.extra.inner), 0);
        EXPECT_EQ(status_colour(), theme::BAD);
        if (c.message != nullptr) {
            EXPECT_EQ(status(), u(c.message));
        } else {
            EXPECT_FALSE(status().isEmpty());
            // Even for an empty network the tools do not reuse the live description's prompt.
            EXPECT_NE(status(), ENTER_A_NETWORK);
        }
    }
}

// ---- Fit ---------------------------------------------------------------------

TEST_F(CalculatorTest, FitShowsTheSmallestBlockWithItsSpareCount) {
    struct Case {
        const char* network;
        const char* hosts;
        const char* cidr;
        const char* holds;
        const char* range;
    };
    const std::vector<Case> cases = {
        {"10.0.0.0/16", "500", "10.0.0.0/23",
         "Holds 510 usable addresses — enough for 500, with 10 spare.",
         "255.255.254.0  ·  10.0.0.1 – 10.0.1.254"},
        {"10.0.0.0/16", " 500 ", "10.0.0.0/23",
         "Holds 510 usable addresses — enough for  500 , with 10 spare.",
         "255.255.254.0  ·  10.0.0.1 – 10.0.1.254"},
        // Pasted, with a no-break space and a unit separator around it.
        {"10.0.0.0/16", "\u00a0500\x1f", "10.0.0.0/23",
         "Holds 510 usable addresses — enough for \u00a0500\x1f, with 10 spare.",
         "255.255.254.0  ·  10.0.0.1 – 10.0.1.254"},
        {"10.0.0.0/8", "+1", "10.0.0.0/30",
         "Holds 2 usable addresses — enough for +1, with 1 spare.",
         "255.255.255.252  ·  10.0.0.1 – 10.0.0.2"},
        {"2001:db8::/64", "2", "2001:db8::/126",
         "Holds 4 usable addresses — enough for 2, with 2 spare.",
         "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffc  ·  2001:db8:: – 2001:db8::3"},
        // Past 64 bits: 2^128 usable, 2^128 - 2 asked for.
        {"::/0", "340282366920938463463374607431768211454", "::/0",
         "Holds 340,282,366,920,938,463,463,374,607,431,768,211,456 usable addresses — enough for "
         "340282366920938463463374607431768211454, with 2 spare.",
         "::  ·  :: – ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " | " + c.hosts);
        calc.entry->setText(u(c.network));
        calc.hosts->setText(u(c.hosts));
        press(u("Work it out"));
        // The answer is a single box, so one child also shows that the previous case's box has
        // gone.
        ASSERT_EQ(child_count(calc.extra.inner), 1);
        const QLabel* cidr = find_label(calc.extra.inner, u(c.cidr));
        ASSERT_NE(cidr, nullptr);
        EXPECT_EQ(text_colour(cidr), theme::GOOD);
        const QLabel* holds = find_label(calc.extra.inner, u(c.holds));
        ASSERT_NE(holds, nullptr);
        EXPECT_EQ(text_colour(holds), theme::INK_2);
        const QLabel* range = find_label(calc.extra.inner, u(c.range));
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(text_colour(range), theme::CYAN);
        EXPECT_EQ(status(), u("Smallest fit: ") + u(c.cidr));
        EXPECT_EQ(status_colour(), theme::GOOD);
    }
}

TEST_F(CalculatorTest, FitBoxHasAGoodBorderAroundACard) {
    // The host count is left at its start-up value of 500, which fits in a /16, so the press gives
    // an answer to look at.
    calc.entry->setText(u("10.0.0.0/16"));
    press(u("Work it out"));
    auto* box = calc.extra.inner->findChild<QWidget*>(u("fit_box"));
    ASSERT_NE(box, nullptr);
    // The box needs its final size before the grab, as the pixels below are picked from its edges.
    QApplication::processEvents();
    const QImage image = box->grab().toImage();
    // The corner and the middle of the right edge must be border, and a point five pixels in must
    // be the card's fill, so a box filled with the border colour would fail.
    EXPECT_EQ(image.pixelColor(0, 0), theme::GOOD);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() / 2), theme::GOOD);
    EXPECT_EQ(image.pixelColor(5, 5), theme::CARD);
}

// The mask form and the backslash are the description's own conveniences:
// both tools read the raw text and refuse it.
TEST_F(CalculatorTest, MaskFormIsDescribedButRefusedByBothTools) {
    type(calc.entry, u("10.0.0.5 255.255.255.0"));
    EXPECT_NE(find_label(calc.main, u("10.0.0.0/24")), nullptr);
    EXPECT_EQ(status(), u("10.0.0.0/24 — 254 usable addresses"));
    for (const char* button : {"Split", "Work it out"}) {
        SCOPED_TRACE(button);
        // Ten hosts fit in a /24 and the new prefix is still 26, so both values are good and the
        // refusal can only come from the text of the network.
        calc.hosts->setText(u("10"));
        press(u(button));
        EXPECT_EQ(status_colour(), theme::BAD);
        EXPECT_EQ(child_count(calc.extra.inner), 0);
        // The description stays as it was.
        EXPECT_NE(find_label(calc.main, u("10.0.0.0/24")), nullptr);
    }
}

// Typing in the network entry leaves the last answer where it is.
TEST_F(CalculatorTest, TypingKeepsTheResults) {
    press(u("Split"));
    ASSERT_NE(list(), nullptr);
    type(calc.entry, u("8.8.8.0/24"));
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->records()[0].cidr, "192.168.1.0/26");
    EXPECT_EQ(status(), u("8.8.8.0/24 — 254 usable addresses"));
    // The click leaves the keyboard in the entry, ready for the next key.
    EXPECT_EQ(QApplication::focusWidget(), calc.entry);
}

// A text echoed as typed may be very long; the results area keeps the width
// of the window all the same.
TEST_F(CalculatorTest, LongTypedTextsKeepTheResultsInTheWindow) {
    calc.entry->setText(u("10.0.0.0/16"));
    // The spaces are ignored when the number is read but echoed in the answer's text, which would
    // make a label that cannot shrink several times wider than the window.
    calc.hosts->setText(QString(3000, QLatin1Char(' ')) + u("500"));
    press(u("Work it out"));
    // Without an answer the results area would be empty and the width check would pass for the
    // wrong reason, so the test stops here if the fit failed.
    ASSERT_EQ(status(), u("Smallest fit: 10.0.0.0/23"));
    QApplication::processEvents();
    const int view = calc.extra.canvas->viewport()->width();
    EXPECT_LE(calc.extra.inner->width(), view);

    // Four thousand zeros before 24 still read as 24, giving 2^(24 - 16) = 256 subnets, and the
    // header echoes them all. `view` stays valid for the checks below because the window is not
    // resized in between.
    calc.new_prefix->setText(QString(4000, QLatin1Char('0')) + u("24"));
    press(u("Split"));
    ASSERT_EQ(status(), u("Split into 256 non-overlapping subnets."));
    QApplication::processEvents();
    EXPECT_LE(calc.extra.inner->width(), view);
    ASSERT_NE(list(), nullptr);
    EXPECT_LE(list()->width(), view);
}
