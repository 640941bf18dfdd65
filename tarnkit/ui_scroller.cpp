// The vertical scrolling area, and the kit's scrollbars.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_rows.hpp"
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace {

// While a page is short, a row list in a scrolling area keeps this many of
// its rows in view with whatever lies above it in the area.
constexpr int LEAST_ROWS = 8;

class Page;

// The page that shows `widget`, if any.
const Page* page_of(const QWidget* widget);

// The least height of a scrolling area's content `inner` for a short page:
// all of it, or all but the rows of its row list after the first LEAST_ROWS.
int least_height(const QWidget* inner) {
    const int whole = inner->sizeHint().height();
    const auto* list = inner->findChild<const RowList*>();
    if (list == nullptr) return whole;
    return std::min(whole, whole - list->sizeHint().height() + LEAST_ROWS * list->pitch());
}

// Moves `bar` by up to `pixels`; returns the part that it could not take.
int move_by(QScrollBar* bar, int pixels) {
    const int before = bar->value();
    bar->setValue(before + pixels);
    return pixels - (bar->value() - before);
}

// The canvas of a Scroller, which can keep a strip under its view. On a page
// it asks for the least height of its content, at most the page's height, so
// that a short page squeezes nothing above it and, scrolled to its foot,
// shows it whole.
class Canvas : public QScrollArea {
  public:
    explicit Canvas(QWidget* parent) : QScrollArea(parent) {}
    ~Canvas() override {
        if (_foot != nullptr) disconnect(_foot, nullptr, this, nullptr);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QSize sizeHint() const override;
    // Asks its parent for room again when its request has changed.
    void refresh() {
        const int asked = sizeHint().height();
        if (asked == _asked) return;
        _asked = asked;
        updateGeometry();
    }
    // Keeps `strip` under the view, in room taken from it (none: the room
    // goes back to the view).
    void set_foot(QWidget* strip) {
        if (_foot != nullptr) disconnect(_foot, nullptr, this, nullptr);
        _foot = strip;
        if (strip != nullptr) {
            strip->setParent(this);
            // Gone, the strip gives its room back. (A widget tells of its end
            // before the pointers to it are cleared.) Later, as the strip may
            // go with the list it serves, which cannot be asked its size then.
            connect(strip, &QObject::destroyed, this, [this, strip] {
                if (_foot.data() != strip) return;
                _foot = nullptr;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (_foot == nullptr) set_foot(nullptr);
                    },
                    Qt::QueuedConnection);
            });
            strip->show();
        }
        setViewportMargins(0, 0, 0, strip != nullptr ? strip->sizeHint().height() : 0);
        _place();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        _place();
    }

  private:
    void _place() {
        if (_foot == nullptr) return;
        const QRect view = viewport()->geometry();
        _foot->setGeometry(view.left(), view.bottom() + 1, view.width(),
                           viewportMargins().bottom());
        _foot->raise();
    }

    int _asked = -1;
    QPointer<QWidget> _foot;
};

// The body of a window as one page (detail::page).
class Page : public QScrollArea {
  public:
    Page(QWidget* parent, QWidget* content) : QScrollArea(parent) {
        detail::vertical_scrollbar(this);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFocusPolicy(Qt::NoFocus);
        detail::set_colours(this, theme::GROUND);
        detail::set_colours(viewport(), theme::GROUND);
        setWidgetResizable(true);
        setWidget(content);
        content->installEventFilter(this);
        viewport()->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { _show(now); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            _fit();
            // What has the focus stays in view as the content changes around
            // it (a find bar opening under the rows it searches, say), once
            // the content has taken its new size.
            QMetaObject::invokeMethod(
                this, [this] { _show(QApplication::focusWidget()); }, Qt::QueuedConnection);
        }
        if (watched == viewport() && event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().height() != resize->oldSize().height()) {
                // (Canvas has no meta-object of its own: findChildren<Canvas*>
                // would take every QScrollArea for one.)
                for (QScrollArea* area : widget()->findChildren<QScrollArea*>())
                    if (auto* canvas = dynamic_cast<Canvas*>(area)) canvas->refresh();
            }
        }
        return QScrollArea::eventFilter(watched, event);
    }
    // Tab moves the focus as anywhere else; _show then brings it into view.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

  private:
    // The content is at least as tall as it asks to be.
    void _fit() {
        const int asked = widget()->sizeHint().height();
        if (widget()->minimumHeight() != asked) widget()->setMinimumHeight(asked);
    }
    // Scrolls the page to the widget that took the focus or, inside a
    // scrolling area of the page, to that area, which scrolls it itself.
    void _show(QWidget* focus) {
        if (focus == nullptr || !widget()->isAncestorOf(focus)) return;
        QWidget* shown = focus;
        for (QWidget* w = focus; w != nullptr && w != widget(); w = w->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(w) != nullptr) {
                shown = w;
                break;
            }
        ensureWidgetVisible(shown, 0, 0);
    }
};

const Page* page_of(const QWidget* widget) {
    for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
        if (const auto* page = dynamic_cast<const Page*>(w)) return page;
    return nullptr;
}

QSize Canvas::sizeHint() const {
    const QSize own = QScrollArea::sizeHint();
    const Page* page = page_of(this);
    if (page == nullptr || widget() == nullptr) return own;
    // A strip at the foot (a find bar) takes room of its own.
    return {own.width(), std::min(page->viewport()->height(),
                                  least_height(widget()) + viewportMargins().bottom())};
}

}  // namespace

namespace detail {

QScrollArea* page(QWidget* parent, QWidget* content) {
    return new Page(parent, content);
}

QScrollBar* vertical_scrollbar(QAbstractScrollArea* area) {
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setStyleSheet(
        QStringLiteral(
            "QScrollBar:vertical { background: %1; width: 14px; margin: 0px; border: none; }"
            " QScrollBar::handle:vertical { background: %2; min-height: 24px; border: none; }"
            " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
            " { height: 0px; border: none; background: none; }"
            " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(theme::GROUND.name(), theme::CARD.name()));
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBar(bar);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return bar;
}

}  // namespace detail

void set_foot(QScrollArea* area, QWidget* strip) {
    if (auto* canvas = dynamic_cast<Canvas*>(area)) return canvas->set_foot(strip);
    if (strip == nullptr) return;
    strip->setParent(area);
    const QRect view = area->viewport()->geometry();
    const int height = strip->sizeHint().height();
    strip->setGeometry(view.left(), view.bottom() + 1 - height, view.width(), height);
    strip->show();
    strip->raise();
}

// Sizes the content to the canvas, and binds the wheel for the whole
// application while the pointer is over the canvas.
class ScrollerWheel : public QObject {
  public:
    explicit ScrollerWheel(const Scroller& scroller)
        : QObject(scroller.outer), _scroller(scroller) {}

    ~ScrollerWheel() override {
        if (_bound == this) _bound = nullptr;
    }

    // Content spans the canvas's width and is as tall as it asks to be.
    void fit() {
        const QSize size(_scroller.window->width(), _scroller.inner->sizeHint().height());
        if (_scroller.inner->size() != size) _scroller.inner->resize(size);
        static_cast<Canvas*>(_scroller.canvas)->refresh();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Wheel:
                // Bound for the whole application, the filter sees every wheel
                // event first; unbound, the canvas ignores the wheel.
                if (_bound == this) {
                    _scroller._wheel(static_cast<QWheelEvent*>(event));
                    return true;
                }
                return watched == _scroller.window;
            case QEvent::Enter:
                if (watched == _scroller.canvas) bind();
                break;
            case QEvent::Leave:
                if (watched == _scroller.canvas) unbind();
                break;
            case QEvent::Resize:
            case QEvent::LayoutRequest:
                if (watched == _scroller.window || watched == _scroller.inner) fit();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void bind() {
        if (_bound) qApp->removeEventFilter(_bound);
        qApp->installEventFilter(this);
        _bound = this;
    }
    static void unbind() {
        if (_bound) qApp->removeEventFilter(_bound);
        _bound = nullptr;
    }

    Scroller _scroller;
    static inline ScrollerWheel* _bound = nullptr;  // the one bound to the application
};

Scroller::Scroller(QWidget* parent) {
    outer = frame(parent, theme::GROUND);
    canvas = new Canvas(outer);
    bar = detail::vertical_scrollbar(canvas);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    canvas->setWidgetResizable(false);
    detail::set_colours(canvas, theme::GROUND);
    window = canvas->viewport();
    detail::set_colours(window, theme::GROUND);

    inner = frame(outer, theme::GROUND);
    canvas->setWidget(inner);

    ui::pack(canvas, {.side = Side::left, .fill = Fill::both, .expand = true});

    auto* wheel = new ScrollerWheel(*this);
    canvas->installEventFilter(wheel);
    window->installEventFilter(wheel);
    inner->installEventFilter(wheel);
    wheel->fit();
}

Scroller& Scroller::pack(const PackOptions& options) {
    ui::pack(outer, options);
    return *this;
}

void Scroller::clear() {
    ui::clear(inner);
}

void Scroller::_wheel(QWheelEvent* event) {
    event->accept();
    // Whole notches only, truncated toward zero; +120 is one unit up.
    const int units = -event->angleDelta().y() / 120;
    if (units == 0) return;
    const int unit = std::max(1, window->height() / 10);
    // On a page that scrolls, down moves the page first, until the area is
    // wholly in view, and up moves the area first, back to its top.
    QScrollBar* page = nullptr;
    if (const Page* shown = page_of(canvas)) page = shown->verticalScrollBar();
    int rest = units * unit;
    if (page != nullptr && rest > 0) rest = move_by(page, rest);
    rest = move_by(bar, rest);
    if (page != nullptr && rest < 0) move_by(page, rest);
}

}  // namespace tarnkit::ui
