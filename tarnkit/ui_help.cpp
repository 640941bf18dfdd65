// Keys and help: Enter as a widget's action, keys as tooltips and help write
// them, and the help panel of a window.
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTextEdit>

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace {

constexpr const char* HELP_NAME = "tarnkit_help";
constexpr const char* HELP_TEXT_NAME = "tarnkit_help_text";

// Enter and keypad Enter with the modifiers asked for run the action.
class EnterKey : public QObject {
  public:
    // The filter is a child of the widget it watches, so Qt deletes it with that widget and the
    // caller keeps no handle to it.
    EnterKey(QWidget* widget, std::function<void()> action, Qt::KeyboardModifiers modifiers)
        : QObject(widget), _action(std::move(action)), _modifiers(modifiers) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter arrives with KeypadModifier set, so that bit is masked out before
        // comparing. The remaining modifiers must match exactly: with none asked for, Shift+Enter
        // goes on to the widget.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != _modifiers)
            return QObject::eventFilter(watched, event);
        // A held key runs the action once. Its repeats are still consumed, so the widget doesn't
        // handle them as plain Enter.
        if (!key->isAutoRepeat()) _action();
        return true;
    }

  private:
    std::function<void()> _action;
    Qt::KeyboardModifiers _modifiers;
};

// Closes the panel when its window is hidden or closed, as a window of its
// own would otherwise stay.
class ClosesWithWindow : public QObject {
  public:
    // Owned by the panel, not the window, so _panel can't outlive its use here: when the panel is
    // deleted, this filter goes too and Qt stops calling it.
    ClosesWithWindow(QWidget* window, QDialog* panel) : QObject(panel), _panel(panel) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Closing a window also hides it, so this one event covers both cases. The event is passed
        // on, as the window must still handle it.
        if (event->type() == QEvent::Hide) _panel->close();
        return QObject::eventFilter(watched, event);
    }

  private:
    QDialog* _panel;
};

QString css(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// The sections as HTML: a heading each, then its paragraphs and, in a table,
// its terms beside what they mean.
QString help_html(const Help& help) {
    // The terms in MONO: its families in order, as the kit's fonts fall back.
    const QFont font = theme::qfont(theme::MONO);
    QStringList families;
    // Single quotes, because the list ends up inside a style attribute that is itself in double
    // quotes. Families A and B give 'A', 'B', monospace.
    for (const QString& family : font.families())
        families << u'\'' + family.toHtmlEscaped() + u'\'';
    const QString mono = families.join(QStringLiteral(", ")) + QStringLiteral(", monospace");
    QString html;
    for (const HelpSection& section : help.sections) {
        html += QStringLiteral(
                    "<p style=\"margin-top: 14px; margin-bottom: 4px; color: %1;"
                    " font-weight: bold;\">%2</p>")
                    .arg(css(theme::INK), section.title.toHtmlEscaped());
        // Table rows gathered since the last paragraph. They are written to html by flush, which
        // does nothing when there are none, so no empty table appears.
        QString rows;
        const auto flush = [&] {
            if (rows.isEmpty()) return;
            html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">") + rows +
                    QStringLiteral("</table>");
            rows.clear();
        };
        for (const HelpLine& line : section.lines) {
            // A line without a term is a paragraph, and the rows before it must be written first
            // to keep the order. Two terms, a paragraph and a term give a table of two rows, the
            // paragraph, then a table of one row.
            if (line.term.isEmpty()) {
                flush();
                html += QStringLiteral("<p style=\"margin-top: 2px; margin-bottom: 4px;\">%1</p>")
                            .arg(line.text.toHtmlEscaped());
                continue;
            }
            // All five values go into one arg call, which replaces the markers in a single pass.
            // With chained calls, a "%2" inside a help text would be taken for a marker.
            rows += QStringLiteral(
                        "<tr><td style=\"font-family: %1; font-size: %2pt; color: %3;"
                        " white-space: pre; padding-right: 18px;\">%4</td><td>%5</td></tr>")
                        .arg(mono, QString::number(font.pointSize()), css(theme::CYAN),
                             line.term.toHtmlEscaped(), line.text.toHtmlEscaped());
        }
        // Rows at the end of a section have no paragraph after them to write them out.
        flush();
    }
    return html;
}

// Builds the panel without any help text. The object names set here are how help_panel finds the
// panel and its text box again, so they must stay in step with its lookups.
QDialog* make_panel(QWidget* window) {
    auto* panel = new QDialog(window);
    panel->setObjectName(QLatin1String(HELP_NAME));
    new ClosesWithWindow(window, panel);
    detail::set_colours(panel, theme::GROUND);
    QFrame* body =
        pack(frame(panel, theme::GROUND), {.fill = Fill::both, .expand = true, .padx = 18});
    // Packed before the text box, since the packer hands out space in order: in a small panel the
    // bar keeps its height and the text gets what is left.
    QFrame* bar =
        pack(frame(body, theme::GROUND), {.side = Side::bottom, .fill = Fill::x, .pady = {10, 14}});
    pack(button(
             bar, QStringLiteral("Close"), [panel] { panel->close(); }, true),
         {.side = Side::right});

    QFrame* box = pack(frame(body, theme::CARD_2, theme::LINE),
                       {.side = Side::top, .fill = Fill::both, .expand = true, .pady = {14, 0}});
    auto* text = new QTextEdit(box);
    text->setObjectName(QLatin1String(HELP_TEXT_NAME));
    text->setAccessibleName(QStringLiteral("Help"));
    text->setReadOnly(true);
    // Set after setReadOnly, which chooses interaction flags of its own. Keyboard selection lets
    // the text be read and copied without a mouse.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the Close button instead of staying in the text.
    text->setTabChangesFocus(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setFont(theme::qfont(theme::FONT));
    text->document()->setDocumentMargin(12);
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, theme::CARD_2);
    palette.setColor(QPalette::Window, theme::CARD_2);
    palette.setColor(QPalette::Text, theme::INK_2);
    palette.setColor(QPalette::Highlight, theme::BLUE);
    palette.setColor(QPalette::HighlightedText, theme::WHITE);
    text->setPalette(palette);
    detail::vertical_scrollbar(text);
    pack(text, {.side = Side::left, .fill = Fill::both, .expand = true});

    // Room for the longest lines, within the screen the window is on.
    QSize size(680, 620);
    // With 800 by 600 pixels available, the limit is 760 by 520, so the panel becomes 680 by 520.
    if (const QScreen* screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 80));
    panel->resize(size);
    return panel;
}

}  // namespace

void on_enter(QWidget* widget, std::function<void()> action, Qt::KeyboardModifiers modifiers) {
    new EnterKey(widget, std::move(action), modifiers);
}

QString keys_text(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& key : keys)
        texts << key.toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(", "));
}

QString enter_text(Qt::KeyboardModifiers modifiers) {
    // Either Enter key triggers on_enter, but Key_Return would be written as "Return", so the text
    // is made from Key_Enter.
    return QKeySequence(modifiers | Qt::Key_Enter).toString(QKeySequence::NativeText);
}

// "Save" with keys "Ctrl+S" gives "Save (Ctrl+S)"; without keys the brackets are left out.
void set_tip(QWidget* widget, const QString& what, const QString& keys) {
    widget->setToolTip(keys.isEmpty() ? what : what + QStringLiteral(" (") + keys + u')');
}

QDialog* help_panel(QWidget* window, const QString& title, const Help& help) {
    // One panel per window, reused on later calls. The search stops at direct children, so a panel
    // that belongs to a widget deeper inside isn't picked up.
    auto* panel = window->findChild<QDialog*>(QLatin1String(HELP_NAME), Qt::FindDirectChildrenOnly);
    if (panel == nullptr) panel = make_panel(window);
    panel->setWindowTitle(title + QStringLiteral(" help"));
    auto* text = panel->findChild<QTextEdit*>(QLatin1String(HELP_TEXT_NAME));
    // Filled on each call, so a reused panel shows the help passed now, from its start.
    text->setHtml(help_html(help));
    text->moveCursor(QTextCursor::Start);
    panel->show();
    // A panel that is already open may lie behind other windows, where show alone changes nothing.
    panel->raise();
    panel->activateWindow();
    text->setFocus(Qt::OtherFocusReason);
    return panel;
}

}  // namespace tarnkit::ui
