// Finding rows, the file dialogs and message boxes.
#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "tarnkit/subnet.hpp"

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_findings_evidence.hpp"
#include "tarnkit/ui_pack_layout.hpp"
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace detail {

// A finding row: a frame in CARD, its content packed, that takes the
// keyboard focus and draws it as a two-pixel INK border round its edge, in
// the margin that its content leaves, as a button draws its own; so too
// while one of its line links has the focus (which the label marks itself).
// A class of its own, so that its accessible interface is the row's from
// the first.
class FindingFrame : public QFrame {
    Q_OBJECT
  public:
    explicit FindingFrame(QWidget* parent) : QFrame(parent) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, theme::CARD);
        setPalette(colours);
        setAutoFillBackground(true);
        pack_layout(this);
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus() && !isAncestorOf(QApplication::focusWidget())) return;
        QPainter painter(this);
        painter.setPen(QPen(theme::INK, 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
};

namespace {

bool is_number(int type) {
    switch (type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

bool is_list(int type) {
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

bool is_map(int type) {
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

// The text form of a value; a list's items joined by ", ", a map's as
// "key: value" joined the same way.
QString text_form(const QVariant& value) {
    QStringList items;
    if (is_list(value.typeId())) {
        for (const QVariant& item : value.toList())
            items << text_form(item);
    } else if (is_map(value.typeId())) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items << it.key() + QStringLiteral(": ") + text_form(it.value());
    } else {
        return value.toString();
    }
    return items.join(QStringLiteral(", "));
}

bool shows_nothing(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    const int type = value.typeId();
    if (type == QMetaType::Bool) return !value.toBool();
    if (is_number(type)) return value.toDouble() == 0.0;
    if (is_list(type)) return value.toList().isEmpty();
    if (is_map(type)) return value.toMap().isEmpty();
    return text_form(value).isEmpty();
}

}  // namespace

QString evidence_text(const QVariant& evidence) {
    if (shows_nothing(evidence)) return {};
    const QString text = text_form(evidence);
    // Cut at whole code points, never inside a surrogate pair.
    const QList<uint> points = text.toUcs4();
    if (points.size() <= EVIDENCE_LIMIT) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), EVIDENCE_LIMIT);
}

QString line_links(const QString& noun, const std::vector<int>& lines) {
    if (lines.empty()) return {};
    // In the evidence's CYAN: a label's rich text would take the platform's link colour.
    const auto link = [](const QString& target, const QString& text) {
        return QStringLiteral("<a href=\"%1\" style=\"color: %2;\">%3</a>")
            .arg(target, theme::CYAN.name(), text);
    };
    const std::size_t named = std::min(lines.size(), static_cast<std::size_t>(LINES_NAMED));
    QString out = qstring(subnet::noun(lines.size(), noun.toStdString())).toHtmlEscaped();
    for (std::size_t i = 0; i < named; ++i) {
        out += i == 0                  ? QStringLiteral(" ")
               : i + 1 == lines.size() ? QStringLiteral(" and ")
                                       : QStringLiteral(", ");
        out += link(QString::number(i), QString::number(lines[i]));
    }
    if (lines.size() > named)
        out += QStringLiteral(" and ") +
               link(QLatin1String(MORE_LINES),
                    qstring(subnet::grouped(lines.size() - named)) + QStringLiteral(" more"));
    return out;
}

}  // namespace detail

namespace {

// Puts `line` in a finding row in `colour` and `font`, `above` pixels under
// the line before it.
QLabel* row_line(QLabel* line, const QColor& colour, const theme::Font& font, int above) {
    line->setFont(theme::qfont(font));
    detail::set_colours(line, detail::background_of(line->parentWidget()), colour);
    set_wrap(line, 760);
    pack(line, {.fill = Fill::x, .anchor = Anchor::w, .padx = {20, 0}, .pady = {above, 0}});
    return line;
}

QLabel* row_line(QWidget* parent, const QString& text, const QColor& colour,
                 const theme::Font& font, int above) {
    return row_line(label(parent, text), colour, font, above);
}

// A finding's line of line links. Tab into it goes to its first link and
// Shift+Tab to its last (a label would take the focus with none chosen,
// a stop where Enter does nothing); Tab moves on from link to link, and
// Enter follows the chosen one. Screen readers meet each link as a link of
// its own ("Line 7"), told to have the focus when it is chosen.
class LinksLine : public QLabel {
    Q_OBJECT
  public:
    struct Link {
        int start = 0;   // in the line's plain text
        QString target;  // what linkActivated gives
        QString name;    // "Line 7", "20 more lines"
    };

    LinksLine(QWidget* parent, const QString& html, const QString& noun) : QLabel(parent) {
        setObjectName(QStringLiteral("line_links"));
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setTextFormat(Qt::RichText);
        setText(html);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        QTextDocument document;
        document.setHtml(html);
        _plain = document.toPlainText();
        const QString more = qstring(subnet::noun(2, noun.toLower().toStdString()));
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment part = it.fragment();
                if (!part.charFormat().isAnchor()) continue;
                const QString target = part.charFormat().anchorHref();
                const bool rest = target == QLatin1String(detail::MORE_LINES);
                _links.push_back({part.position(), target,
                                  rest ? part.text() + QLatin1Char(' ') + more
                                       : noun + QLatin1Char(' ') + part.text()});
            }
    }

    const QString& plain() const { return _plain; }
    const std::vector<Link>& links() const { return _links; }
    // The link that Enter would follow, while the line has the focus; else -1.
    int chosen() const {
        if (!hasFocus()) return -1;
        const int at = selectionStart();
        for (std::size_t i = 0; i < _links.size(); ++i)
            if (_links[i].start == at) return static_cast<int>(i);
        return -1;
    }
    void follow(int index) {
        if (index >= 0 && index < std::ssize(_links)) emit linkActivated(_links[index].target);
    }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QLabel::focusInEvent(event);
        update_row();
        const bool forward = event->reason() == Qt::TabFocusReason;
        if (!forward && event->reason() != Qt::BacktabFocusReason) return;
        // From the edge the focus came from, on to the nearest link.
        setSelection(forward ? 0 : static_cast<int>(_plain.size()), 0);
        focusNextPrevChild(forward);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLabel::focusOutEvent(event);
        update_row();
    }
    bool focusNextPrevChild(bool next) override {
        const bool moved = QLabel::focusNextPrevChild(next);
        // Told after Qt tells that the line has the focus, when it comes.
        if (hasFocus())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (const int link = chosen(); link >= 0) {
                        QAccessibleEvent event(this, QAccessible::Focus);
                        event.setChild(link);
                        QAccessible::updateAccessibility(&event);
                    }
                },
                Qt::QueuedConnection);
        return moved;
    }

  private:
    // The row draws the focus while the line has it.
    void update_row() {
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
            if (auto* row = qobject_cast<detail::FindingFrame*>(w)) return row->update();
    }

    QString _plain;
    std::vector<Link> _links;
};

// One link of a line of line links as a screen reader meets it, which it can
// follow (press).
class LinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    LinkAccessible(LinksLine* line, int index) : _line(line), _index(index) {}

    const LinksLine* line() const { return _line; }
    int index() const { return _index; }

    bool isValid() const override {
        return _line != nullptr && _index < std::ssize(_line->links());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return _line != nullptr ? _line->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(_line.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override {
        return isValid() && type == QAccessible::Name ? _line->links()[_index].name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The line's: a label tells no place of its links.
    QRect rect() const override {
        return isValid() ? QRect(_line->mapToGlobal(QPoint(0, 0)), _line->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) return state;
        state.focusable = true;
        state.linked = true;
        state.focused = _line->chosen() == _index;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (isValid() && action == pressAction()) _line->follow(_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<LinksLine> _line;
    int _index;
};

// A line of line links as a screen reader meets it: named by its text, with
// a link for each of its links.
class LinksAccessible : public QAccessibleWidget {
  public:
    explicit LinksAccessible(LinksLine* line) : QAccessibleWidget(line, QAccessible::StaticText) {}
    ~LinksAccessible() override {
        for (const QAccessible::Id id : _made)
            if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
    LinksAccessible(const LinksAccessible&) = delete;
    LinksAccessible& operator=(const LinksAccessible&) = delete;

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && line()->accessibleName().isEmpty()) return line()->plain();
        return QAccessibleWidget::text(type);
    }
    int childCount() const override { return static_cast<int>(line()->links().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        _made.resize(line()->links().size());
        QAccessible::Id& id = _made[static_cast<std::size_t>(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new LinkAccessible(line(), index));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* link = dynamic_cast<const LinkAccessible*>(child);
        return link != nullptr && link->line() == line() ? link->index() : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return child(line()->chosen()); }

  private:
    LinksLine* line() const { return static_cast<LinksLine*>(widget()); }

    mutable std::vector<QAccessible::Id> _made;
};

// A finding row as a screen reader meets it: one element, named by all that
// the row says, whose only child is its line of line links (the dot, the
// title and the other lines are in its name).
class FindingAccessible : public QAccessibleWidget {
  public:
    explicit FindingAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::StaticText) {}
    int childCount() const override { return links() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        QLabel* line = links();
        return index == 0 && line ? QAccessible::queryAccessibleInterface(line) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && links() && child->object() == links() ? 0 : -1;
    }

  private:
    QLabel* links() const { return widget()->findChild<QLabel*>(QStringLiteral("line_links")); }
};

QAccessibleInterface* finding_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(detail::FindingFrame::staticMetaObject.className()))
        return new FindingAccessible(static_cast<QWidget*>(object));
    if (class_name == QLatin1String(LinksLine::staticMetaObject.className()))
        return new LinksAccessible(static_cast<LinksLine*>(object));
    return nullptr;
}

// `text` as a sentence: with a full stop, unless it ends in a mark of its own.
QString sentence(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    static const QString marks = QStringLiteral(".!?\u2026:");
    return marks.contains(trimmed.back()) ? trimmed : trimmed + QLatin1Char('.');
}

}  // namespace

namespace detail {

bool is_finding_row(const QWidget* widget) {
    return qobject_cast<const FindingFrame*>(widget) != nullptr;
}

QString finding_name(const QString& severity, const QString& title, const QString& detail,
                     const QString& evidence, const QString& fix) {
    QStringList parts;
    const QString word = severity.trimmed();
    if (!word.isEmpty()) parts << word.left(1).toUpper() + word.mid(1).toLower() + QLatin1Char(':');
    for (const QString& part : {title, detail, evidence})
        if (const QString said = sentence(part); !said.isEmpty()) parts << said;
    if (const QString said = sentence(fix); !said.isEmpty())
        parts << QStringLiteral("Fix: ") + said;
    return parts.join(QLatin1Char(' '));
}

}  // namespace detail

namespace {

// The rows of the dialog of a finding's lines: "Line 7", one a row, in the
// order of the finding; made as the list view asks for them.
class LinesModel : public QAbstractListModel {
  public:
    LinesModel(QObject* parent, LineLinks links)
        : QAbstractListModel(parent), _links(std::move(links)) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(_links.lines.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        return _links.noun + QLatin1Char(' ') +
               QString::number(_links.lines[static_cast<std::size_t>(index.row())]);
    }
    void open(const QModelIndex& index) const {
        if (index.isValid() && _links.open)
            _links.open(_links.lines[static_cast<std::size_t>(index.row())]);
    }

  private:
    LineLinks _links;
};

// The top line, the detail, the evidence that `evidence` adds (and gives as
// text), and the fix; Enter on the row runs `enter`, when given.
QFrame* build_row(QWidget* parent, const QString& severity, const QString& title,
                  const QString& detail, const QString& fix,
                  const std::function<QString(QWidget* content)>& evidence,
                  std::function<void()> enter = {}) {
    // Before the row is made: a screen reader asks for its interface as soon
    // as it is named.
    static const bool factory = (QAccessible::installFactory(finding_accessible), true);
    (void)factory;
    const auto found = theme::SEVERITY.find(severity.toStdString());
    const QColor colour = found != theme::SEVERITY.end() ? found->second : theme::INK_3;

    QFrame* row = pack(new detail::FindingFrame(parent), {.fill = Fill::x, .padx = 1, .pady = 1});
    QFrame* content = pack(frame(row, theme::CARD), {.fill = Fill::x, .padx = 14, .pady = 10});

    QFrame* top = pack(frame(content, theme::CARD), {.fill = Fill::x});
    pack(label(top, QStringLiteral("\u25CF"), colour, theme::FONT),
         {.side = Side::left, .padx = {0, 8}});
    pack(label(top, title, theme::INK, theme::FONT_B), {.side = Side::left, .anchor = Anchor::w});
    pack(label(top, severity.toUpper(), colour, theme::MONO_S), {.side = Side::right});

    row_line(content, detail, theme::INK_2, theme::FONT_SUB, 4);
    const QString evidence_said = evidence(content);
    if (!fix.isEmpty()) {
        row_line(content, QStringLiteral("Fix: ") + fix, theme::GOOD, theme::FONT_SUB, 3);
    }
    row->setAccessibleName(detail::finding_name(severity, title, detail, evidence_said, fix));
    if (enter) on_enter(row, std::move(enter));
    return row;
}

}  // namespace

QFrame* finding_row(QWidget* parent, const QString& severity, const QString& title,
                    const QString& detail, const QString& fix, const QVariant& evidence) {
    return build_row(parent, severity, title, detail, fix, [&](QWidget* content) {
        const QString text = detail::evidence_text(evidence);
        if (!text.isEmpty()) row_line(content, text, theme::CYAN, theme::MONO_S, 3);
        return text;
    });
}

QFrame* finding_row(QWidget* parent, const QString& severity, const QString& title,
                    const QString& detail, const QString& fix, const LineLinks& links) {
    const auto evidence = [&](QWidget* content) -> QString {
        if (links.lines.empty()) return {};
        auto* line =
            new LinksLine(content, detail::line_links(links.noun, links.lines), links.noun);
        row_line(line, theme::CYAN, theme::MONO_S, 3);
        QObject::connect(
            line, &QLabel::linkActivated, line,
            [line, title, links, dialog = QPointer<QWidget>()](const QString& target) mutable {
                if (target == QLatin1String(detail::MORE_LINES)) {
                    if (!dialog) dialog = lines_dialog(line, title, links);
                    dialog->show();
                    dialog->raise();
                    dialog->activateWindow();
                    return;
                }
                bool read = false;
                const auto index = static_cast<std::size_t>(target.toInt(&read));
                if (read && index < links.lines.size() && links.open)
                    links.open(links.lines[index]);
            });
        return line->plain();
    };
    std::function<void()> enter;
    if (!links.lines.empty() && links.open)
        enter = [open = links.open, first = links.lines.front()] { open(first); };
    return build_row(parent, severity, title, detail, fix, evidence, std::move(enter));
}

std::vector<HelpLine> finding_keys_help() {
    return {
        {QStringLiteral("Enter"), QStringLiteral("On a finding: show its first line")},
        {QStringLiteral("Tab, Enter"),
         QStringLiteral("Past a finding: go through its lines one by one; show the one chosen")}};
}

QWidget* lines_dialog(QWidget* parent, const QString& title, const LineLinks& links) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("lines_dialog"));
    dialog->setWindowTitle(title);
    detail::set_colours(dialog, theme::GROUND, theme::INK);
    dialog->resize(320, 420);
    QLabel* about = label(
        dialog,
        QStringLiteral("%1: %2. Click one to show it in the list.")
            .arg(title,
                 qstring(subnet::counted(links.lines.size(), links.noun.toLower().toStdString()))),
        theme::INK_2, theme::FONT_SUB);
    set_wrap(about, 296);
    pack(about, {.fill = Fill::x, .padx = 12, .pady = {12, 8}});
    QFrame* buttons = pack(frame(dialog, theme::GROUND),
                           {.side = Side::bottom, .fill = Fill::x, .padx = 12, .pady = 12});
    pack(button(buttons, QStringLiteral("Close"), [dialog] { dialog->close(); }),
         {.side = Side::right});
    auto* view = new QListView(dialog);
    view->setObjectName(QStringLiteral("lines"));
    auto* model = new LinesModel(view, links);
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFont(theme::qfont(theme::MONO));
    view->viewport()->setCursor(Qt::PointingHandCursor);
    view->setAccessibleName(title);
    detail::vertical_scrollbar(view);
    view->setStyleSheet(
        QStringLiteral("QListView { background-color: %1; color: %2; border: 1px solid %3; }"
                       " QListView::item { padding: 2px 10px; }"
                       " QListView::item:hover { color: %4; }"
                       " QListView::item:selected { background-color: %5; color: %6; }")
            .arg(theme::CARD_2.name(), theme::CYAN.name(), theme::LINE.name(), theme::INK.name(),
                 theme::BLUE.name(), theme::WHITE.name()));
    const auto open = [model](const QModelIndex& index) { model->open(index); };
    QObject::connect(view, &QListView::clicked, view, open);
    QObject::connect(view, &QListView::activated, view, open);
    pack(view, {.fill = Fill::both, .expand = true, .padx = 12});
    return dialog;
}

namespace {

// A file dialog in `mode` that offers the files of `filter` first, then all
// files.
void offer(QFileDialog& dialog, QFileDialog::AcceptMode mode, const QString& filter) {
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setNameFilters({filter, QStringLiteral("All files (*.*)")});
    dialog.selectNameFilter(filter);
}

// Runs the dialog: the file chosen, or an empty text when it is cancelled.
QString chosen_file(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

}  // namespace

QString save_dialog(const QString& default_name, const QString& kind, const QString& given) {
    const QString extension = !given.isEmpty()                ? given
                              : kind == QStringLiteral("PDF") ? QStringLiteral(".pdf")
                                                              : QStringLiteral(".txt");
    QFileDialog dialog;
    offer(dialog, QFileDialog::AcceptSave,
          kind + QStringLiteral(" file (*") + extension + QStringLiteral(")"));
    dialog.setDefaultSuffix(extension.mid(1));
    dialog.selectFile(default_name);
    return chosen_file(dialog);
}

QString open_dialog(const QString& kind, const QString& patterns) {
    QFileDialog dialog;
    offer(dialog, QFileDialog::AcceptOpen,
          kind + QStringLiteral(" (") + patterns + QStringLiteral(")"));
    return chosen_file(dialog);
}

namespace {

// A message box in the kit's form; its text is shown as text, whatever it
// holds (a file name with "<b>" in it, say).
int ask(QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton first,
        QMessageBox::StandardButton escape) {
    QMessageBox box(icon, title, text, buttons);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(first);
    box.setEscapeButton(escape);
    return box.exec();
}

}  // namespace

void warn(const QString& title, const QString& text) {
    ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void inform(const QString& title, const QString& text) {
    ask(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

SaveAnswer ask_save(const QString& title, const QString& text) {
    switch (ask(QMessageBox::Warning, title, text,
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
                QMessageBox::Cancel)) {
        case QMessageBox::Save:
            return SaveAnswer::save;
        case QMessageBox::Discard:
            return SaveAnswer::discard;
        default:
            return SaveAnswer::cancel;
    }
}

bool ask_discard(const QString& title, const QString& text) {
    return ask(QMessageBox::Warning, title, text, QMessageBox::Discard | QMessageBox::Cancel,
               QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Discard;
}

}  // namespace tarnkit::ui

#include "ui_findings.moc"
