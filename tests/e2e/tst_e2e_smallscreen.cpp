// SPDX-License-Identifier: MIT
// The real zorvi under a window manager that keeps windows on screen (mutter,
// GNOME's, on X11), on a screen too small for the window's stored place:
// the window moves up to fit, and the outer frame, title bar included, is
// the stored size at the moved place, whole on the screen. The outer frame
// is measured as a user sees it: the client window plus the frame's extents
// that the window manager announces.
#include "tests/support/childprocess.h"
#include "tests/support/x11close.h"
#include "tests/support/x11outerframe.h"
#include "tests/support/x11ping.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;

QString lastLines(const QByteArray &text)
{
    return QString::fromLocal8Bit(text.right(2000));
}

using DisplayConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// Whether the window manager on the display lists the hint as supported.
bool windowManagerSupports(xcb_connection_t *connection, const char *hint)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t wanted = x11::internAtom(connection, hint);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, x11::internAtom(connection, "_NET_SUPPORTED"),
                         XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    std::free(reply);
    return found;
}

// Waits until the window manager has handled every event that reached it
// before this call: it answers a request for a new window's frame extents
// (_NET_REQUEST_FRAME_EXTENTS) in turn, by setting them on that window.
bool syncWithWindowManager(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = x11::internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = x11::internAtom(connection, "_NET_FRAME_EXTENTS");
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&request));
    xcb_flush(connection);
    bool answered = false;
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!answered && !deadline.hasExpired()) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&readable, 1, int(deadline.remainingTime()));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            answered = change->window == probe && change->atom == extents;
        }
        std::free(event);
    }
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return answered;
}

QRect asRect(const std::optional<x11::Bounds> &bounds)
{
    return bounds ? QRect(bounds->x, bounds->y, bounds->width, bounds->height) : QRect();
}

bool edgesWithin(const QRect &actual, const QRect &expected, int pixels)
{
    return std::abs(actual.left() - expected.left()) <= pixels
           && std::abs(actual.top() - expected.top()) <= pixels
           && std::abs(actual.right() - expected.right()) <= pixels
           && std::abs(actual.bottom() - expected.bottom()) <= pixels;
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void outerFrameFitsTheScreen_data();
    void outerFrameFitsTheScreen();

private:
    enum class ManagerStart { Up, CannotRun, Failed };
    ManagerStart startWindowManager(const QProcessEnvironment &environment, QString *whyNot);

    std::unique_ptr<ChildProcess> windowManager_;
    DisplayConnection display_{nullptr, &xcb_disconnect};
};

void TestSmallScreen::initTestCase()
{
    const QString missing = missingProgram({"Xvfb", "xdotool", "xrdb", "mutter"});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void TestSmallScreen::outerFrameFitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("dotsPerInch");
    QTest::addColumn<bool>("windowManagerFirst");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("slack");
    QTest::addColumn<bool>("userMovesIt");

    // 928x480 at 232,362 ends below a screen 800 logical pixels high: it
    // moves up to 232,320. At scale 2 that is twice as many device pixels;
    // there the window manager sizes the client in steps of 2 device pixels
    // while its title bar may be an odd number high.
    QTest::newRow("1280x800, scale 1")
        << QSize(1280, 800) << 96 << true << QRect(232, 320, 928, 480) << 0 << false;
    QTest::newRow("2560x1600, scale 2")
        << QSize(2560, 1600) << 192 << true << QRect(464, 640, 1856, 960) << 1 << false;
    // Once the frame stood at its place, the window is the user's to move.
    QTest::newRow("1280x800, scale 1, then moved by the user")
        << QSize(1280, 800) << 96 << true << QRect(232, 320, 928, 480) << 0 << true;
    // The window is shown on the bare screen first; the window manager,
    // started then, frames it and pushes it up by its title bar.
    QTest::newRow("1280x800, scale 1, window manager started later")
        << QSize(1280, 800) << 96 << false << QRect(232, 320, 928, 480) << 0 << false;
}

void TestSmallScreen::outerFrameFitsTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, dotsPerInch);
    QFETCH(bool, windowManagerFirst);
    QFETCH(QRect, frame);
    QFETCH(int, slack);
    QFETCH(bool, userMovesIt);

    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    QVERIFY(makeOwnerOnly(runtimeDir.path()));
    const auto stop = qScopeGuard([this] {
        display_.reset();
        windowManager_.reset();
    });

    ChildProcess xvfb(u"Xvfb"_s,
                      {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s,
                       u"%1x%2x24"_s.arg(screen.width()).arg(screen.height()), u"-dpi"_s,
                       QString::number(dotsPerInch), u"-nolisten"_s, u"tcp"_s, u"-noreset"_s},
                      QProcessEnvironment::systemEnvironment());
    QVERIFY2(xvfb.started() && xvfb.waitForOutputLine(""), "Xvfb gave no display");
    const QString display = u":"_s + QString::fromLatin1(xvfb.output().trimmed());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, display);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    for (const QString &setting : {u"QT_SCALE_FACTOR"_s, u"QT_SCREEN_SCALE_FACTORS"_s,
                                   u"QT_FONT_DPI"_s, u"QT_ENABLE_HIGHDPI_SCALING"_s})
        environment.remove(setting);

    // The desktop's scale, as Qt on X11 takes it.
    ChildProcess xrdb(u"xrdb"_s, {u"-merge"_s}, environment);
    QVERIFY(xrdb.started());
    xrdb.process().write("Xft.dpi: " + QByteArray::number(dotsPerInch) + '\n');
    xrdb.process().closeWriteChannel();
    QVERIFY(xrdb.finished() && xrdb.endedWith(0));

    display_.reset(xcb_connect(qPrintable(display), nullptr));
    QVERIFY(!xcb_connection_has_error(display_.get()));

    // A mutter that ends at once cannot run here: its rows are skipped with
    // the reason. One that runs and does not take the screen fails them.
    QString whyNot;
    if (windowManagerFirst) {
        const ManagerStart start = startWindowManager(environment, &whyNot);
        if (start == ManagerStart::CannotRun)
            QSKIP(qPrintable(u"mutter cannot run here: "_s + whyNot));
        QVERIFY2(start == ManagerStart::Up, qPrintable(whyNot));
    }

    QTemporaryDir folder;
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment, folder.path());
    QVERIFY(zorvi.started());
    // The program's own window: mutter 44 and later draws its frames in a
    // client of its own, whose frame windows bear the same name.
    ChildProcess search(u"xdotool"_s,
                        {u"search"_s, u"--sync"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                         QString::number(zorvi.process().processId()), u"--name"_s, u"^Form1$"_s},
                        environment);
    QVERIFY(search.started());
    QVERIFY2(search.process().waitForFinished(kTimeoutMs) && search.process().exitCode() == 0,
             qPrintable(u"no Form1; zorvi said: "_s
                        + lastLines(zorvi.process().readAllStandardError())));
    bool ok = false;
    const xcb_window_t window =
        QString::fromLatin1(search.process().readAllStandardOutput().trimmed().split('\n').first())
            .toUInt(&ok);
    QVERIFY(ok);

    if (!windowManagerFirst) {
        // Unframed, at the place moved inside the screen.
        QTRY_COMPARE_WITH_TIMEOUT(asRect(x11::outerFrame(display_.get(), window)), frame,
                                  kTimeoutMs);
        const ManagerStart start = startWindowManager(environment, &whyNot);
        if (start == ManagerStart::CannotRun)
            QSKIP(qPrintable(u"mutter cannot run here: "_s + whyNot));
        QVERIFY2(start == ManagerStart::Up, qPrintable(whyNot));
    }

    QTRY_VERIFY_WITH_TIMEOUT(x11::frameExtents(display_.get(), window).has_value(), kTimeoutMs);
    QVERIFY2(x11::frameExtents(display_.get(), window)->top > 0,
             "the window manager drew no title bar");
    QRect outer;
    QTRY_VERIFY2_WITH_TIMEOUT(
        edgesWithin(outer = asRect(x11::outerFrame(display_.get(), window)), frame, slack),
        qPrintable(u"the outer frame is %1,%2 %3x%4"_s.arg(outer.x())
                       .arg(outer.y())
                       .arg(outer.width())
                       .arg(outer.height())),
        kTimeoutMs);
    QVERIFY(QRect(QPoint(0, 0), screen).contains(outer));

    if (userMovesIt) {
        // Moved as a user drags it (the frame's corner to 100,100). The
        // program has taken in the move once it has answered two pings
        // after it, and the window manager what the program asked meanwhile
        // once it has answered after that: the window stays.
        ChildProcess move(u"xdotool"_s,
                          {u"windowmove"_s, QString::number(window), u"100"_s, u"100"_s},
                          environment);
        QVERIFY(move.started() && move.finished() && move.endedWith(0));
        QTRY_COMPARE_WITH_TIMEOUT(asRect(x11::outerFrame(display_.get(), window)).topLeft(),
                                  QPoint(100, 100), kTimeoutMs);
        for (int ping = 0; ping < 2; ++ping)
            QVERIFY(x11::pingAnswerMs(display_.get(), window, kTimeoutMs) >= 0);
        QVERIFY(syncWithWindowManager(display_.get()));
        QCOMPARE(asRect(x11::outerFrame(display_.get(), window)),
                 QRect(QPoint(100, 100), frame.size()));
    }

    QCOMPARE(zorvi.endWith(SIGTERM), std::optional<int>(0));
}

// mutter on the test's X server, its settings in memory and without a
// session bus; ready once it says which hints it supports. One that ends at
// once cannot run here (a mutter built without X11, say): the caller skips.
TestSmallScreen::ManagerStart
TestSmallScreen::startWindowManager(const QProcessEnvironment &environment, QString *whyNot)
{
    QProcessEnvironment managerEnvironment = environment;
    const QString runtime = environment.value(u"XDG_RUNTIME_DIR"_s);
    managerEnvironment.insert(u"XDG_CONFIG_HOME"_s, runtime + u"/config"_s);
    managerEnvironment.insert(u"XDG_CACHE_HOME"_s, runtime + u"/cache"_s);
    managerEnvironment.insert(u"XDG_DATA_HOME"_s, runtime + u"/data"_s);
    managerEnvironment.insert(u"GSETTINGS_BACKEND"_s, u"memory"_s);
    managerEnvironment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s,
                              u"unix:path="_s + runtime + u"/no-bus"_s);
    managerEnvironment.remove(u"QT_QPA_PLATFORM"_s);
    windowManager_ = std::make_unique<ChildProcess>(
        u"mutter"_s, QStringList{u"--x11"_s, u"--replace"_s, u"--sm-disable"_s},
        managerEnvironment);
    if (!windowManager_->started()) {
        *whyNot = u"mutter did not start"_s;
        return ManagerStart::CannotRun;
    }
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        if (windowManagerSupports(display_.get(), "_NET_REQUEST_FRAME_EXTENTS"))
            return ManagerStart::Up;
        // Waiting for its end is what lets QProcess see that it ended.
        if (windowManager_->process().waitForFinished(50)) {
            *whyNot = u"it ended: "_s + lastLines(windowManager_->process().readAllStandardError());
            return ManagerStart::CannotRun;
        }
    }
    *whyNot = u"mutter did not take the screen: "_s
              + lastLines(windowManager_->process().readAllStandardError());
    return ManagerStart::Failed;
}

QTEST_GUILESS_MAIN(TestSmallScreen)
#include "tst_e2e_smallscreen.moc"
