// A monospaced text box with a gutter of line numbers.
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace {

// The room left and right of the numbers, inside the gutter; a one-pixel
// LINE rule closes the gutter at its right.
constexpr int GUTTER_PAD = 8;
constexpr int RULE = 1;

int digits_of(int n) {
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// A cursor that selects line `line` of `document` whole, at the line's
// start, so that a long line shows from its start.
QTextCursor line_cursor(QTextDocument* document, int line) {
    const QTextBlock block =
        document->findBlockByNumber(std::clamp(line, 1, document->blockCount()) - 1);
    QTextCursor cursor(document);
    cursor.setPosition(block.position() + block.length() - 1);
    cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    return cursor;
}

}  // namespace

NumberedText::NumberedText(QWidget* parent, int lines)
    : QPlainTextEdit(parent), _gutter(new QWidget(this)), _lines(lines) {
    document()->setDocumentMargin(0);
    _gutter->setObjectName(QStringLiteral("gutter"));
    _gutter->setFont(theme::qfont(theme::MONO));
    _gutter->setCursor(Qt::PointingHandCursor);
    _gutter->installEventFilter(this);
    QPalette palette = this->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, theme::BLUE);
        palette.setColor(group, QPalette::HighlightedText, theme::WHITE);
    }
    setPalette(palette);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { _fit_gutter(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0)
            _gutter->update();
        else
            _gutter->update(0, rect.y() + detail::MONO_PAD_Y, _gutter->width(), rect.height());
    });
    _fit_gutter();
}

QSize NumberedText::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), detail::mono_height(this, _lines)};
}

void NumberedText::select_line(int line) {
    setTextCursor(line_cursor(document(), line));
    centerCursor();
}

int NumberedText::current_line() const {
    return textCursor().blockNumber() + 1;
}

// Calls each(number, top, height) for every line in view, top to bottom: its
// number and where it lies in the viewport.
template <class Each>
void NumberedText::_each_number(Each&& each) const {
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int bottom = viewport()->height();
    while (block.isValid() && top <= bottom) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible()) each(block.blockNumber() + 1, top, height);
        block = block.next();
        top += height;
    }
}

std::vector<int> NumberedText::numbers_in_view() const {
    std::vector<int> numbers;
    _each_number([&](int number, qreal, qreal) { numbers.push_back(number); });
    return numbers;
}

// The gutter is as wide as the largest number (two digits at least), so it
// changes only when the count of lines gains or loses a digit.
void NumberedText::_fit_gutter() {
    const int digits = std::max(2, digits_of(blockCount()));
    if (digits == _digits) return;
    _digits = digits;
    const int width = 2 * GUTTER_PAD + RULE +
                      QFontMetrics(_gutter->font()).horizontalAdvance(QLatin1Char('9')) * digits;
    setViewportMargins(width + detail::MONO_PAD_X, detail::MONO_PAD_Y, detail::MONO_PAD_X,
                       detail::MONO_PAD_Y);
    const QRect area = contentsRect();
    _gutter->setGeometry(area.left(), area.top(), width, area.height());
}

void NumberedText::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    _gutter->setGeometry(area.left(), area.top(), _gutter->width(), area.height());
}

void NumberedText::_paint_gutter(const QRect& area) {
    QPainter painter(_gutter);
    painter.fillRect(area, theme::CARD_2);
    const int right = _gutter->width() - RULE;
    painter.fillRect(right, 0, RULE, _gutter->height(), theme::LINE);
    // The numbers stay within the band of the text, as the lines do.
    painter.setClipRect(0, detail::MONO_PAD_Y, right, viewport()->height());
    painter.setPen(theme::INK_3);
    const int text_height = QFontMetrics(_gutter->font()).height();
    _each_number([&](int number, qreal top, qreal) {
        const int y = detail::MONO_PAD_Y + static_cast<int>(top);
        if (y + text_height < area.top() || y > area.bottom()) return;
        painter.drawText(QRect(0, y, right - GUTTER_PAD, text_height),
                         Qt::AlignRight | Qt::AlignTop, QString::number(number));
    });
}

bool NumberedText::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _gutter) return QPlainTextEdit::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Paint:
            _paint_gutter(static_cast<QPaintEvent*>(event)->rect());
            return true;
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton) return false;
            const QPoint at(0, static_cast<int>(press->position().y()) - detail::MONO_PAD_Y);
            // A line in view: selected where it is, without scrolling.
            setTextCursor(line_cursor(document(), cursorForPosition(at).blockNumber() + 1));
            setFocus(Qt::MouseFocusReason);
            return true;
        }
        case QEvent::Wheel:
            wheelEvent(static_cast<QWheelEvent*>(event));
            return true;
        default:
            return false;
    }
}

std::pair<QFrame*, NumberedText*> numbered_box(QWidget* parent, int height, std::string_view wrap) {
    NumberedText* text = nullptr;
    QFrame* box = detail::mono_frame(parent, wrap, [&](QFrame* frame) {
        return text = new NumberedText(frame, std::max(height, 1));
    });
    return {box, text};
}

}  // namespace tarnkit::ui
