// The window shell: building the window, the status line, badges, the link,
// the icon, work on a worker thread, and the path helpers.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "kit_test_support.hpp"
#include "tarnkit/tarnkit.hpp"
#include "tarnkit/ui.hpp"
#include "tarnkit/ui_resource_base.hpp"

namespace ui = tarnkit::ui;
namespace theme = tarnkit::theme;
namespace fs = std::filesystem;
using kit_test::rect_in;

namespace {

// Searches the descendants of `root` at any depth and returns the first label whose whole text
// matches, trailing spaces included. The result is null when none does, so callers assert on it
// before they use it.
QLabel* label_with_text(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

// Reads the palette's text role, so a colour given to a label in some other way would not show up
// here.
QColor text_colour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

}  // namespace

TEST(Window, TitleSizeBackgroundAndStrips) {
    ui::App app("Subnet Calculator", "No connection needed.", 1000, 740);
    // Qt may put off layout until events are handled, so positions are read only after this call.
    kit_test::settle();
    // The constructor gets the bare name. The window and the title label both show it with
    // "Tarnwick " in front.
    EXPECT_EQ(app.root->windowTitle(), "Tarnwick Subnet Calculator");
    EXPECT_EQ(app.root->size(), QSize(1000, 740));
    EXPECT_EQ(app.root->minimumSize(), QSize(880, 600));
    EXPECT_EQ(app.root->palette().color(QPalette::Window), theme::GROUND);

    QLabel* title = label_with_text(app.root, "Tarnwick Subnet Calculator");
    QLabel* tagline = label_with_text(app.root, "No connection needed.");
    ASSERT_TRUE(title && tagline);
    EXPECT_EQ(text_colour(title), theme::INK);
    EXPECT_EQ(title->font().pointSize(), 15);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(text_colour(tagline), theme::INK_3);
    // 22 is the margin at both sides, so what spans the strip is 1000 - 44 = 956 wide.
    EXPECT_EQ(rect_in(title, app.root).topLeft(), QPoint(22, 16));
    const QRect tag = rect_in(tagline, app.root);
    EXPECT_EQ(tag.left(), 22);
    EXPECT_EQ(tag.width(), 1000 - 44);
    // QRect::bottom() is top + height - 1, hence the + 1 before each gap. A title 20 high at 16
    // has its bottom at 35, and the tagline then starts at 35 + 1 + 6 = 42.
    EXPECT_EQ(tag.top(), rect_in(title, app.root).bottom() + 1 + 6);

    // Body between tagline (10 below it) and foot strip (6 above, 12 below).
    const QRect body = rect_in(app.body, app.root);
    EXPECT_EQ(body.left(), 22);
    EXPECT_EQ(body.width(), 1000 - 44);
    EXPECT_EQ(body.top(), tag.bottom() + 1 + 10);
    const QRect status = rect_in(app.status, app.root);
    EXPECT_EQ(status.left(), 22);
    EXPECT_EQ(status.top(), body.bottom() + 1 + 6);
    // Checked from the lower edge upwards: the first row under the status line is 728, which
    // leaves 12 of the 740.
    EXPECT_EQ(status.bottom() + 1 + 12, 740);
    EXPECT_EQ(text_colour(app.status), theme::INK_3);
    // Covers the labels not looked up above as well, such as the link: each must carry the
    // window's ground colour itself.
    for (QLabel* label : app.root->findChildren<QLabel*>()) {
        EXPECT_EQ(label->palette().color(QPalette::Window), theme::GROUND);
    }
}

TEST(Window, CannotBeMadeSmallerThanTheMinimum) {
    ui::App app("T", "t", 500, 400);
    // The minimum wins over the size passed to the constructor, and below it wins over a later
    // resize as well.
    EXPECT_EQ(app.root->size(), QSize(880, 600));
    app.root->resize(300, 300);
    EXPECT_EQ(app.root->size(), QSize(880, 600));
}

TEST(Window, BadgesLineUpAtTheRightFourteenApart) {
    ui::App app("T", "t");
    // Badges stand in the order they are added, left to right, so the second one ends up nearer
    // the help button.
    app.badge("Offline", theme::GOOD);
    app.badge("Beta", theme::AMBER);
    kit_test::settle();
    QLabel* first = label_with_text(app.root, "Offline");
    QLabel* second = label_with_text(app.root, "Beta");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(text_colour(first), theme::GOOD);
    EXPECT_EQ(first->font().family(), theme::qfont(theme::MONO).family());
    const QRect a = rect_in(first, app.root), b = rect_in(second, app.root);
    EXPECT_EQ(b.left(), a.right() + 1 + 14);
    // Then the "?" of the help, at the right end.
    const QRect help = rect_in(app.help_button, app.root);
    EXPECT_EQ(help.left(), b.right() + 1 + 14);
    // No size is passed here, so the right end is measured from the default width: 1040 - 22 =
    // 1018.
    EXPECT_EQ(help.right() + 1, 1040 - 22);
}

TEST(Window, ANarrowStripCutsTheBadgesAndTheLinkFirst) {
    // The repeated text is 16 characters long, so the title has 96 plus the prefix. Its trailing
    // space is part of the label, and the lookup below builds the same string to match it.
    ui::App app(QString("Very Long Title ").repeated(6), "t", 880, 600);
    app.badge("Offline", theme::GOOD);
    app.say(QString("A long status message ").repeated(10));
    kit_test::settle();
    QLabel* title =
        label_with_text(app.root, "Tarnwick " + QString("Very Long Title ").repeated(6));
    ASSERT_TRUE(title);
    // The title takes the width it wants up to 880 - 44 = 836, and the right-hand part gets the
    // rest. A title that wants 700 leaves 136; one that wants 900 is held to 836 and leaves 0,
    // never a negative width.
    EXPECT_EQ(title->width(), std::min(title->sizeHint().width(), 880 - 44));
    EXPECT_EQ(app.head_right->width(), std::max(0, 880 - 44 - title->width()));
    // The foot strip follows the same rule: the long message takes all 836 pixels, which leaves
    // the link a width of 0. The link is still there to be found.
    EXPECT_EQ(app.status->width(), 880 - 44);
    QLabel* link = label_with_text(app.root, theme::site_host());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->width(), 0);
}

TEST(Status, SayDrawsAtOnceWithoutHandlingEvents) {
    ui::App app("T", "t");
    // The pixels are taken from the screen below, so the window must really be showing first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.root));
    kit_test::settle();
    // The counts start at -1, so a handler that never ran cannot pass for a count of 0.
    bool timer_ran = false, posted_ran = false, checked = false;
    int before = -1, after = -1;
    // The test body runs outside the event loop. Calling say from a timer handler puts it where a
    // button's handler would call it.
    QTimer::singleShot(0, [&] {  // a handler, inside the event loop
        // This timer and the queued call below are both due when say is called. If say handled
        // events in order to draw, one of the flags would be set before the checks.
        QTimer::singleShot(0, [&] { timer_ran = true; });
        QMetaObject::invokeMethod(
            qApp, [&] { posted_ran = true; }, Qt::QueuedConnection);
        // Starts at row 740 - 12 - 30 = 698 and ends just above the 12-pixel bottom margin, where
        // the status text is drawn.
        const QRect line(22, 740 - 12 - 30, 600, 30);  // where the status line is drawn
        QScreen* screen = app.root->screen();
        // Grabbing from the screen shows only what has been painted already. Rendering the widget
        // would paint it afresh and hide a say that had merely scheduled its drawing.
        before = kit_test::pixels_near(screen->grabWindow(app.root->winId()).toImage(), line,
                                       theme::GOOD, 40);
        app.say("Saved 12 files to the archive", theme::GOOD);
        after = kit_test::pixels_near(screen->grabWindow(app.root->winId()).toImage(), line,
                                      theme::GOOD, 40);
        EXPECT_FALSE(timer_ran);
        EXPECT_FALSE(posted_ran);
        checked = true;
    });
    // Waiting for all three flags proves that the queued calls were real and ran later. It also
    // keeps the captured locals alive until the handlers are done with them.
    ASSERT_TRUE(kit_test::wait_until([&] { return checked && timer_ran && posted_ran; }));
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 20);
    EXPECT_EQ(app.status->text(), "Saved 12 files to the archive");
    EXPECT_EQ(text_colour(app.status), theme::GOOD);
    app.say("Idle");
    // A message without a colour goes back to the default and does not keep the green of the one
    // before.
    EXPECT_EQ(text_colour(app.status), theme::INK_3);
}

// Receives the URLs that the footer link opens.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    // Qt calls the handler by its name, "open", through the meta-object. It therefore has to be a
    // slot taking a QUrl, and the moc output has to be included at the end.
    void open(const QUrl& url) { opened << url; }
};

TEST(Window, TheLinkOpensTheSiteOnThePressOfButtonOne) {
    ui::App app("T", "t");
    kit_test::settle();
    QLabel* link = label_with_text(app.root, theme::site_host());
    ASSERT_TRUE(link);
    EXPECT_EQ(text_colour(link), theme::CYAN);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    UrlCatcher catcher;
    // Taken from the site address itself, so the handler still catches the link if the scheme
    // changes.
    const QString scheme = QUrl(theme::SITE).scheme();
    // From here on Qt hands URLs of this scheme to the catcher, and no browser starts during the
    // test.
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    QTest::mousePress(link, Qt::RightButton);
    EXPECT_TRUE(catcher.opened.isEmpty());
    QTest::mousePress(link, Qt::LeftButton);  // the press, not the release
    // The handler applies to the whole process, so it is removed before the ASSERT below can leave
    // the test.
    QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front(), QUrl(theme::SITE));
}

TEST(Window, IconComesFromTheIcoFileWithEverySize) {
    ui::App app("T", "t");
    const QList<QSize> sizes = app.root->windowIcon().availableSizes();
    // The edge is added to the failure message, as the loop would otherwise not tell which size is
    // absent.
    for (int edge : {16, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(edge, edge))) << edge;
    // A file that is absent and one that cannot be read as an icon end alike: the window is built
    // and its icon is empty.
    ui::App missing("T", "t", 1040, 740, "no-such-icon.ico");
    EXPECT_TRUE(missing.root->windowIcon().availableSizes().isEmpty());
    ui::App broken("T", "t", 1040, 740, "README.md");  // not an icon at all
    EXPECT_TRUE(broken.root->windowIcon().availableSizes().isEmpty());
}

// ---- work ------------------------------------------------------------------

TEST(Work, ResultsAndFailuresReachDoneOnTheUiThread) {
    ui::App app("T", "t");
    // What one `done` call received, and on which thread. `called` tells an empty result from a
    // call that has not come yet.
    struct Outcome {
        bool called = false;
        std::any result;
        std::exception_ptr error;
        bool on_ui_thread = false;
    };
    Outcome value, empty, failure;
    // Makes a `done` callback that fills the given outcome. It keeps a reference, so the outcome
    // must live until the call has come.
    auto record = [](Outcome& into) {
        return [&into](std::any result, std::exception_ptr error) {
            into = {true, std::move(result), error, QThread::currentThread() == qApp->thread()};
        };
    };
    app.work([] { return std::any(42); }, record(value));
    app.work([] { return std::any(); }, record(empty));
    // The return type is written out because a body that only throws would be deduced as returning
    // void.
    app.work([]() -> std::any { throw std::runtime_error("disk full"); }, record(failure));
    ASSERT_TRUE(
        kit_test::wait_until([&] { return value.called && empty.called && failure.called; }));
    EXPECT_TRUE(value.on_ui_thread && empty.on_ui_thread && failure.on_ui_thread);
    EXPECT_EQ(std::any_cast<int>(value.result), 42);
    EXPECT_FALSE(value.error);
    // Work without a result still succeeds. Only `error` tells success from failure, since the
    // result is empty in both cases.
    EXPECT_FALSE(empty.result.has_value());
    EXPECT_FALSE(empty.error);
    EXPECT_FALSE(failure.result.has_value());
    // An ASSERT, because rethrowing a null exception pointer is undefined.
    ASSERT_TRUE(failure.error);
    try {
        // Rethrowing shows that the exception keeps its type and message on the way from the
        // worker to the UI thread.
        std::rethrow_exception(failure.error);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
}

namespace {

// Work that runs until `go` is set.
std::function<std::any()> waiting_for(std::atomic<bool>& go) {
    // Holds the flag by reference, so the flag must outlive the worker. It is atomic because the
    // test thread sets it while the worker reads it.
    return [&go] {
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::any();
    };
}

}  // namespace

TEST(Work, TheButtonIsBusyUntilTheLastCallThatHoldsItHasFinished) {
    ui::App app("T", "t");
    QPushButton* button = ui::button(app.body, "Scan", [] {});
    // One flag for each job, so that the test decides which ends first.
    std::atomic<bool> go_first{false}, go_second{false};
    QString text_in_done;
    bool enabled_in_done = false;
    int done_calls = 0;
    app.work(
        waiting_for(go_first), [&](std::any, std::exception_ptr) { ++done_calls; }, button,
        "Scanning\u2026");
    EXPECT_EQ(button->text(), "Scanning\u2026");
    app.work(
        waiting_for(go_second),
        [&](std::any, std::exception_ptr) {
            ++done_calls;
            // Read inside the callback, because a look at the button afterwards could not tell
            // whether it was restored before or after `done`.
            text_in_done = button->text();
            enabled_in_done = button->isEnabled();
        },
        button);
    EXPECT_EQ(button->text(), "Working\u2026");
    go_first = true;
    ASSERT_TRUE(kit_test::wait_until([&] { return done_calls == 1; }));
    EXPECT_EQ(button->text(), "Working\u2026");  // the second call still holds it
    go_second = true;
    ASSERT_TRUE(kit_test::wait_until([&] { return done_calls == 2; }));
    EXPECT_EQ(text_in_done, "Scan");  // restored before done is called
    EXPECT_TRUE(enabled_in_done);
}

// While work runs, the pressed button keeps the keyboard focus and shows the
// busy label, which the status line tells, and presses do nothing; at
// the end the focus goes on from the button to the first finding row (or
// row list) that the job showed, or back where it was when the job started.
TEST(Work, TheFocusStaysOnTheButtonAndGoesOnToWhatTheJobShowed) {
    ui::App app("T", "t");
    // A widget has the keyboard focus only in an active window, so the focus checks depend on
    // this.
    app.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.root));
    QLineEdit* entry = ui::pack(ui::entry(app.body));
    int presses = 0;
    QPushButton* button = ui::pack(ui::button(app.body, "Scan", [&] { ++presses; }));
    QFrame* results = ui::pack(ui::frame(app.body, theme::GROUND));
    // Serves as `done`: it adds a row to `results`, which is where the focus should go next.
    const auto show_finding = [&](std::any, std::exception_ptr) {
        ui::finding_row(results, "warning", "Open port", "Port 23.");
    };

    // Gives the status line a known text, which must be back after a job that says nothing itself.
    app.say("Ready");
    std::atomic<bool> go{false};
    button->setFocus(Qt::TabFocusReason);
    app.work(waiting_for(go), show_finding, button);
    kit_test::settle();
    EXPECT_TRUE(button->hasFocus());
    // Qt takes the focus away from a disabled widget, so the busy button stays enabled and presses
    // have to be ignored in another way.
    EXPECT_TRUE(button->isEnabled());
    // Space, Return and click() are three ways to press the button, and none of them may reach its
    // handler while the job runs.
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    button->click();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(app.status->text(), "Working\u2026");
    go = true;
    // The old label coming back is the sign that the job's end has been handled on the UI thread.
    ASSERT_TRUE(kit_test::wait_until([&] { return button->text() == "Scan"; }));
    kit_test::settle();
    QWidget* row = results->findChild<QFrame*>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), row);
    // Nothing else told, the status line is as it was before the job.
    EXPECT_EQ(app.status->text(), "Ready");
    // The same press that was ignored before now counts, so the button is not left blocked.
    button->click();
    EXPECT_EQ(presses, 1);

    // Started from elsewhere (Enter in the entry, say), the focus stays there;
    // what the job tells is left in the status line.
    entry->setFocus(Qt::TabFocusReason);
    // The flag can be used again only because the job before has ended. The busy label is set as
    // soon as work is called, so the wait below cannot be met by the old "Scan".
    go = false;
    app.work(
        waiting_for(go), [&](std::any, std::exception_ptr) { app.say("Done"); }, button);
    go = true;
    ASSERT_TRUE(kit_test::wait_until([&] { return button->text() == "Scan"; }));
    kit_test::settle();
    EXPECT_EQ(QApplication::focusWidget(), entry);
    EXPECT_EQ(app.status->text(), "Done");

    // Where the job's end puts the focus, it stays.
    button->setFocus(Qt::TabFocusReason);
    go = false;
    // Here `done` moves the focus itself while the button has it, and the step that passes the
    // focus on must leave that choice alone.
    app.work(
        waiting_for(go), [&](std::any, std::exception_ptr) { entry->setFocus(); }, button);
    go = true;
    ASSERT_TRUE(kit_test::wait_until([&] { return button->text() == "Scan"; }));
    kit_test::settle();
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

TEST(Work, AButtonDestroyedWhileTheWorkRunsIsLeftAlone) {
    ui::App app("T", "t");
    QPushButton* button = ui::button(app.body, "Scan", [] {});
    std::atomic<bool> go{false};
    bool called = false;
    app.work(
        [&] {
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::any(1);
        },
        [&](std::any, std::exception_ptr) { called = true; }, button);
    // The worker is still held by `go`, so the button is gone for certain before the finish step
    // runs. That step must not touch it, yet `done` is still called.
    delete button;
    go = true;
    EXPECT_TRUE(kit_test::wait_until([&] { return called; }));
}

TEST(Work, AFinishStepAfterTheWindowIsGoneIsDropped) {
    // The flags are shared with the lambdas because the worker outlives the window, and each side
    // must be able to use them whichever ends last.
    auto go = std::make_shared<std::atomic<bool>>(false);
    auto returned = std::make_shared<std::atomic<bool>>(false);
    auto called = std::make_shared<bool>(false);
    {
        // The block ends while the first worker still waits for `go`, which is set only
        // afterwards. Destroying the window must therefore not wait for the work, or the test
        // would hang here.
        ui::App app("T", "t");
        QPushButton* button = ui::button(app.body, "Scan", [] {});
        app.work(
            [go, returned] {
                while (!*go)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                *returned = true;
                return std::any(std::string("late"));
            },
            [called](std::any, std::exception_ptr) { *called = true; }, button);
        // A finish step already queued when the window goes is dropped too.
        app.work([] { return std::any(); },
                 [called](std::any, std::exception_ptr) { *called = true; });
        // A plain sleep handles no events. It gives the second worker time to finish and leaves
        // its finish step queued when the window goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *go = true;
    ASSERT_TRUE(kit_test::wait_until([&] { return returned->load(); }));
    // `returned` is set just before the work function returns, so a little more time is given for
    // a late finish step to arrive. Handling events afterwards would then let it run and show
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kit_test::settle();
    EXPECT_FALSE(*called);
}

// ---- paths -------------------------------------------------------------------

TEST(Paths, ResourceBaseIsTheTreeRootInTheBuildAndTheDataFolderWhenInstalled) {
    const fs::path build = "/work/tree/build", source = "/work/tree";
    EXPECT_EQ(ui::detail::resource_base(build / "apps/subnet", build, source, "share/tarnwick"),
              source);
    // The build folder itself counts as inside the build, not just the folders below it.
    EXPECT_EQ(ui::detail::resource_base(build, build, source, "share/tarnwick"), source);
    // Outside the build, the data folder is looked for beside the program's folder: the parent of
    // /opt/tarnwick/bin is /opt/tarnwick, and share/tarnwick is added to that.
    EXPECT_EQ(ui::detail::resource_base("/opt/tarnwick/bin", build, source, "share/tarnwick"),
              fs::path("/opt/tarnwick/share/tarnwick"));
    // A folder whose name only starts like the build folder's is outside it.
    EXPECT_EQ(ui::detail::resource_base("/work/tree/build-other/bin", build, source, "share/x"),
              fs::path("/work/tree/build-other/share/x"));
}

TEST(Paths, ResourceFromThisBuildIsUnderTheSourceTreeWhetherOrNotTheFileExists) {
    // Brought to canonical form, so that links or dots in the configured path do not upset the
    // comparison.
    const fs::path root = fs::weakly_canonical(TARNKIT_TEST_SOURCE_ROOT);
    EXPECT_EQ(ui::resource("icon.ico"), root / "icon.ico");
    EXPECT_TRUE(fs::exists(ui::resource("icon.ico")));
    // A file that does not exist gives a path and no exception, so whoever opens it has to deal
    // with its absence.
    EXPECT_EQ(ui::resource("missing.bin"), root / "missing.bin");
}

TEST(Paths, AppdataIsTheStoreFolder) {
    QTemporaryDir temp;
    // A null array means that the variable was not set, which is put back differently from a set
    // one below.
    const QByteArray saved = qgetenv("APPDATA");
    qputenv("APPDATA", temp.path().toUtf8());
    const fs::path folder = ui::appdata("Probe");
    // The checks here are EXPECT and not ASSERT, so a failed one still goes on to restore the
    // variable for later tests.
    EXPECT_EQ(folder, tarnkit::store("Probe"));
    EXPECT_EQ(folder, fs::path(temp.path().toStdString()) / "Tarnwick" / "Probe");
    // The temporary folder starts out empty, so the calls above must have made this one.
    EXPECT_TRUE(fs::is_directory(folder));
    if (saved.isNull()) {
        qunsetenv("APPDATA");
    } else {
        qputenv("APPDATA", saved);
    }
}

#include "test_app.moc"

// A screen reader finds the window as a window named by its title, and the
// status line as a status bar named by its text.
TEST(App, ScreenReadersFindTheWindowAndItsStatusLine) {
    ui::App app("Demo", "A demo window");
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(app.root);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Tarnwick Demo");

    app.say("Saved 12 files", theme::GOOD);
    // Said twice, so that a name kept from the first message would be noticed.
    app.say("Saved 13 files", theme::GOOD);
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(app.status);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    EXPECT_EQ(status->text(QAccessible::Name), "Saved 13 files");
}
