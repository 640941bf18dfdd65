// Widget factories: headings, labels, entries, buttons, cards and text boxes
// in the kit's colours, fonts and spacing.
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QStyle>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_pack_layout.hpp"
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace detail {

void set_colours(QWidget* widget, const QColor& background, std::optional<QColor> foreground) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    if (foreground) palette.setColor(QPalette::WindowText, *foreground);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QColor background_of(const QWidget* widget) {
    // A widget made without a parent is a window of its own, in GROUND.
    return widget ? widget->palette().color(widget->backgroundRole()) : theme::GROUND;
}

}  // namespace detail

namespace {

QString css(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// The property of an entry that show_refusal marks, which its style sheet reads.
constexpr const char* REFUSED = "tarnkit_refused";
// The space between a refused entry and its message.
constexpr int REFUSAL_GAP = 2;

// The message under a refused entry: a label of the entry's window, laid over
// what lies there and placed again whenever the entry or a widget that holds
// it moves or changes size. Where the entry lies in a scrolling area, the
// message is cut at the area's edges, as the entry is.
class RefusalMark : public QObject {
  public:
    explicit RefusalMark(QLineEdit* entry)
        : QObject(entry), _entry(entry), _described(entry->accessibleDescription()) {
        setObjectName(QLatin1String(REFUSED));
        _line = label(entry->window(), {}, theme::BAD, theme::FONT_SUB);
        _line->setObjectName(QStringLiteral("refusal"));
        _line->setAutoFillBackground(false);
        _line->setWordWrap(true);
        _line->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (QWidget* w = entry; w != nullptr; w = w->parentWidget()) {
            w->installEventFilter(this);
            if (w->isWindow()) break;
        }
    }
    ~RefusalMark() override { delete _line; }
    RefusalMark(const RefusalMark&) = delete;
    RefusalMark& operator=(const RefusalMark&) = delete;

    QString message() const { return _line ? _line->text() : QString(); }
    // The entry's description before it was refused, which the refusal
    // stands in for meanwhile.
    const QString& described() const { return _described; }
    void say(const QString& message) {
        // Screen readers are told the refusal as the entry's description
        // (which tells them of the change), since nothing links the line
        // under it to the entry.
        _entry->setAccessibleDescription(message);
        if (!_line) return;
        _line->setText(message);
        _place();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                _place();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void _place() {
        if (!_line) return;
        QWidget* window = _line->parentWidget();
        if (!_entry->isVisibleTo(window)) {
            _line->hide();
            return;
        }
        const QPoint at = _entry->mapTo(window, QPoint(0, _entry->height() + REFUSAL_GAP));
        const int room = std::max(1, window->width() - at.x());
        const int natural = QFontMetrics(_line->font()).horizontalAdvance(_line->text()) + 2;
        const int width = std::min(natural, room);
        _line->setGeometry(at.x(), at.y(), width, _line->heightForWidth(width));
        // Cut at the edges of each scrolling area that holds the entry.
        QRect shown = _line->rect();
        for (QWidget* w = _entry->parentWidget(); w != nullptr && w != window;
             w = w->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()) != nullptr)
                shown &= QRect(w->mapTo(window, QPoint(0, 0)) - _line->pos(), w->size());
        }
        if (shown == _line->rect())
            _line->clearMask();
        else
            _line->setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(shown));
        _line->raise();
        _line->show();
    }

    QLineEdit* _entry;
    QString _described;
    QPointer<QLabel> _line;
};

RefusalMark* mark_of(const QLineEdit* entry) {
    return entry->findChild<RefusalMark*>(QLatin1String(REFUSED), Qt::FindDirectChildrenOnly);
}

void set_refused(QLineEdit* entry, bool refused) {
    if (entry->property(REFUSED).toBool() == refused) return;
    entry->setProperty(REFUSED, refused);
    entry->style()->unpolish(entry);
    entry->style()->polish(entry);
    entry->update();
}

// A text box that is `lines` lines tall, with room around its text.
class MonoText : public QPlainTextEdit {
  public:
    MonoText(QWidget* parent, int lines) : QPlainTextEdit(parent), _lines(lines) {
        // The room around the text is the viewport's margins alone.
        document()->setDocumentMargin(0);
        setViewportMargins(detail::MONO_PAD_X, detail::MONO_PAD_Y, detail::MONO_PAD_X,
                           detail::MONO_PAD_Y);
    }
    QSize sizeHint() const override {
        return {QPlainTextEdit::sizeHint().width(), detail::mono_height(this, _lines)};
    }

  private:
    int _lines;
};

// The frame of a text box: a one-pixel LINE border round the text, two
// pixels of INK while the text has the keyboard focus, as a button shows it
// (the text is given two pixels of room, so that it keeps its place).
class TextBoxFrame : public QFrame {
  public:
    explicit TextBoxFrame(QWidget* parent) : QFrame(parent) {
        detail::lay_out(this);
        detail::set_colours(this, theme::CARD_2);
        detail::pack_layout(this);
        setContentsMargins(2, 2, 2, 2);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        return QFrame::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        const QWidget* text = findChild<QPlainTextEdit*>(QString(), Qt::FindDirectChildrenOnly);
        QPainter painter(this);
        if (text != nullptr && text->hasFocus()) {
            painter.setPen(QPen(theme::INK, 2));
            painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        } else {
            painter.setPen(theme::LINE);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

// Set on a label that selects whole values.
constexpr const char* WHOLE_VALUES = "tarnkit_whole_values";

// Whether `c` ends a value written in a sentence rather than belonging to
// it: "500," and "(RFC" are "500" and "RFC", but "2001:db8::" keeps its colons.
bool is_punctuation(QChar c) {
    return QStringLiteral(",.;()\"'\u2026").contains(c);
}

// A double-click on a label selects the whole value under the pointer, an
// address, a mask, a network or a count ("255.255.0.0", "16,777,214"), where
// the label alone would select "255"; the label's own triple-click then
// selects the whole line.
class WholeValues : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick || _inside) return false;
        auto* label = static_cast<QLabel*>(watched);
        _inside = true;
        QCoreApplication::sendEvent(label, event);  // the label selects a word
        _inside = false;
        widen(label);
        return true;
    }

  private:
    // Widens the selection to the run of characters around it that white
    // space bounds, without the punctuation at its ends.
    static void widen(QLabel* label) {
        const int at = label->selectionStart();
        if (at < 0) return;
        const QString text = label->text();
        qsizetype start = at;
        qsizetype end = at + label->selectedText().size();
        while (start > 0 && !text[start - 1].isSpace())
            --start;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        while (end > start + 1 && is_punctuation(text[end - 1]))
            --end;
        while (start + 1 < end && is_punctuation(text[start]))
            ++start;
        label->setSelection(static_cast<int>(start), static_cast<int>(end - start));
    }

    bool _inside = false;
};

}  // namespace

QLabel* heading(QWidget* parent, const QString& text, const theme::Font& font) {
    return label(parent, text, theme::INK, font);
}

QLabel* label(QWidget* parent, const QString& text, std::optional<QColor> colour,
              std::optional<theme::Font> font) {
    auto* result = new QLabel(parent);
    result->setTextFormat(Qt::PlainText);
    result->setText(text);
    result->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    result->setFont(theme::qfont(font.value_or(theme::FONT)));
    detail::set_colours(result, detail::background_of(parent), colour.value_or(theme::INK_2));
    return result;
}

QLineEdit* entry(QWidget* parent, int width, std::optional<QChar> show) {
    auto* result = new QLineEdit(parent);
    QString sheet = QStringLiteral(
                        "QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                        " padding: 0px; selection-background-color: %4; selection-color: %5;")
                        .arg(css(theme::CARD_2), css(theme::INK), css(theme::LINE),
                             css(theme::BLUE), css(theme::WHITE));
    if (show) sheet += QStringLiteral(" lineedit-password-character: %1;").arg(show->unicode());
    // With the focus the border turns CYAN, the colour of the kit's links.
    sheet += QStringLiteral(" } QLineEdit:focus { border: 1px solid %1; }").arg(css(theme::CYAN));
    // Refused (show_refusal), the border is BAD, with the focus or without.
    sheet += QStringLiteral(
                 " QLineEdit[%1=\"true\"], QLineEdit[%1=\"true\"]:focus"
                 " { border: 1px solid %2; }")
                 .arg(QLatin1String(REFUSED), css(theme::BAD));
    result->setStyleSheet(sheet);
    result->setFont(theme::qfont(theme::MONO));
    if (show) result->setEchoMode(QLineEdit::Password);
    set_width_chars(result, width);
    return result;
}

QLineEdit* field(QWidget* parent, const QString& caption, const QString& value, int width,
                 std::optional<QChar> show) {
    pack(label(parent, caption, theme::INK_2, theme::FONT_SUB), {.fill = Fill::x, .pady = {8, 2}});
    QLineEdit* result = entry(parent, width, show);
    result->setText(value);
    pack(result, {.fill = Fill::x, .ipady = 4});
    return result;
}

QPushButton* button(QWidget* parent, const QString& text, std::function<void()> command,
                    bool primary, bool danger) {
    const QColor background = danger ? theme::DANGER : primary ? theme::BLUE : theme::CARD;
    const QColor ink = primary || danger ? theme::WHITE : theme::INK;
    const QColor active = primary ? theme::CYAN : theme::LINE;
    auto* result = new QPushButton(text, parent);
    // A two-pixel border in the button's own colour, INK while it has the
    // keyboard focus (which only Tab gives it): the mark shows on every
    // background, and the button keeps its size either way.
    result->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 2px solid %1;"
                       " padding: 5px 14px; }"
                       " QPushButton:hover:enabled, QPushButton:pressed"
                       " { background-color: %3; color: %4; border-color: %3; }"
                       " QPushButton:disabled { color: %5; }"
                       " QPushButton:focus, QPushButton:focus:hover:enabled,"
                       " QPushButton:focus:pressed { border-color: %6; }")
            .arg(css(background), css(ink), css(active), css(theme::WHITE), css(theme::INK_3),
                 css(theme::INK)));
    result->setFont(theme::qfont(theme::FONT_B));
    result->setCursor(Qt::PointingHandCursor);
    // Reached by Tab, but a click leaves the keyboard focus where the user is typing.
    result->setFocusPolicy(Qt::TabFocus);
    result->setAutoDefault(false);
    result->setDefault(false);
    // Enter presses it as Space does (a button that is no dialog's default
    // takes Space alone).
    on_enter(result, [result] { result->click(); });
    if (command)
        QObject::connect(result, &QPushButton::clicked, result,
                         [result, command = std::move(command)] {
                             if (!detail::busy(result)) command();
                         });
    return result;
}

QCheckBox* checkbox(QWidget* parent, const QString& text, bool checked,
                    std::function<void(bool)> on_toggle) {
    auto* result = new QCheckBox(text, parent);
    // The box: CARD_2 with a LINE border like an entry, filled CYAN when checked.
    result->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; background-color: %2; spacing: 8px; }"
                       " QCheckBox::indicator { width: 12px; height: 12px;"
                       " border: 1px solid %3; background-color: %4; }"
                       " QCheckBox::indicator:checked { background-color: %5; border-color: %5; }"
                       " QCheckBox::indicator:hover { border-color: %5; }"
                       " QCheckBox::indicator:focus { border: 2px solid %7; }"
                       " QCheckBox:disabled { color: %6; }")
            .arg(css(theme::INK_2), css(detail::background_of(parent)), css(theme::LINE),
                 css(theme::CARD_2), css(theme::CYAN), css(theme::INK_3), css(theme::INK)));
    result->setFont(theme::qfont(theme::FONT));
    result->setCursor(Qt::PointingHandCursor);
    // Like the buttons: reached by Tab, a click leaves the focus where it was.
    result->setFocusPolicy(Qt::TabFocus);
    result->setChecked(checked);
    if (on_toggle) QObject::connect(result, &QCheckBox::toggled, result, std::move(on_toggle));
    return result;
}

QFrame* card(QWidget* parent) {
    QFrame* result = frame(parent, theme::CARD, theme::LINE);
    pack_propagate(result, false);
    return result;
}

QMenu* menu(QWidget* parent) {
    auto* result = new QMenu(parent);
    result->setStyleSheet(
        QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3;"
                       " padding: 4px 0px; }"
                       " QMenu::item { padding: 6px 28px 6px 16px; }"
                       " QMenu::item:selected { background-color: %4; color: %5; }"
                       " QMenu::item:disabled { color: %6; }")
            .arg(css(theme::CARD), css(theme::INK), css(theme::LINE), css(theme::BLUE),
                 css(theme::WHITE), css(theme::INK_3)));
    result->setFont(theme::qfont(theme::FONT));
    return result;
}

void make_selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::ClickFocus);
    label->setCursor(Qt::IBeamCursor);
    if (!label->property(WHOLE_VALUES).toBool()) {
        label->setProperty(WHOLE_VALUES, true);
        label->installEventFilter(new WholeValues(label));
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::Highlight, theme::BLUE);
    palette.setColor(QPalette::HighlightedText, theme::WHITE);
    label->setPalette(palette);
}

void show_refusal(QLineEdit* entry, const QString& message) {
    RefusalMark* mark = mark_of(entry);
    if (mark == nullptr) mark = new RefusalMark(entry);
    mark->say(message);
    set_refused(entry, true);
}

void clear_refusal(QLineEdit* entry) {
    if (RefusalMark* mark = mark_of(entry)) {
        entry->setAccessibleDescription(mark->described());
        delete mark;
    }
    set_refused(entry, false);
}

QString refusal(const QLineEdit* entry) {
    const RefusalMark* mark = mark_of(entry);
    return mark ? mark->message() : QString();
}

int refusal_room() {
    return REFUSAL_GAP + QFontMetrics(theme::qfont(theme::FONT_SUB)).height();
}

std::pair<QFrame*, QPlainTextEdit*> mono_box(QWidget* parent, int height, std::string_view wrap) {
    QPlainTextEdit* text = nullptr;
    QFrame* box = detail::mono_frame(parent, wrap, [&](QFrame* frame) {
        return text = new MonoText(frame, std::max(height, 1));
    });
    return {box, text};
}

namespace detail {

int mono_height(const QPlainTextEdit* text, int lines) {
    return lines * QFontMetrics(text->font()).lineSpacing() + 2 * MONO_PAD_Y +
           2 * text->frameWidth();
}

QFrame* mono_frame(QWidget* parent, std::string_view wrap,
                   const std::function<QPlainTextEdit*(QFrame* box)>& make) {
    if (wrap != "none" && wrap != "char" && wrap != "word") {
        throw std::invalid_argument("Unknown wrap mode \"" + std::string(wrap) +
                                    "\": use none, char or word.");
    }
    auto* box = new TextBoxFrame(parent);
    QPlainTextEdit* text = make(box);
    text->installEventFilter(box);
    vertical_scrollbar(text);
    text->setFont(theme::qfont(theme::MONO));
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, theme::CARD_2);
    palette.setColor(QPalette::Window, theme::CARD_2);
    palette.setColor(QPalette::Text, theme::INK_2);
    text->setPalette(palette);
    text->setAutoFillBackground(true);
    text->setLineWrapMode(wrap == "none" ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    // Wrapping at words still breaks a word longer than a line, so no text is hidden.
    text->setWordWrapMode(wrap == "char" ? QTextOption::WrapAnywhere
                                         : QTextOption::WrapAtWordBoundaryOrAnywhere);
    pack(text, {.side = Side::left, .fill = Fill::both, .expand = true});
    return box;
}

}  // namespace detail

}  // namespace tarnkit::ui
