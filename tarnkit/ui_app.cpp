// The window shell: the main window of every tool, its status line, and
// slow work on a worker thread.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <mutex>
#include <thread>

#include "tarnkit/ui.hpp"
#include "tarnkit/ui_rows.hpp"
#include "tarnkit/ui_style.hpp"

namespace tarnkit::ui {
namespace {

constexpr const char* BUSY_HOLDS = "tarnkit_busy_holds";
constexpr const char* IDLE_TEXT = "tarnkit_idle_text";
constexpr const char* STATUS_NAME = "tarnkit_status";
constexpr const char* WINDOW_NAME = "tarnkit_window";

// The keys of every window, which make its actions and fill its help.
enum class WindowAction { help, close, none };
struct WindowKey {
    const char* keys;  // in QKeySequence's portable text, "; " between two
    WindowAction action;
    const char* what;
};
constexpr WindowKey WINDOW_KEYS[] = {
    {"F1", WindowAction::help, "Show this help"},
    {"Ctrl+W; Ctrl+Q", WindowAction::close, "Close the window"},
    // Menus close themselves on it; the window does nothing more.
    {"Esc", WindowAction::none, "Close the open menu"},
};

QList<QKeySequence> key_list(const WindowKey& key) {
    return QKeySequence::listFromString(QString::fromLatin1(key.keys));
}

// The status line as a screen reader sees it: a status bar named by its text,
// which tells of each change (App::say).
class StatusAccessible : public QAccessibleWidget {
  public:
    explicit StatusAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(type);
    }
};

// The window as a screen reader sees it: a window named by its title (as a
// plain QWidget it would be a client area, which AT-SPI shows as a filler),
// and its status line.
QAccessibleInterface* shell_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("QWidget") &&
        object->objectName() == QLatin1String(WINDOW_NAME))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (class_name == QLatin1String("QLabel") && object->objectName() == QLatin1String(STATUS_NAME))
        return new StatusAccessible(static_cast<QLabel*>(object));
    return nullptr;
}

// The footer link: opens the maker's website on the press of button 1.
class SiteLink : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            QDesktopServices::openUrl(QUrl(theme::SITE));
            event->accept();
            return;
        }
        QLabel::mousePressEvent(event);
    }
};

// Every window of the kit is at least this large, as far as its screen allows.
constexpr QSize LEAST_WINDOW(880, 600);

// Keeps a window's least size, and on showing it the window itself, within
// the room that its screen leaves a window (less the frame that a window
// manager adds, once it has added one), on whatever screen it is moved to and
// at any scale.
class ScreenFit : public QObject {
  public:
    explicit ScreenFit(QWidget* root) : QObject(root), _root(root) {
        root->installEventFilter(this);
        fit(true);
    }

    void fit(bool shrink) {
        const QScreen* screen = _root->screen();
        if (screen == nullptr) return;
        const QSize frame = _root->frameGeometry().size() - _root->size();
        const QSize room = (screen->availableGeometry().size() - frame).expandedTo({1, 1});
        _root->setMinimumSize(LEAST_WINDOW.boundedTo(room));
        if (shrink && (_root->width() > room.width() || _root->height() > room.height()))
            _root->resize(_root->size().boundedTo(room));
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            _watch();
            fit(true);
        } else if (event->type() == QEvent::Move) {
            fit(false);  // the frame may be known by now
        }
        return false;
    }

  private:
    void _watch() {
        QWindow* window = _root->windowHandle();
        if (window == nullptr || window == _window) return;
        _window = window;
        connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
            _follow(screen);
            fit(true);
        });
        _follow(window->screen());
    }
    void _follow(QScreen* screen) {
        disconnect(_room_changed);
        if (screen != nullptr)
            _room_changed =
                connect(screen, &QScreen::availableGeometryChanged, this, [this] { fit(true); });
    }

    QWidget* _root;
    QPointer<QWindow> _window;
    QMetaObject::Connection _room_changed;
};

// Loads every size of an .ico file; a missing or unreadable file gives none.
QIcon read_icon(const std::filesystem::path& file) {
    QIcon icon;
    QImageReader reader(QString::fromStdU16String(file.u16string()), "ico");
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// A button that work() holds shows busy_label until the last call that
// holds it has finished. It stays enabled, so that it keeps the keyboard
// focus (Qt would move the focus off a disabled button), and its command
// ignores presses meanwhile (detail::busy). Gives whether it was idle.
bool hold(QPushButton* button, const QString& busy_label) {
    const int holds = button->property(BUSY_HOLDS).toInt();
    if (holds == 0) button->setProperty(IDLE_TEXT, button->text());
    button->setProperty(BUSY_HOLDS, holds + 1);
    button->setText(busy_label);
    return holds == 0;
}

void release(QPushButton* button) {
    const int holds = button->property(BUSY_HOLDS).toInt() - 1;
    button->setProperty(BUSY_HOLDS, std::max(holds, 0));
    if (holds > 0) return;
    button->setText(button->property(IDLE_TEXT).toString());
}

// Where the keyboard goes when a job started from `button` has ended: the
// first finding row or row list after it in the Tab order, or nowhere.
QWidget* landing(QPushButton* button) {
    for (QWidget* w = button->nextInFocusChain(); w != nullptr && w != button;
         w = w->nextInFocusChain()) {
        const bool lands = detail::is_finding_row(w) || qobject_cast<RowList*>(w) != nullptr;
        if (lands && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

}  // namespace

bool detail::busy(const QPushButton* button) {
    return button->property(BUSY_HOLDS).toInt() > 0;
}

// Finish steps reach the UI thread through the mailbox; App's destructor
// closes it, so that a worker never posts to an object that is gone.
struct Mailbox {
    std::mutex mutex;
    QObject* receiver = nullptr;  // null once closed
};

struct App::State {
    std::unique_ptr<QApplication> own_app;  // only when the caller made none
    QString title;                          // "Tarnwick <title>"
    std::function<Help()> help;
    std::unique_ptr<QObject> receiver;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
};

App::App(const QString& title, const QString& tagline, int width, int height, const QString& icon)
    : _state(std::make_unique<State>()) {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "tarnwick";
        static char* argv[] = {name, nullptr};
        _state->own_app = std::make_unique<QApplication>(argc, argv);
    }
    _state->receiver = std::make_unique<QObject>();
    _state->mailbox->receiver = _state->receiver.get();

    // Before the first widget: with a screen reader on, a widget's accessible
    // interface is made, and kept, as soon as the widget tells of a change.
    static const bool factory = (QAccessible::installFactory(shell_accessible), true);
    (void)factory;
    // Tooltips in the kit's colours: INK on CARD, as a card's text.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, theme::CARD);
    tips.setColor(QPalette::ToolTipText, theme::INK);
    tips.setColor(QPalette::Window, theme::CARD);
    tips.setColor(QPalette::WindowText, theme::INK);
    QToolTip::setPalette(tips);
    QToolTip::setFont(theme::qfont(theme::FONT));
    _state->title = QStringLiteral("Tarnwick ") + title;
    root = new QWidget;
    root->setObjectName(QLatin1String(WINDOW_NAME));
    root->setWindowTitle(_state->title);
    detail::set_colours(root, theme::GROUND);
    root->resize(width, height);
    new ScreenFit(root);
    if (const QIcon window_icon = read_icon(resource(icon.toStdString())); !window_icon.isNull()) {
        root->setWindowIcon(window_icon);
    }

    QFrame* head = frame(root, theme::GROUND);
    pack(head, {.fill = Fill::x, .padx = 22, .pady = {16, 6}});
    pack(label(head, _state->title, theme::INK, theme::FONT_H), {.side = Side::left});
    // Made before the body, the "?" comes before it in the Tab order too, as it
    // is shown: the order goes round from the window's last control to it.
    help_button = pack(button(head, QStringLiteral("?"), [this] { show_help(); }),
                       {.side = Side::right, .padx = {14, 0}});
    help_button->setAccessibleName(QStringLiteral("Help"));
    // No taller than the title, so the strip keeps its height.
    help_button->setStyleSheet(help_button->styleSheet() +
                               QStringLiteral(" QPushButton { padding: 1px 9px; }"));
    head_right = pack(frame(head, theme::GROUND), {.side = Side::right});
    help_button->raise();  // and after the badges for screen readers, as shown

    pack(label(root, tagline, theme::INK_3, theme::FONT_SUB),
         {.fill = Fill::x, .anchor = Anchor::w, .padx = 22, .pady = {0, 10}});

    body = frame(root, theme::GROUND);
    pack(detail::page(root, body), {.fill = Fill::both, .expand = true, .padx = 22});

    QFrame* foot = frame(root, theme::GROUND);
    pack(foot, {.fill = Fill::x, .padx = 22, .pady = {6, 12}});
    status = pack(label(foot, {}, theme::INK_3, theme::MONO), {.side = Side::left});
    status->setObjectName(QLatin1String(STATUS_NAME));
    auto* link = new SiteLink(foot);
    link->setTextFormat(Qt::PlainText);
    link->setText(theme::site_host());
    link->setFont(theme::qfont(theme::MONO));
    link->setCursor(Qt::PointingHandCursor);
    detail::set_colours(link, theme::GROUND, theme::CYAN);
    set_tip(link, QStringLiteral("Open %1 in the web browser").arg(theme::site_host()));
    pack(link, {.side = Side::right});

    for (const WindowKey& key : WINDOW_KEYS) {
        if (key.action == WindowAction::none) continue;
        auto* action = new QAction(QString::fromLatin1(key.what), root);
        action->setShortcuts(key_list(key));
        QObject::connect(action, &QAction::triggered, root, [this, go = key.action] {
            if (go == WindowAction::help)
                show_help();
            else
                root->close();  // as the title bar's button closes it: the window may ask first
        });
        root->addAction(action);
        if (key.action == WindowAction::help)
            set_tip(help_button, QStringLiteral("Show the help of this window"),
                    keys_text(key_list(key)));
    }

    root->show();
}

App::~App() {
    {
        std::lock_guard lock(_state->mailbox->mutex);
        _state->mailbox->receiver = nullptr;
    }
    _state->receiver.reset();  // drops finish steps still in the queue
    delete root;
}

void App::say(const QString& text, std::optional<QColor> colour) {
    status->setText(text);  // which tells screen readers of the new name
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, colour.value_or(theme::INK_3));
    status->setPalette(palette);
    // Lay out what changed, from the status line up, and draw it now: no
    // event is handled, so nothing else runs before this returns.
    QWidget* foot = status->parentWidget();
    const QRect before = foot->geometry();
    for (QWidget* widget = foot; widget; widget = widget->parentWidget()) {
        if (widget->layout()) widget->layout()->activate();
    }
    if (foot->geometry() != before) {
        root->repaint();
    } else {
        foot->repaint();
    }
}

void App::badge(const QString& text, const QColor& colour) {
    pack(label(head_right, text, colour, theme::MONO), {.side = Side::left, .padx = {14, 0}});
}

void App::set_help(std::function<Help()> help) {
    _state->help = std::move(help);
}

QDialog* App::show_help() {
    const Help help =
        _state->help ? _state->help() : Help{{{QStringLiteral("Keys"), window_keys_help()}}};
    return help_panel(root, _state->title, help);
}

std::vector<HelpLine> window_keys_help() {
    std::vector<HelpLine> lines;
    for (const WindowKey& key : WINDOW_KEYS)
        lines.push_back({keys_text(key_list(key)), QString::fromLatin1(key.what)});
    return lines;
}

void App::work(std::function<std::any()> fn,
               std::function<void(std::any result, std::exception_ptr error)> done,
               QPushButton* button, const QString& busy_label) {
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // Told once, as a job starts from an idle button; put back when the job
    // ends, unless its end told something else.
    struct Told {
        QString text;
        QColor colour;
    };
    std::optional<Told> before;
    if (button && hold(button, busy_label)) {
        before = Told{status->text(), status->palette().color(QPalette::WindowText)};
        say(busy_label);
    }
    auto finish = [this, button = QPointer<QPushButton>(button), focus, before, busy_label,
                   done = std::move(done)](std::any result, std::exception_ptr error) {
        if (button) release(button);
        QWidget* held = QApplication::focusWidget();
        if (done) done(std::move(result), error);
        if (before && status->text() == busy_label) say(before->text, before->colour);
        // Where done put the keyboard, it stays; else it goes back where it
        // was, or from the button that started the job on to what it showed.
        if (QApplication::focusWidget() != held) return;
        QWidget* to = focus.data();
        if (to != nullptr && to == button.data()) to = landing(button);
        if (to != nullptr && to != held && to->isVisible() && to->isEnabled())
            to->setFocus(Qt::OtherFocusReason);
    };
    std::thread([mailbox = _state->mailbox, fn = std::move(fn),
                 finish = std::move(finish)]() mutable {
        std::any result;
        std::exception_ptr error;
        try {
            if (fn) result = fn();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mailbox->mutex);
        if (!mailbox->receiver) return;  // the window is gone: drop the finish step
        QMetaObject::invokeMethod(
            mailbox->receiver,
            [finish = std::move(finish), result = std::move(result), error]() mutable {
                finish(std::move(result), error);
            },
            Qt::QueuedConnection);
    }).detach();
}

void App::run() {
    QApplication::exec();
}

}  // namespace tarnkit::ui
