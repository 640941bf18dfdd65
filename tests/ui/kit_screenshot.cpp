// Renders a demo window of the kit to PNGs: kit_screenshot <folder>.
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "tarnkit/ui.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;

namespace {

// Pending events run first because a newly built or resized window still has layout work queued;
// grabbing at once could catch the old geometry. An existing file of the same name is overwritten.
void save(QWidget* window, const QString& folder, const QString& name) {
    QApplication::processEvents();
    window->grab().save(QDir(folder).filePath(name));
}

// One card with a widget of each factory.
void factory_card(QWidget* parent) {
    QFrame* row = ui::pack(ui::frame(parent, theme::GROUND), {.fill = ui::Fill::x});
    QFrame* left = ui::card(row);
    left->setFixedSize(470, 250);
    ui::pack(left, {.side = ui::Side::left, .anchor = ui::Anchor::n});
    QFrame* inside =
        ui::pack(ui::frame(left, theme::CARD), {.fill = ui::Fill::x, .padx = 16, .pady = 12});
    ui::pack(ui::heading(inside, "Factories"), {.anchor = ui::Anchor::w});
    ui::pack(ui::label(inside, "A label in INK_3, FONT_SUB", theme::INK_3, theme::FONT_SUB),
             {.anchor = ui::Anchor::w, .pady = {2, 6}});
    ui::field(inside, "HOST NAME", "gateway.example", 32);
    ui::field(inside, "PASSWORD", "secret", 32, QChar(0x2022));
    QFrame* buttons =
        ui::pack(ui::frame(inside, theme::CARD), {.fill = ui::Fill::x, .pady = {10, 0}});
    ui::pack(ui::button(
                 buttons, "Primary", [] {}, true),
             {.side = ui::Side::left});
    ui::pack(ui::button(buttons, "Ordinary", [] {}), {.side = ui::Side::left, .padx = {8, 0}});
    ui::pack(ui::button(
                 buttons, "Danger", [] {}, false, true),
             {.side = ui::Side::left, .padx = {8, 0}});
    QPushButton* off = ui::button(buttons, "Disabled", [] {});
    // Disabled through the plain Qt call, so this button shows how the kit's style draws that
    // state.
    off->setEnabled(false);
    ui::pack(off, {.side = ui::Side::left, .padx = {8, 0}});

    // The factory hands back two widgets: the outer box is what gets packed into the row, while
    // the text goes into the inner one.
    auto [box, text] = ui::mono_box(row, 10, "word");
    text->setPlainText(
        "mono_box: CARD_2 with a LINE border, INK_2 text in MONO.\n"
        "10.0.0.0/8      private (RFC 1918)\n172.16.0.0/12   private (RFC 1918)\n"
        "192.168.0.0/16  private (RFC 1918)\n");
    ui::pack(box,
             {.side = ui::Side::left, .fill = ui::Fill::both, .expand = true, .padx = {12, 0}});
}

// Every size of the window icon side by side, as Qt's ico reader reads them.
void save_icon(const QString& folder) {
    // Going through UTF-16 keeps non-ASCII characters in the path intact whatever the platform's
    // native path encoding is.
    QImageReader reader(QString::fromStdU16String(ui::resource("icon.ico").u16string()), "ico");
    // Four images side by side need five gaps of 12: 352 + 60 = 412 wide, and 256 + 24 = 280 high.
    // An icon with more or larger sizes would be clipped at the edge, so these sums must follow
    // the icon file.
    QImage sheet(16 + 32 + 48 + 256 + 5 * 12, 256 + 24, QImage::Format_ARGB32);
    sheet.fill(theme::GROUND);
    QPainter painter(&sheet);
    int x = 12;
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        painter.drawImage(x, 12, image);
        // The next image starts 12 pixels after this one ends: a 16-pixel image drawn at 12 puts
        // its neighbour at 40.
        x += image.width() + 12;
    }
    // Painting has to be finished before the sheet is written out.
    painter.end();
    sheet.save(QDir(folder).filePath("kit_icon.png"));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first. A value already set wins; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Read after the application object exists, since Qt removes the options it recognises from
    // argc and argv. What remains first is the folder, or the current directory if nothing
    // remains.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates missing parents too, because saving an image does not create folders.
    QDir().mkpath(folder);

    ui::App app("Kit Demo", "Every piece of the window kit, in one window.", 1040, 900);
    app.badge("Offline", theme::GOOD);
    app.badge("v1.0.0", theme::CYAN);
    factory_card(app.body);

    ui::Scroller scroller =
        ui::Scroller(app.body).pack({.fill = ui::Fill::both, .expand = true, .pady = {14, 0}});
    ui::finding_row(scroller.inner, "critical", "Telnet is open to the internet",
                    "Port 23 answers on the public address; everything typed crosses the "
                    "network in clear text.",
                    "Close port 23 and use SSH.", "23/tcp open telnet");
    ui::finding_row(scroller.inner, "high", "TLS certificate expires in 5 days",
                    "The certificate for www.example.com ends on 2027-01-01.",
                    "Renew the certificate.");
    ui::finding_row(scroller.inner, "medium", "Directory listing enabled",
                    "The web server lists the files of /backup/.", {}, 0);
    ui::finding_row(scroller.inner, "notice", "IPv6 is not configured", "", {},
                    QVariantList{"eth0", "eth1"});
    // The capital H sets this word apart from the "high" used above.
    ui::finding_row(scroller.inner, "High", "An unknown severity word", "Shows INK_3.");
    for (int i = 0; i < 12; ++i) {
        ui::pack(ui::label(scroller.inner, QStringLiteral("Content line %1").arg(i + 1)),
                 {.anchor = ui::Anchor::w, .pady = {2, 2}});
    }
    // The count is typed by hand and matches the five finding rows above; change both together.
    app.say("Kit demo ready \u2014 5 findings", theme::GOOD);
    save(app.root, folder, "kit_demo.png");
    save_icon(folder);

    // The same widgets are laid out again in less space; the events run inside save apply the new
    // size before the second grab.
    app.root->resize(880, 600);
    save(app.root, folder, "kit_demo_small.png");
    return 0;
}
