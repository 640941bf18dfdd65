// The lines of the description under its head row, after the registry line:
// the network's reverse zones, what its bits embed and the typed address when
// its host bits are set; and the split card's prefix typed with its slash.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "tarnkit/subnet.hpp"
#include "tests/calculator/calculator_fixture.hpp"

namespace theme = tarnkit::theme;
namespace subnet = tarnkit::subnet;

namespace {

// The lines under the head row, by object name, in the order they come.
const char* const FACT_LINES[] = {"registry", "reverse_zones", "embedded", "host_bits"};

// The zones "first.172.in-addr.arpa" to "last.172.in-addr.arpa".
std::vector<std::string> zones_of_172(int first, int last) {
    std::vector<std::string> out;
    for (int octet = first; octet <= last; ++octet)
        out.push_back(std::to_string(octet) + ".172.in-addr.arpa");
    return out;
}

struct Facts {
    const char* typed;
    std::vector<std::string> zones;
    const char* embedded;
    // The texts of the lines of FACT_LINES, null for a line not shown.
    std::vector<const char*> lines;
    // Their "Caption: value" lines in the copy of the whole description.
    std::vector<const char*> copied;
    // The first action of a right-click on the line shown last, and what it copies.
    const char* action;
    const char* value;
};

}  // namespace

// Each line in INK_3 and MONO_S, one under the other between the head row and
// the grid, only where the record has something to show; each copied alone,
// and with the rest of the description.
TEST_F(CalculatorTest, FactLinesShowTheRecordsZonesEmbeddedAddressAndHostBits) {
    const std::vector<Facts> cases = {
        {"192.168.10.0/24",
         {"10.168.192.in-addr.arpa"},
         "",
         {"IANA: Private-Use, RFC 1918", "Reverse zone: 10.168.192.in-addr.arpa", nullptr, nullptr},
         {"IANA: Private-Use, RFC 1918", "Reverse zone: 10.168.192.in-addr.arpa"},
         "Copy reverse zone",
         "10.168.192.in-addr.arpa"},
        {"172.16.0.0/12",
         zones_of_172(16, 31),
         "",
         {"IANA: Private-Use, RFC 1918",
          "Reverse zones: 16, 16.172.in-addr.arpa to 31.172.in-addr.arpa", nullptr, nullptr},
         {"IANA: Private-Use, RFC 1918",
          "Reverse zones: 16, 16.172.in-addr.arpa to 31.172.in-addr.arpa"},
         "Copy reverse zones",
         "16, 16.172.in-addr.arpa to 31.172.in-addr.arpa"},
        {"2002:c000:204::1/48",
         {"4.0.2.0.0.0.0.c.2.0.0.2.ip6.arpa"},
         "6to4: IPv4 192.0.2.4",
         {"IANA: 6to4, RFC 3056", "Reverse zone: 4.0.2.0.0.0.0.c.2.0.0.2.ip6.arpa",
          "6to4: IPv4 192.0.2.4", "Address 2002:c000:204::1, host bits set"},
         {"IANA: 6to4, RFC 3056", "Reverse zone: 4.0.2.0.0.0.0.c.2.0.0.2.ip6.arpa",
          "Embedded: 6to4: IPv4 192.0.2.4", "Address: 2002:c000:204::1"},
         "Copy address",
         "2002:c000:204::1"},
        {"2001:db8::211:22ff:fe33:4455",
         {"8.b.d.0.1.0.0.2.ip6.arpa"},
         "from MAC 00:11:22:33:44:55",
         {"IANA: Documentation, RFC 3849", "Reverse zone: 8.b.d.0.1.0.0.2.ip6.arpa",
          "from MAC 00:11:22:33:44:55", nullptr},
         {"IANA: Documentation, RFC 3849", "Reverse zone: 8.b.d.0.1.0.0.2.ip6.arpa",
          "Embedded: from MAC 00:11:22:33:44:55"},
         "Copy embedded",
         "from MAC 00:11:22:33:44:55"},
        {"192.168.1.77 255.255.255.0",
         {},
         "",
         {"IANA: Private-Use, RFC 1918", nullptr, nullptr, "Address 192.168.1.77, host bits set"},
         {"IANA: Private-Use, RFC 1918", "Address: 192.168.1.77"},
         "Copy address",
         "192.168.1.77"},
        {"8.8.8.8", {}, "", {nullptr, nullptr, nullptr, nullptr}, {}, nullptr, nullptr},
    };
    for (const Facts& c : cases) {
        SCOPED_TRACE(c.typed);
        subnet::NetworkDescription d = subnet::describe(c.typed);
        d.reverse_zones = c.zones;
        d.embedded = c.embedded;
        calc.show_description(d);
        QApplication::processEvents();

        const QLabel* kind = calc.main->findChild<QLabel*>(u("kind"));
        ASSERT_NE(kind, nullptr);
        int above = kind->mapTo(calc.main, QPoint(0, kind->height())).y();
        const QLabel* last = nullptr;
        for (std::size_t i = 0; i < std::size(FACT_LINES); ++i) {
            SCOPED_TRACE(FACT_LINES[i]);
            const auto* line = calc.main->findChild<QLabel*>(u(FACT_LINES[i]));
            if (c.lines[i] == nullptr) {
                EXPECT_EQ(line, nullptr);
                continue;
            }
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), u(c.lines[i]));
            EXPECT_EQ(text_colour(line), theme::INK_3);
            EXPECT_EQ(line->font().pointSize(), theme::MONO_S.size);
            EXPECT_GE(line->mapTo(calc.main, QPoint()).y(), above);
            above = line->mapTo(calc.main, QPoint(0, line->height())).y();
            last = line;
        }
        const QWidget* grid = calc.main->findChild<QWidget*>(u("grid"));
        EXPECT_LE(above, grid->mapTo(calc.main, QPoint()).y());

        QStringList copied = {u("Version: IPv") + QString::number(d.version)};
        for (const char* line : c.copied)
            copied << u(line);
        copied << u("Netmask: ") + QString::fromStdString(d.netmask);
        EXPECT_TRUE(calc.description_text().contains(copied.join(QLatin1Char('\n'))))
            << calc.description_text().toStdString();

        if (last == nullptr) continue;
        std::unique_ptr<QMenu> menu(calc.description_menu(last->mapTo(calc.main, QPoint(2, 2))));
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), u(c.action));
        menu->actions()[0]->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), u(c.value));
    }
}

// The typed text of the network decides the host-bits line: the address as
// typed, in any form, whenever it is not the network's own address.
TEST_F(CalculatorTest, HostBitsLineFollowsTheTypedAddress) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"192.168.1.77/24", "Address 192.168.1.77, host bits set"},
        {"10.0.0.5 255.255.255.0", "Address 10.0.0.5, host bits set"},
        {"2001:DB8::1/64", "Address 2001:db8::1, host bits set"},
        {"192.168.1.0/24", nullptr},
        {"10.0.0.5", nullptr},
        {"2001:db8::/32", nullptr},
    };
    for (const auto& [typed, line] : cases) {
        SCOPED_TRACE(typed);
        type(calc.entry, u(typed));
        const auto* shown = calc.main->findChild<QLabel*>(u("host_bits"));
        if (line == nullptr) {
            EXPECT_EQ(shown, nullptr);
        } else {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text(), u(line));
        }
    }
}

// What the arithmetic gives for typed networks, as the window shows it.
TEST_F(CalculatorTest, TypedNetworksShowTheirReverseZones) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"10.0.0.0/8", "Reverse zone: 10.in-addr.arpa"},
        {"172.16.0.0/12", "Reverse zones: 16, 16.172.in-addr.arpa to 31.172.in-addr.arpa"},
        {"192.168.1.64/26", "Reverse zone: 64/26.1.168.192.in-addr.arpa"},
        {"2001:db8::/32", "Reverse zone: 8.b.d.0.1.0.0.2.ip6.arpa"},
        {"2001:db8::/50",
         "Reverse zones: 4, 0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa to "
         "3.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"},
    };
    for (const auto& [typed, line] : cases) {
        SCOPED_TRACE(typed);
        type(calc.entry, u(typed));
        const auto* shown = calc.main->findChild<QLabel*>(u("reverse_zones"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), u(line));
    }
}

// The new prefix may be typed with its slash; the header shows one slash.
TEST_F(CalculatorTest, SplitTakesThePrefixWithItsSlash) {
    for (const char* typed : {"/26", "26"}) {
        SCOPED_TRACE(typed);
        calc.entry->setText(u("192.168.1.0/24"));
        calc.new_prefix->setText(u(typed));
        press(u("Split"));
        EXPECT_NE(find_label(calc.extra.inner, u("4 subnets of /26")), nullptr);
        EXPECT_EQ(status(), u("Split into 4 non-overlapping subnets."));
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(list()->records().size(), 4u);
    }
}
