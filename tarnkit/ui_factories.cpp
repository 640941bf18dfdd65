// Widget factories: headings, labels, entries, buttons, cards and text boxes
// in the kit's colours, fonts and spacing.
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>
#include <string>

#include "tarnkit/ui.hpp"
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

// A text box that is `lines` lines tall, with room around its text.
class MonoText : public QPlainTextEdit {
  public:
    MonoText(QWidget* parent, int lines) : QPlainTextEdit(parent), _lines(lines) {
        // The room around the text is the viewport's margins alone.
        document()->setDocumentMargin(0);
        setViewportMargins(10, 8, 10, 8);
    }
    QSize sizeHint() const override {
        const int text = _lines * QFontMetrics(font()).lineSpacing();
        return {QPlainTextEdit::sizeHint().width(), text + 16 + 2 * frameWidth()};
    }

  private:
    int _lines;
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
    if (command) QObject::connect(result, &QPushButton::clicked, result, std::move(command));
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
    QPalette palette = label->palette();
    palette.setColor(QPalette::Highlight, theme::BLUE);
    palette.setColor(QPalette::HighlightedText, theme::WHITE);
    label->setPalette(palette);
}

std::pair<QFrame*, QPlainTextEdit*> mono_box(QWidget* parent, int height, std::string_view wrap) {
    if (wrap != "none" && wrap != "char" && wrap != "word") {
        throw std::invalid_argument("Unknown wrap mode \"" + std::string(wrap) +
                                    "\": use none, char or word.");
    }
    QFrame* box = frame(parent, theme::CARD_2, theme::LINE);
    auto* text = new MonoText(box, std::max(height, 1));
    detail::vertical_scrollbar(text);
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
    return {box, text};
}

}  // namespace tarnkit::ui
