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
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace detail {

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

namespace {

// The scrolling area of a Scroller, which can keep a strip under its view.
class Canvas : public QScrollArea {
  public:
    explicit Canvas(QWidget* parent) : QScrollArea(parent) {}
    ~Canvas() override {
        if (_foot != nullptr) disconnect(_foot, nullptr, this, nullptr);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void set_foot(QWidget* strip) {
        if (_foot != nullptr) disconnect(_foot, nullptr, this, nullptr);
        _foot = strip;
        if (strip != nullptr) {
            strip->setParent(this);
            // Gone, the strip gives its room back. (A widget tells of its end
            // before the pointers to it are cleared.)
            connect(strip, &QObject::destroyed, this, [this, strip] {
                if (_foot.data() != strip) return;
                _foot = nullptr;
                set_foot(nullptr);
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

    QPointer<QWidget> _foot;
};

}  // namespace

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
    QScrollBar* view = bar;
    const int unit = std::max(1, window->height() / 10);
    view->setValue(view->value() + units * unit);
}

}  // namespace tarnkit::ui
