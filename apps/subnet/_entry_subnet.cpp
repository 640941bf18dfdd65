#include "apps/subnet/_entry_subnet.hpp"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "apps/subnet/description_grid.hpp"
#include "apps/subnet/subnet_list.hpp"
#include "tarnkit/subnet.hpp"

namespace {

namespace theme = tarnkit::theme;
namespace ui = tarnkit::ui;
namespace subnet = tarnkit::subnet;
using ui::Anchor;
using ui::Fill;
using ui::Pad;
using ui::Side;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Calls a function after every event of one type in the watched object and
// lets the event go on to it.
class EventWatcher : public QObject {
  public:
    EventWatcher(QObject* watched, QEvent::Type type, std::function<void()> on_event)
        : QObject(watched), _type(type), _on_event(std::move(on_event)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == _type) _on_event();
        return QObject::eventFilter(watched, event);
    }

  private:
    QEvent::Type _type;
    std::function<void()> _on_event;
};

// Runs one call into the arithmetic. A refusal goes to the status line in BAD
// and gives nothing back.
template <class Call>
auto attempt(ui::App& app, Call call) -> std::optional<decltype(call())> {
    try {
        return call();
    } catch (const tarnkit::InputError& error) {
        app.say(QString::fromUtf8(error.what()), theme::BAD);
        return std::nullopt;
    }
}

// A tool card: a CARD frame with a LINE border, and inside it the content
// frame with the card's heading and its one-line description.
QFrame* tool_card(QWidget* row, const QString& title, const QString& description,
                  const ui::PackOptions& placement) {
    QFrame* card = ui::pack(ui::frame(row, theme::CARD, theme::LINE), placement);
    QFrame* content =
        ui::pack(ui::frame(card, theme::CARD), {.fill = Fill::x, .padx = 16, .pady = 12});
    ui::pack(ui::heading(content, title), {.anchor = Anchor::w});
    ui::pack(ui::label(content, description, theme::INK_3, theme::FONT_SUB),
             {.anchor = Anchor::w, .pady = Pad{2, 6}});
    return content;
}

// The caption and value cells of the description grid, in order.
std::array<std::pair<const char*, const std::string*>, 8> cells(const subnet::NetworkDescription& d,
                                                                const std::string& usable,
                                                                const std::string& total) {
    return {{{"Netmask", &d.netmask},
             {"Wildcard", &d.wildcard},
             {"Network", &d.network},
             {"Broadcast", &d.broadcast},
             {"First usable", &d.first},
             {"Last usable", &d.last},
             {"Usable hosts", &usable},
             {"Total addresses", &total}}};
}

}  // namespace

Calculator::Calculator()
    : app(QStringLiteral("Subnet Calculator"),
          QStringLiteral("IPv4 and IPv6. No connection needed, ever."), 1000, 740),
      extra(app.body) {
    app.badge(QStringLiteral("Offline"), theme::GOOD);

    QFrame* bar =
        ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x, .pady = Pad{0, 12}});
    entry = ui::entry(bar, 32);
    entry->setObjectName(QStringLiteral("network"));
    entry->setText(QStringLiteral("192.168.1.0/24"));
    ui::pack(entry, {.side = Side::left, .ipady = 5});
    new EventWatcher(entry, QEvent::KeyRelease, [this] { calculate(); });
    ui::pack(ui::button(
                 bar, QStringLiteral("Calculate"), [this] { calculate(); }, true),
             {.side = Side::left, .padx = 8});
    ui::pack(
        ui::label(bar, QStringLiteral("Accepts 10.0.0.0/24, 10.0.0.5/24 or 10.0.0.5 255.255.255.0"),
                  theme::INK_3, theme::FONT_SUB),
        {.side = Side::left, .padx = 8});

    main = ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x});
    main->setObjectName(QStringLiteral("description"));

    QFrame* tools =
        ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x, .pady = Pad{14, 0}});

    QFrame* split_card = tool_card(tools, QStringLiteral("Split it up"),
                                   QStringLiteral("Divide the network above into equal subnets."),
                                   {.side = Side::left, .fill = Fill::both, .expand = true});
    QFrame* split_row = ui::pack(ui::frame(split_card, theme::CARD), {.fill = Fill::x});
    ui::pack(ui::label(split_row, QStringLiteral("into /"), theme::INK_2, theme::FONT),
             {.side = Side::left});
    new_prefix = ui::entry(split_row, 5);
    new_prefix->setObjectName(QStringLiteral("new_prefix"));
    new_prefix->setText(QStringLiteral("26"));
    ui::pack(new_prefix, {.side = Side::left, .padx = 6, .ipady = 3});
    ui::pack(ui::button(split_row, QStringLiteral("Split"), [this] { split(); }),
             {.side = Side::left});

    QFrame* fit_card =
        tool_card(tools, QStringLiteral("Fit a number of hosts"),
                  QStringLiteral("Smallest subnet that holds this many."),
                  {.side = Side::left, .fill = Fill::both, .expand = true, .padx = Pad{12, 0}});
    QFrame* fit_row = ui::pack(ui::frame(fit_card, theme::CARD), {.fill = Fill::x});
    hosts = ui::entry(fit_row, 8);
    hosts->setObjectName(QStringLiteral("hosts"));
    hosts->setText(QStringLiteral("500"));
    ui::pack(hosts, {.side = Side::left, .ipady = 3});
    ui::pack(ui::label(fit_row, QStringLiteral(" hosts"), theme::INK_2, theme::FONT),
             {.side = Side::left, .padx = Pad{4, 8}});
    ui::pack(ui::button(fit_row, QStringLiteral("Work it out"), [this] { fit(); }),
             {.side = Side::left});

    extra.pack({.fill = Fill::both, .expand = true, .pady = Pad{14, 0}});
    extra.inner->setObjectName(QStringLiteral("results"));

    calculate();
    entry->setFocus(Qt::OtherFocusReason);
}

void Calculator::calculate() {
    ui::clear(main);
    const auto found = attempt(app, [&] { return subnet::describe(entry->text().toStdString()); });
    if (!found) return;
    const subnet::NetworkDescription& d = *found;

    QFrame* box = ui::pack(ui::frame(main, theme::CARD, theme::LINE), {.fill = Fill::x});
    QFrame* content =
        ui::pack(ui::frame(box, theme::CARD), {.fill = Fill::x, .padx = 20, .pady = 16});

    QFrame* head = ui::pack(ui::frame(content, theme::CARD), {.fill = Fill::x});
    ui::pack(ui::label(head, qs(d.cidr), theme::INK, theme::Font{"Segoe UI", 18, true}),
             {.side = Side::left});
    ui::pack(ui::label(head, qs(d.kind), d.is_private ? theme::AMBER : theme::CYAN, theme::MONO),
             {.side = Side::left, .padx = 14})
        ->setObjectName(QStringLiteral("kind"));
    ui::pack(ui::label(head, QStringLiteral("IPv%1").arg(d.version), theme::INK_3, theme::MONO),
             {.side = Side::right});

    // A plain widget: its cells lie on the content's CARD.
    QWidget* grid = ui::pack(new QWidget(content), {.fill = Fill::x, .pady = Pad{14, 0}});
    const std::string usable = subnet::grouped(d.usable);
    const std::string total = subnet::grouped(d.total);
    grid->setObjectName(QStringLiteral("grid"));
    auto* layout = new DescriptionGrid(grid);
    for (const auto& [caption, value] : cells(d, usable, total)) {
        QFrame* cell = ui::frame(grid, theme::CARD);
        layout->addWidget(cell);
        ui::pack(ui::label(cell, QString::fromUtf8(caption).toUpper(), theme::INK_3, theme::MONO_S),
                 {.fill = Fill::x, .anchor = Anchor::w});
        ui::pack(ui::label(cell, qs(*value), theme::INK, theme::Font{"Consolas", 11}),
                 {.fill = Fill::x, .anchor = Anchor::w});
    }

    if (d.binary_mask && !d.binary_mask->empty()) {
        ui::pack(ui::label(content, QStringLiteral("mask in binary   ") + qs(*d.binary_mask),
                           theme::INK_3, theme::MONO_S),
                 {.anchor = Anchor::w, .pady = Pad{6, 0}})
            ->setObjectName(QStringLiteral("binary_mask"));
    }
    if (d.version == 4 && d.prefix >= 31) {
        QLabel* note = ui::label(content,
                                 QStringLiteral("A /%1 has no network or broadcast address to "
                                                "reserve, so every address in it is usable (RFC "
                                                "3021).")
                                     .arg(d.prefix),
                                 theme::CYAN, theme::FONT_SUB);
        note->setObjectName(QStringLiteral("rfc3021"));
        ui::set_wrap(note, 880);
        ui::pack(note, {.anchor = Anchor::w, .pady = Pad{8, 0}});
    }

    app.say(QStringLiteral("%1 \u2014 %2 usable addresses").arg(qs(d.cidr), qs(usable)),
            theme::GOOD);
}

void Calculator::split() {
    extra.clear();
    auto subnets = attempt(app, [&] {
        return subnet::split(entry->text().toStdString(), new_prefix->text().toStdString());
    });
    if (!subnets) return;
    const auto count = static_cast<qsizetype>(subnets->size());
    ui::pack(ui::label(extra.inner,
                       QStringLiteral("%1 subnets of /%2").arg(count).arg(new_prefix->text()),
                       theme::INK, theme::FONT_B),
             {.anchor = Anchor::w, .pady = Pad{0, 8}})
        ->setObjectName(QStringLiteral("split_header"));
    ui::pack(new SubnetList(extra.inner, std::move(*subnets)), {.fill = Fill::x});
    app.say(QStringLiteral("Split into %1 non-overlapping subnets.").arg(count), theme::GOOD);
}

void Calculator::fit() {
    extra.clear();
    const auto found = attempt(
        app, [&] { return subnet::fit(entry->text().toStdString(), hosts->text().toStdString()); });
    if (!found) return;
    const subnet::NetworkDescription& d = *found;
    const subnet::Count spare = d.usable - subnet::host_count(hosts->text().toStdString());

    QFrame* box = ui::pack(ui::frame(extra.inner, theme::CARD, theme::GOOD), {.fill = Fill::x});
    box->setObjectName(QStringLiteral("fit_box"));
    QFrame* content =
        ui::pack(ui::frame(box, theme::CARD), {.fill = Fill::x, .padx = 18, .pady = 14});
    ui::pack(ui::label(content, qs(d.cidr), theme::GOOD, theme::Font{"Segoe UI", 16, true}),
             {.anchor = Anchor::w});
    ui::pack(ui::label(
                 content,
                 QStringLiteral("Holds %1 usable addresses \u2014 enough for %2, with %3 spare.")
                     .arg(qs(subnet::grouped(d.usable)), hosts->text(), qs(subnet::grouped(spare))),
                 theme::INK_2, theme::FONT),
             {.anchor = Anchor::w, .pady = Pad{4, 0}});
    ui::pack(ui::label(content, QStringLiteral("%1  \u00b7  %2").arg(qs(d.netmask), range_text(d)),
                       theme::CYAN, theme::MONO),
             {.anchor = Anchor::w, .pady = Pad{6, 0}});
    app.say(QStringLiteral("Smallest fit: ") + qs(d.cidr), theme::GOOD);
}
