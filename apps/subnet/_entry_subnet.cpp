/*
 * Builds the calculator's window and connects its three entries to the subnet arithmetic. Text
 * typed in the network entry reaches calculate(), which describes it into `main`, while split()
 * and fit() put their results in `extra`. Each runs its call through attempt(), which marks the
 * entry at fault when the input is refused. Two pieces of state tie the methods together: _shown
 * lists the captions and values on display for the copy menu, and _tool_refused remembers the
 * network text that a tool turned down, so that describing it again leaves the mark in place.
 */
#include "apps/subnet/_entry_subnet.hpp"

#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "apps/subnet/description_grid.hpp"
#include "apps/subnet/subnet_list.hpp"
#include "tarnkit/ip.hpp"
#include "tarnkit/subnet.hpp"

namespace {

namespace theme = tarnkit::theme;
namespace ui = tarnkit::ui;
namespace subnet = tarnkit::subnet;
using ui::Anchor;
using ui::Fill;
using ui::Pad;
using ui::Side;

// Describes the network entry after every key release, and after every change
// of its text that no key press makes: a paste from the context menu or with
// the middle button, a drop, undo and redo from the menu, an input method's
// commit. A change made while a key is down is left to that key's release.
class EntryWatcher : public QObject {
  public:
    // The entry is the parent, so the watcher is destroyed with it and needs no other owner.
    EntryWatcher(QLineEdit* entry, std::function<void()> describe)
        : QObject(entry), _describe(std::move(describe)) {
        entry->installEventFilter(this);
        // textEdited comes only from the user's changes, not from setText(). Code that sets the
        // entry's text has to call calculate() itself.
        connect(entry, &QLineEdit::textEdited, this, [this] {
            if (!_key_down) _describe();
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                // Typing a character runs as press, textEdited, release. The flag makes the
                // textEdited in between do nothing, so one key gives one description.
                _key_down = true;
                break;
            case QEvent::KeyRelease:
                _key_down = false;
                // Runs for every key, also one that leaves the text as it was, such as an arrow.
                // Describing must therefore bear being repeated on the same text.
                _describe();
                break;
            case QEvent::FocusOut:  // the release goes elsewhere
                // Without this the flag would stay set after, say, Tab moved the focus away, and a
                // later paste with the mouse would not be described.
                _key_down = false;
                break;
            default:
                break;
        }
        // The base class lets the event through, so the entry still handles the key itself.
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> _describe;
    bool _key_down = false;
};

// Ctrl+C in a selectable label: copies its selection and says so.
class CopyWatcher : public QObject {
  public:
    // One watcher serves all the selectable labels; _selectable() installs it on each of them.
    CopyWatcher(QObject* parent, std::function<void(const QString&)> copy)
        : QObject(parent), _copy(std::move(copy)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label != nullptr && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) &&
            label->hasSelectedText()) {
            _copy(label->selectedText());
            // Stops the event here, so the label does not copy a second time by itself. Without a
            // selection, the key goes on to the label as usual.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void(const QString&)> _copy;
};

// The caption and value that a widget of the description holds: what "Copy
// <caption>" copies after a right-click on it.
using Shown = std::pair<QString, QString>;
// The dynamic property under which a value's label, and the grid cell around it, carry their Shown
// pair. description_menu() looks for it by this name.
constexpr const char* SHOWN = "description_value";

// The registry line's value: the entry that holds the network, the one block
// it holds, or how many it holds; none when it touches no entry.
std::optional<QString> registry_value(const tarnkit::ip::Network& network) {
    const tarnkit::ip::RegistryMatch match = tarnkit::ip::registry_entry(network);
    // Reads match.entry, so it may be called only once a test below has shown that there is one.
    const auto name = [&] {
        return QString::fromUtf8(match.entry->name.data(),
                                 static_cast<qsizetype>(match.entry->name.size())) +
               QStringLiteral(", ") +
               QString::fromUtf8(match.entry->rfc.data(),
                                 static_cast<qsizetype>(match.entry->rfc.size()));
    };
    // The order matters: a network inside an entry is named by that entry alone, and "includes" is
    // for an entry that lies within the network. The count is used only when there is no single
    // entry to name.
    if (match.inside) return name();
    if (match.entry != nullptr) return QStringLiteral("includes ") + name();
    if (match.blocks > 1)
        return QStringLiteral("spans ") +
               ui::qstring(subnet::counted(match.blocks, "special-purpose block"));
    return std::nullopt;
}

// The reverse-zone line's caption and value: "Reverse zone" and the zone, or
// "Reverse zones" and "16, 16.172.in-addr.arpa to 31.172.in-addr.arpa"; an
// empty value for none.
std::pair<QString, QString> reverse_zones_value(const std::vector<std::string>& zones) {
    // Gives two empty strings, and the caller leaves the line out when the second is empty.
    if (zones.empty()) return {};
    if (zones.size() == 1) return {QStringLiteral("Reverse zone"), ui::qstring(zones.front())};
    // Names only the ends of the list, so the zones must come in order for "to" to be true.
    return {QStringLiteral("Reverse zones"),
            QStringLiteral("%1, %2 to %3")
                .arg(ui::qstring(subnet::grouped(zones.size())), ui::qstring(zones.front()),
                     ui::qstring(zones.back()))};
}

// A caption as it reads inside a sentence: "netmask", but "CIDR".
QString in_sentence(const QString& caption) {
    // A caption that upper-casing leaves unchanged is taken for an abbreviation: "IANA" stays,
    // "First usable" becomes "first usable".
    return caption == caption.toUpper() ? caption : caption.toLower();
}

// Runs one call into the arithmetic. A refusal goes to the status line in BAD
// and under the entry that `refused` names, and gives nothing back.
template <class Call, class Refused>
auto attempt(ui::App& app, Call call, Refused refused) -> std::optional<decltype(call())> {
    // Only InputError counts as a refusal; other exceptions pass through to the caller. `refused`
    // is a function rather than an entry because finding the one at fault can take work, and it
    // runs only after a refusal.
    try {
        return call();
    } catch (const tarnkit::InputError& error) {
        const QString message = QString::fromUtf8(error.what());
        app.say(message, theme::BAD);
        ui::show_refusal(refused(), message);
        return std::nullopt;
    }
}

// Whether the tools read `text` as a network (they read it as typed, without
// the description's mask form).
bool tools_read(const QLineEdit* entry) {
    try {
        tarnkit::ip::read_network(entry->text().toStdString());
        return true;
    } catch (const tarnkit::InputError&) {
        return false;
    }
}

// A tool card: a CARD frame with a LINE border, and inside it the content
// frame with the card's heading and its one-line description.
QFrame* tool_card(QWidget* row, const QString& title, const QString& description,
                  const ui::PackOptions& placement) {
    // The card itself is placed in the row, but the inner frame is what is returned, so the
    // caller's widgets get the padding and stand below the heading.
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
    // Holds pointers and copies no text: the description and the two count strings must outlive
    // the array.
    return {{{"Netmask", &d.netmask},
             {"Wildcard", &d.wildcard},
             {"Network", &d.network},
             {"Broadcast", &d.broadcast},
             {"First usable", &d.first},
             {"Last usable", &d.last},
             {"Usable hosts", &usable},
             {"Total addresses", &total}}};
}

// The entries, each with the button that Enter there presses: what they do,
// as their tooltips and the help tell it, and the keys come from here.
struct EnterKey {
    // Pointers to members, so that the table can be a constant made before there is a calculator.
    // The constructor applies them to its own object, and the help uses only the texts.
    QLineEdit* Calculator::*entry;
    void (Calculator::*run)();
    const char* field;  // the entry as the tooltips and the help name it
    const char* does;   // what Enter there does, as the help tells it
    const char* entry_tip;
    const char* button_tip;
};
// A row added here needs its button at the same index of the constructor's `buttons`. That array
// takes its size from this table and starts out null.
constexpr EnterKey ENTER_KEYS[] = {
    {&Calculator::entry, &Calculator::calculate, "the network",
     "Describe the network (as every key there does)",
     "The network to describe, described as you type", "Describe the network in the entry"},
    {&Calculator::new_prefix, &Calculator::split, "\"into /\"", "Split the network",
     "The prefix length of the subnets to split the network into",
     "List every subnet of that prefix length inside the network"},
    {&Calculator::hosts, &Calculator::fit, "\"hosts\"", "Work out the block for that many hosts",
     "How many hosts the block must hold",
     "Find the smallest block at the network's start that holds that many hosts"},
};
// The tooltip of the split's list.
constexpr const char* SUBNETS_TIP =
    "The subnets: click or use the arrow keys to select rows, Ctrl+C to copy them; right-click "
    "for more";

// The calculator's help: how a network is written, the tools, the keys.
ui::Help calculator_help() {
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    std::vector<ui::HelpLine> keys;
    // The Enter keys are listed from the table the constructor connects them by, so the help
    // follows a change made there.
    for (const EnterKey& key : ENTER_KEYS)
        keys.push_back({ui::enter_text() + s(" in ") + s(key.field), s(key.does)});
    keys.push_back({s("Tab, Shift+Tab"), s("Go to the next control, or the one before")});
    keys.push_back({s("Enter, double-click"), s("On a row of a split: describe that subnet")});
    for (const ui::HelpLine& line : ui::row_list_keys_help())
        keys.push_back(line);
    for (const ui::HelpLine& line : ui::window_keys_help())
        keys.push_back(line);
    return {{
        {s("Writing a network"),
         {{s("192.168.1.0/24"), s("A network: its address, a slash and the prefix length")},
          {s("10.0.0.5/24"),
           s("An address with the prefix length of its network: that network, host bits noted")},
          {s("10.0.0.5 255.255.255.0"),
           s("An address and a dotted netmask, also written 10.0.0.5/255.255.255.0")},
          {s("10.0.0.5"), s("A single address: a /32, or a /128 in IPv6")},
          {s("2001:db8::/48"), s("IPv6, written the same ways but for the netmask")},
          {{},
           s("A backslash serves for the slash. Split and Work it out read the network "
             "with a slash or as a single address, never in the netmask form.")}}},
        {s("Splitting and fitting"),
         {{s("into /26"),
           s("Split lists every subnet of that longer prefix length inside the network")},
          {s("500 hosts"),
           s("Work it out finds the smallest block at the network's start that holds them")},
          {{},
           s("Right-click a value of the description or a row of the subnets to copy it; "
             "Ctrl+C copies what is selected.")}}},
        {s("Keys"), std::move(keys)},
        {s("Data"),
         {{{},
           s("The calculator keeps nothing: it reads no file but its icon, writes none, "
             "and starts afresh each time.")}}},
    }};
}

}  // namespace

// The order of the steps counts, because the closing calculate() uses nearly all that is made
// before it: the entry, `main`, and the watcher that goes on each value's label.
Calculator::Calculator()
    : app(QStringLiteral("Subnet Calculator"),
          QStringLiteral("IPv4 and IPv6. No connection needed, ever."), 1000, 740),
      extra(app.body) {
    app.badge(QStringLiteral("Offline"), theme::GOOD);
    // A selection is both what is copied and what the status line names, hence `text` twice.
    _copy_watcher = new CopyWatcher(app.root, [this](const QString& text) { _copy(text, text); });

    QFrame* bar =
        ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x, .pady = Pad{0, 12}});
    entry = ui::entry(bar, 32);
    entry->setObjectName(QStringLiteral("network"));
    entry->setText(QStringLiteral("192.168.1.0/24"));
    ui::pack(entry, {.side = Side::left, .ipady = 5});
    entry->setAccessibleName(QStringLiteral("Network"));
    // Attached after the first text is set. setText() would not have set it off in any case, which
    // is why the constructor describes that text itself at its end.
    new EntryWatcher(entry, [this] { calculate(); });
    // The buttons that Enter in the entries presses, in ENTER_KEYS' order.
    std::array<QPushButton*, std::size(ENTER_KEYS)> buttons{};
    buttons[0] = ui::pack(ui::button(
                              bar, QStringLiteral("Calculate"), [this] { calculate(); }, true),
                          {.side = Side::left, .padx = 8});
    ui::pack(
        ui::label(bar, QStringLiteral("Accepts 10.0.0.0/24, 10.0.0.5/24 or 10.0.0.5 255.255.255.0"),
                  theme::INK_3, theme::FONT_SUB),
        {.side = Side::left, .padx = 8});

    main = ui::pack(ui::frame(app.body, theme::GROUND), {.fill = Fill::x});
    main->setObjectName(QStringLiteral("description"));
    main->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point comes in the coordinates of `main`, which is what description_menu() expects for
    // its childAt() and what mapToGlobal() turns into a place on the screen.
    QObject::connect(main, &QWidget::customContextMenuRequested, main, [this](QPoint point) {
        QMenu* menu = description_menu(point);
        // popup() returns while the menu is still open, so the menu cannot be deleted here and
        // does it itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(main->mapToGlobal(point));
    });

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
    new_prefix->setAccessibleName(QStringLiteral("New prefix length"));
    ui::pack(new_prefix, {.side = Side::left, .padx = 6, .ipady = 3});
    // The tools' entries are read when their button is pressed: a refusal's
    // mark goes as soon as the text is mended.
    QObject::connect(new_prefix, &QLineEdit::textEdited, new_prefix,
                     [this] { ui::clear_refusal(new_prefix); });
    buttons[1] = ui::pack(ui::button(split_row, QStringLiteral("Split"), [this] { split(); }),
                          {.side = Side::left});

    QFrame* fit_card =
        tool_card(tools, QStringLiteral("Fit a number of hosts"),
                  QStringLiteral("Smallest subnet that holds this many."),
                  {.side = Side::left, .fill = Fill::both, .expand = true, .padx = Pad{12, 0}});
    QFrame* fit_row = ui::pack(ui::frame(fit_card, theme::CARD), {.fill = Fill::x});
    hosts = ui::entry(fit_row, 8);
    hosts->setObjectName(QStringLiteral("hosts"));
    hosts->setText(QStringLiteral("500"));
    hosts->setAccessibleName(QStringLiteral("Number of hosts"));
    ui::pack(hosts, {.side = Side::left, .ipady = 3});
    QObject::connect(hosts, &QLineEdit::textEdited, hosts, [this] { ui::clear_refusal(hosts); });
    ui::pack(ui::label(fit_row, QStringLiteral(" hosts"), theme::INK_2, theme::FONT),
             {.side = Side::left, .padx = Pad{4, 8}});
    buttons[2] = ui::pack(ui::button(fit_row, QStringLiteral("Work it out"), [this] { fit(); }),
                          {.side = Side::left});

    extra.pack({.fill = Fill::both, .expand = true, .pady = Pad{14, 0}});
    extra.inner->setObjectName(QStringLiteral("results"));
    // Made first, the results area is moved after the tools, so that screen
    // readers meet the window's parts in the order shown.
    extra.outer->raise();

    for (std::size_t i = 0; i < std::size(ENTER_KEYS); ++i) {
        const EnterKey& key = ENTER_KEYS[i];
        QLineEdit* field = this->*key.entry;
        // Enter calls the method that the button calls instead of clicking the button. `run` is
        // copied out of the table's row, so the handler keeps nothing of the loop.
        ui::on_enter(field, [this, run = key.run] { (this->*run)(); });
        ui::set_tip(field, QString::fromUtf8(key.entry_tip), ui::enter_text());
        ui::set_tip(buttons[i], QString::fromUtf8(key.button_tip),
                    ui::enter_text() + QStringLiteral(" in ") + QString::fromUtf8(key.field));
    }
    app.set_help(calculator_help);

    // Fills the description for the text set above. It has to wait until the widgets are in place.
    calculate();
    entry->setFocus(Qt::OtherFocusReason);
}

void Calculator::calculate() {
    const auto found = attempt(
        app, [&] { return subnet::describe(entry->text().toStdString()); },
        [this] {
            // The description itself now refuses the text, so its message takes the place of a
            // tool's, and no tool's mark is left to preserve.
            _tool_refused.clear();
            return entry;
        });
    if (found) return show_description(*found);
    // The area keeps the height of the last description, so that the tools
    // below stay where they are until the text reads again.
    const int kept = std::max(main->minimumHeight(), main->sizeHint().height());
    ui::clear(main);
    main->setMinimumHeight(kept);
    // Emptied along with the labels, so that "Copy all" is not offered for values no longer on
    // screen.
    _shown.clear();
}

void Calculator::show_description(const subnet::NetworkDescription& d) {
    // A tool's refusal of the network stays until the text changes.
    if (_tool_refused.isNull() || entry->text() != _tool_refused) {
        ui::clear_refusal(entry);
        _tool_refused = QString();
    }
    ui::clear(main);
    // Gives up the height that calculate() held on to, so that the area fits the new description.
    main->setMinimumHeight(0);
    // Filled again by _value_label() as the labels below are made, so their order here is the
    // order of the lines in "Copy all".
    _shown.clear();
    QFrame* box = ui::pack(ui::frame(main, theme::CARD, theme::LINE), {.fill = Fill::x});
    QFrame* content =
        ui::pack(ui::frame(box, theme::CARD), {.fill = Fill::x, .padx = 20, .pady = 16});

    QFrame* head = ui::pack(ui::frame(content, theme::CARD), {.fill = Fill::x});
    // The CIDR must stay the first value made: "Copy all" names the description by the first entry
    // of _shown.
    ui::pack(_value_label(ui::label(head, ui::qstring(d.cidr), theme::INK, theme::FONT_XL),
                          QStringLiteral("CIDR"), ui::qstring(d.cidr)),
             {.side = Side::left});
    ui::pack(_value_label(ui::label(head, ui::qstring(d.kind),
                                    d.is_private ? theme::AMBER : theme::CYAN, theme::MONO),
                          QStringLiteral("Kind"), ui::qstring(d.kind)),
             {.side = Side::left, .padx = 14})
        ->setObjectName(QStringLiteral("kind"));
    const QString version = QStringLiteral("IPv%1").arg(d.version);
    ui::pack(_value_label(ui::label(head, version, theme::INK_3, theme::MONO),
                          QStringLiteral("Version"), version),
             {.side = Side::right});
    if (const auto registry = registry_value(d.value))
        _fact_line(content, QStringLiteral("IANA: ") + *registry, QStringLiteral("IANA"), *registry,
                   QStringLiteral("registry"));
    if (const auto [caption, zones] = reverse_zones_value(d.reverse_zones); !zones.isEmpty())
        _fact_line(content, caption + QStringLiteral(": ") + zones, caption, zones,
                   QStringLiteral("reverse_zones"));
    if (!d.embedded.empty()) {
        const QString embedded = ui::qstring(d.embedded);
        _fact_line(content, embedded, QStringLiteral("Embedded"), embedded,
                   QStringLiteral("embedded"));
    }
    if (d.address != d.network) {
        const QString address = ui::qstring(d.address);
        _fact_line(content, QStringLiteral("Address %1, host bits set").arg(address),
                   QStringLiteral("Address"), address, QStringLiteral("host_bits"));
    }

    // A plain widget: its cells lie on the content's CARD.
    QWidget* grid = ui::pack(new QWidget(content), {.fill = Fill::x, .pady = Pad{14, 0}});
    // Named variables and not temporaries, because cells() keeps pointers to them for as long as
    // the loop runs.
    const std::string usable = subnet::grouped(d.usable);
    const std::string total = subnet::grouped(d.total);
    grid->setObjectName(QStringLiteral("grid"));
    auto* layout = new DescriptionGrid(grid);
    for (const auto& [caption, value] : cells(d, usable, total)) {
        // Each caption and value share a small frame, which gives the grid one widget to place and
        // the context menu a common parent to find.
        QFrame* cell = ui::frame(grid, theme::CARD);
        layout->addWidget(cell);
        const QString name = QString::fromUtf8(caption);
        ui::pack(ui::label(cell, name.toUpper(), theme::INK_3, theme::MONO_S),
                 {.fill = Fill::x, .anchor = Anchor::w});
        QLabel* shown =
            ui::pack(_value_label(ui::label(cell, ui::qstring(*value), theme::INK, theme::MONO_L),
                                  name, ui::qstring(*value)),
                     {.fill = Fill::x, .anchor = Anchor::w});
        // A right-click on the caption is about the value under it.
        cell->setProperty(SHOWN, shown->property(SHOWN));
    }

    // The line is left out both when there is no mask text at all and when it is empty.
    if (d.binary_mask && !d.binary_mask->empty()) {
        ui::pack(_value_label(
                     ui::label(content,
                               QStringLiteral("mask in binary   ") + ui::qstring(*d.binary_mask),
                               theme::INK_3, theme::MONO_S),
                     QStringLiteral("Mask in binary"), ui::qstring(*d.binary_mask)),
                 {.anchor = Anchor::w, .pady = Pad{6, 0}})
            ->setObjectName(QStringLiteral("binary_mask"));
    }
    if (d.version == 4 && d.prefix >= 31) {
        const QString text = QStringLiteral(
                                 "A /%1 has no network or broadcast address to reserve, so every "
                                 "address in it is usable (RFC 3021).")
                                 .arg(d.prefix);
        QLabel* note = _value_label(ui::label(content, text, theme::CYAN, theme::FONT_SUB),
                                    QStringLiteral("Note"), text);
        note->setObjectName(QStringLiteral("rfc3021"));
        ui::set_wrap(note, 880);
        ui::pack(note, {.anchor = Anchor::w, .pady = Pad{8, 0}});
    }

    app.say(QStringLiteral("%1 \u2014 %2 usable addresses")
                .arg(ui::qstring(d.cidr), ui::qstring(usable)),
            theme::GOOD);
}

// A value of the description: selectable, copied with Ctrl+C, and listed in
// the description's values under `caption`; its own context menu gives way
// to the description's, which finds the caption and value on the label.
QLabel* Calculator::_value_label(QLabel* label, const QString& caption, const QString& value) {
    _selectable(label);
    label->setContextMenuPolicy(Qt::NoContextMenu);
    // emplace_back() gives a reference into _shown, and the QVariant takes a copy of the pair. The
    // label's copy therefore stays good when the list grows and moves its entries.
    label->setProperty(SHOWN, QVariant::fromValue(_shown.emplace_back(caption, value)));
    return label;
}

QLabel* Calculator::_fact_line(QWidget* content, const QString& text, const QString& caption,
                               const QString& value, const QString& name) {
    QLabel* line = ui::pack(
        _value_label(ui::label(content, text, theme::INK_3, theme::MONO_S), caption, value),
        {.anchor = Anchor::w, .pady = Pad{4, 0}});
    line->setObjectName(name);
    return line;
}

QLabel* Calculator::_selectable(QLabel* label) {
    // The fit's results use this directly. Their text can be selected and copied, but they are not
    // part of the description and stay out of _shown.
    ui::make_selectable(label);
    label->installEventFilter(_copy_watcher);
    return label;
}

QString Calculator::description_text() const {
    QStringList lines;
    for (const auto& [caption, value] : _shown)
        lines << caption + QStringLiteral(": ") + value;
    return lines.join(QLatin1Char('\n'));
}

QMenu* Calculator::description_menu(QPoint point) {
    QMenu* menu = ui::menu(main);
    QVariant held;
    // Climbs from the widget under the pointer to the first that carries a pair, stopping at
    // `main`. A click on the caption "NETMASK" finds nothing on that label, then the pair on its
    // cell, and offers "Copy netmask". On empty ground `held` stays invalid and only "Copy all" is
    // added.
    for (QWidget* w = main->childAt(point); w != nullptr && w != main && !held.isValid();
         w = w->parentWidget())
        held = w->property(SHOWN);
    if (held.isValid()) {
        const auto [caption, value] = held.value<Shown>();
        // The handler takes copies of the caption and value, so the item still copies what it was
        // opened on if the description is rebuilt while the menu is up.
        QObject::connect(menu->addAction(QStringLiteral("Copy ") + in_sentence(caption)),
                         &QAction::triggered, menu, [this, caption = caption, value = value] {
                             _copy(value, QStringLiteral("the ") + in_sentence(caption) +
                                              QLatin1Char(' ') + value);
                         });
    }
    QAction* all = menu->addAction(QStringLiteral("Copy all"));
    // The handler below reads the first entry of _shown, which an empty list does not have.
    all->setEnabled(!_shown.empty());
    QObject::connect(all, &QAction::triggered, menu, [this] {
        _copy(description_text(), QStringLiteral("the description of ") + _shown.front().second);
    });
    return menu;
}

void Calculator::_copy(const QString& text, const QString& what) {
    QGuiApplication::clipboard()->setText(text);
    app.say(QStringLiteral("Copied ") + what, theme::GOOD);
}

QLineEdit* Calculator::_refused_by_tool(QLineEdit* own) {
    // Called after a tool's refusal to settle which entry gets the mark. If the network reads by
    // itself, the fault is put down to the tool's own entry.
    if (tools_read(entry)) return own;
    // Kept so that show_description() can tell this very text from a changed one. The comparison
    // is with the text as typed, spaces included.
    _tool_refused = entry->text();
    return entry;
}

void Calculator::_tool_read(QLineEdit* own) {
    ui::clear_refusal(own);
    // The network entry's mark is removed only if a tool put it there, which a text that is not
    // null tells.
    if (!_tool_refused.isNull()) {
        ui::clear_refusal(entry);
        _tool_refused = QString();
    }
}

void Calculator::split() {
    // The last result goes before the new input is read, so a refused split does not leave an
    // older list under the entries.
    extra.clear();
    auto subnets = attempt(
        app,
        [&] {
            return subnet::split(entry->text().toStdString(), new_prefix->text().toStdString());
        },
        [this] { return _refused_by_tool(new_prefix); });
    if (!subnets) return;
    _tool_read(new_prefix);
    // Taken now, because the subnets are moved into the list further down and the status line
    // needs the count after that.
    const auto count = static_cast<qsizetype>(subnets->size());
    // The new prefix as typed, after the one slash: "26" and "/26" alike.
    const QString typed = new_prefix->text();
    // Only the test is trimmed; the text appears as typed. "26" gives "subnets of /26", and "/26"
    // gives the same without a second slash.
    const QString slash =
        typed.trimmed().startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    ui::pack(
        ui::label(extra.inner, QStringLiteral("%1 subnets of %2%3").arg(count).arg(slash, typed),
                  theme::INK, theme::FONT_B),
        {.anchor = Anchor::w, .pady = Pad{0, 8}})
        ->setObjectName(QStringLiteral("split_header"));
    auto* list = ui::pack(new SubnetList(extra.inner, std::move(*subnets)), {.fill = Fill::x});
    ui::set_tip(list, QString::fromUtf8(SUBNETS_TIP));
    // The list is the context of both connections, so they end when the results are cleared and
    // the list is destroyed.
    QObject::connect(list, &SubnetList::copied, list, [this](int rows) {
        app.say(QStringLiteral("Copied ") + ui::qstring(subnet::counted(rows, "row")), theme::GOOD);
    });
    // Enter or a double-click on a row describes its subnet; the list stays.
    QObject::connect(list, &SubnetList::activated, list, [this, list](int row) {
        // `row` indexes the list's own records. Setting the text does not set off the entry's
        // watcher, so calculate() follows. It touches only the description, and the list with its
        // selection is left alone.
        entry->setText(ui::qstring(list->records()[static_cast<std::size_t>(row)].cidr));
        calculate();
    });
    app.say(QStringLiteral("Split into %1 non-overlapping subnets.").arg(count), theme::GOOD);
}

void Calculator::fit() {
    extra.clear();
    const auto found = attempt(
        app, [&] { return subnet::fit(entry->text().toStdString(), hosts->text().toStdString()); },
        [this] { return _refused_by_tool(hosts); });
    if (!found) return;
    // Comes only after a fit that worked, and takes away marks left by an earlier refusal.
    _tool_read(hosts);
    const subnet::NetworkDescription& d = *found;
    // The block found holds at least the hosts asked for, so the difference is not negative: 500
    // hosts in a block with 510 usable addresses leave 10. The entry is read a second time here
    // because the description does not carry the number asked for.
    const subnet::Count spare = d.usable - subnet::host_count(hosts->text().toStdString());

    QFrame* box = ui::pack(ui::frame(extra.inner, theme::CARD, theme::GOOD), {.fill = Fill::x});
    box->setObjectName(QStringLiteral("fit_box"));
    QFrame* content =
        ui::pack(ui::frame(box, theme::CARD), {.fill = Fill::x, .padx = 18, .pady = 14});
    ui::pack(_selectable(ui::label(content, ui::qstring(d.cidr), theme::GOOD, theme::FONT_L)),
             {.anchor = Anchor::w});
    // The number of hosts is shown as it was typed, while the other two counts are grouped. All
    // three go into one arg() call, so the typed text is not searched for markers.
    ui::pack(_selectable(ui::label(
                 content,
                 QStringLiteral("Holds %1 usable addresses \u2014 enough for %2, with %3 spare.")
                     .arg(ui::qstring(subnet::grouped(d.usable)), hosts->text(),
                          ui::qstring(subnet::grouped(spare))),
                 theme::INK_2, theme::FONT)),
             {.anchor = Anchor::w, .pady = Pad{4, 0}});
    ui::pack(
        _selectable(ui::label(
            content, QStringLiteral("%1  \u00b7  %2").arg(ui::qstring(d.netmask), range_text(d)),
            theme::CYAN, theme::MONO)),
        {.anchor = Anchor::w, .pady = Pad{6, 0}});
    app.say(QStringLiteral("Smallest fit: ") + ui::qstring(d.cidr), theme::GOOD);
}
