// SPDX-License-Identifier: MIT
// The real zorvi on scaled Wayland desktops: a headless sway and a headless
// KWin, each of its own, with their output at scale 2 and XWayland at hand.
// Each row checks the platform the program chose, the window's size in
// logical pixels and that it is drawn on a buffer of the device's pixels
// (sharp: the compositor shows it without stretching). What the program
// says to the compositor is read from libwayland's protocol log
// (WAYLAND_DEBUG), which shows the window's geometry and its buffers; sway
// also reports each window's geometry itself.
//
// A compositor that cannot start where the test runs (no way to drop root
// for sway, no XWayland) skips its rows with the reason.
#include "tests/support/childprocess.h"
#include "tests/support/x11outerframe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kScale = 2;
// The output in device pixels: room for the window at twice its size.
constexpr QSize kOutput(2400, 1800);
// A user that sway, which refuses root, runs as when the test is root.
constexpr const char *kUnprivilegedUser = "65534";

QString lastLines(const QByteArray &text)
{
    return QString::fromLocal8Bit(text.right(1500));
}

// What the program said to the compositor about its main window.
struct WaylandWindow {
    bool shown = false;           // an xdg_toplevel titled "Form1"
    QSize geometry;               // its last window geometry, logical pixels
    QSize buffer;                 // its last buffer, device pixels
    int bufferScale = 1;          // set_buffer_scale, for compositors without fractional scaling
    QSize viewport;               // the logical size a viewport shows the buffer at, if any
    bool compositorFrame = false; // the compositor draws the title bar (xdg-decoration)

    // Device pixels per logical pixel of the shown buffer: a viewport maps
    // the buffer onto its destination (fractional scaling), else the buffer
    // scale divides it.
    double drawnScale() const
    {
        if (viewport.isValid() && viewport.width() > 0)
            return double(buffer.width()) / viewport.width();
        return bufferScale;
    }
};

WaylandWindow mainWindowFromLog(const QString &log)
{
    WaylandWindow window;
    // libwayland up to 1.22 names objects "interface@id", later ones
    // "interface#id".
    static const QRegularExpression title(uR"(xdg_toplevel[@#]\d+\.set_title\("Form1"\))"_s);
    static const QRegularExpression geometry(
        uR"(-> xdg_surface[@#]\d+\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\))"_s);
    static const QRegularExpression buffer(
        uR"(-> wl_shm_pool[@#]\d+\.create_buffer\(new id wl_buffer[@#]\d+, \d+, (\d+), (\d+),)"_s);
    static const QRegularExpression scale(uR"(-> wl_surface[@#]\d+\.set_buffer_scale\((\d+)\))"_s);
    static const QRegularExpression viewport(
        uR"(-> wp_viewport[@#]\d+\.set_destination\((-?\d+), (-?\d+)\))"_s);
    // The decoration's mode as the compositor last configured it: 2 is
    // "server side", the compositor's own title bar and frame.
    static const QRegularExpression decoration(
        uR"(zxdg_toplevel_decoration_v1[@#]\d+\.configure\((\d+)\))"_s);
    window.shown = title.match(log).hasMatch();
    for (const QRegularExpressionMatch &m : decoration.globalMatch(log))
        window.compositorFrame = m.captured(1) == u"2"_s;
    for (const QRegularExpressionMatch &m : geometry.globalMatch(log))
        window.geometry = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    for (const QRegularExpressionMatch &m : buffer.globalMatch(log))
        window.buffer = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    for (const QRegularExpressionMatch &m : scale.globalMatch(log))
        window.bufferScale = m.captured(1).toInt();
    for (const QRegularExpressionMatch &m : viewport.globalMatch(log))
        window.viewport = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return window;
}

} // namespace

class TestCompositors : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scaledSession_data();
    void scaledSession();
    void typingDuringASlowRead_data();
    void typingDuringASlowRead();

private:
    bool startSway(QString *whyNot);
    bool startKwin(bool x11AtOutputScale, QString *whyNot);
    bool waitForSession(QString *whyNot);
    bool allowTypist(QProcessEnvironment &environment, QString *whyNot);
    bool setDotsPerInch(int dotsPerInch);
    QProcessEnvironment sessionEnvironment() const;
    std::optional<QSize> swayWindowGeometry();
    struct X11Window {
        std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection;
        xcb_window_t window;
    };
    X11Window x11Window(const QString &name);
    QRect x11OuterFrame(const QString &name);
    std::optional<x11::Extents> x11FrameExtents(const QString &name);

    std::unique_ptr<QTemporaryDir> runtimeDir_;
    std::unique_ptr<ChildProcess> compositor_;
    std::unique_ptr<ChildProcess> x11Holder_; // keeps sway's XWayland open to the test
    QSize output_ = kOutput;                  // the row's output, in device pixels
    int scale_ = kScale;                      // the row's output scale
    bool typistAllowed_ = false;              // KWin lets kwin_type use its fake input
    QString waylandDisplay_;
    QString x11Display_;
};

void TestCompositors::scaledSession_data()
{
    QTest::addColumn<QString>("compositor");
    QTest::addColumn<bool>("x11AtOutputScale");
    QTest::addColumn<int>("userDotsPerInch");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<QString>("platform");

    // sway never lets X11 programs draw at the output's scale: Wayland.
    QTest::newRow("sway, scale 2") << u"sway"_s << false << 0 << kOutput << u"wayland"_s;
    // Also where the user sets Xft.dpi to the scale, as many do to make X11
    // programs readable: sway still stretches every X11 window.
    QTest::newRow("sway, scale 2, Xft.dpi 192")
        << u"sway"_s << false << 192 << kOutput << u"wayland"_s;
    // KWin stretches X11 programs unless told to let them scale themselves,
    // which also sets Xft.dpi to 96 times the scale.
    QTest::newRow("KWin, scale 2") << u"kwin"_s << false << 0 << kOutput << u"wayland"_s;
    QTest::newRow("KWin, scale 2, Xft.dpi 192")
        << u"kwin"_s << false << 192 << kOutput << u"wayland"_s;
    QTest::newRow("KWin, scale 2, X11 programs scale themselves")
        << u"kwin"_s << true << 0 << kOutput << u"xcb"_s;
    // On an output of 1280x800 logical pixels the stored place does not fit:
    // the window moves up to 232,320, and KWin keeps its frame, title bar
    // included, there.
    QTest::newRow("KWin, 2560x1600 at scale 2, X11 programs scale themselves")
        << u"kwin"_s << true << 0 << QSize(2560, 1600) << u"xcb"_s;
}

// Each row runs a session of its own, in a runtime folder of its own.
void TestCompositors::init()
{
    runtimeDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtimeDir_->isValid());
    QVERIFY(makeOwnerOnly(runtimeDir_->path()));
}

void TestCompositors::cleanup()
{
    x11Holder_.reset();
    compositor_.reset();
    runtimeDir_.reset();
    typistAllowed_ = false;
}

void TestCompositors::scaledSession()
{
    QFETCH(QString, compositor);
    QFETCH(bool, x11AtOutputScale);
    QFETCH(int, userDotsPerInch);
    QFETCH(QSize, output);
    QFETCH(QString, platform);
    output_ = output;
    scale_ = kScale;

    QString whyNot;
    const bool started =
        compositor == u"sway"_s ? startSway(&whyNot) : startKwin(x11AtOutputScale, &whyNot);
    if (!started)
        QSKIP(qPrintable(compositor + u" cannot run here: "_s + whyNot));
    // A client of its own keeps XWayland (and the resources set on it) up
    // while the row runs.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> keepX11(
        xcb_connect(qPrintable(x11Display_), nullptr), &xcb_disconnect);
    QVERIFY(!xcb_connection_has_error(keepX11.get()));
    if (userDotsPerInch > 0)
        QVERIFY2(setDotsPerInch(userDotsPerInch), "xrdb could not set Xft.dpi on XWayland");
    // A row of a compositor that stretches X11 programs needs one that does:
    // KWin 6 in Debian testing lays XWayland's screen out in device pixels
    // whatever its setting says, and there the program rightly runs on X11.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(keepX11.get())).data;
    if (!x11AtOutputScale && userDotsPerInch == 96 * kScale
        && screen->width_in_pixels >= output_.width())
        QSKIP(qPrintable(compositor
                         + u" does not stretch X11 programs here: XWayland's screen is "_s
                         + QString::number(screen->width_in_pixels) + u" pixels wide"_s));

    QProcessEnvironment environment = sessionEnvironment();
    environment.insert(u"WAYLAND_DEBUG"_s, u"client"_s);
    QTemporaryDir folder;
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment, folder.path());
    QVERIFY(zorvi.started());
    QString log;
    if (platform == u"wayland"_s) {
        // Shown once its first buffer of the final size is there.
        WaylandWindow window;
        const QDeadlineTimer deadline(kTimeoutMs);
        while (!deadline.hasExpired() && zorvi.process().state() == QProcess::Running) {
            zorvi.process().waitForReadyRead(100);
            log += QString::fromLocal8Bit(zorvi.process().readAllStandardError());
            window = mainWindowFromLog(log);
            if (window.shown && window.buffer == QSize(928 * kScale, 480 * kScale))
                break;
        }
        QVERIFY2(window.shown, qPrintable(u"zorvi showed no window on Wayland: "_s
                                          + lastLines(log.toLocal8Bit())));
        // sway and KWin draw the title bar and frame themselves, around the
        // window's own 928x480, as for every other program.
        QVERIFY2(window.compositorFrame, "the compositor does not draw the window's frame");
        QCOMPARE(window.geometry, QSize(928, 480));
        QCOMPARE(window.buffer, QSize(928 * kScale, 480 * kScale));
        QCOMPARE(window.drawnScale(), double(kScale));
        if (compositor == u"sway"_s) {
            std::optional<QSize> shown;
            QTRY_VERIFY_WITH_TIMEOUT((shown = swayWindowGeometry()).has_value(), kTimeoutMs);
            QCOMPARE(*shown, QSize(928, 480));
        }
    } else {
        // On XWayland: the window's pixels are the X server's, its outer
        // frame (KWin's title bar included) 928s x 480s, and the program
        // said nothing to the compositor of its own.
        // Qt asks for the client's size in steps of the scale, and the
        // title bar may be an odd number of pixels high: up to a logical
        // pixel off.
        // Its place: the stored one, moved up and left as far as the window
        // needs to fit on the output's logical area. Where it fits, KWin
        // shifts the place a program asks for by its title bar when X11
        // programs scale themselves: there only the size is checked; where
        // it was moved, KWin keeps the frame on the output.
        const QPoint place(std::min(232, output_.width() / kScale - 928),
                           std::min(362, output_.height() / kScale - 480));
        const bool moved = place != QPoint(232, 362);
        const QRect expected(place * kScale, QSize(928, 480) * kScale);
        QRect outer;
        const auto nearOuterFrame = [&outer, &expected, moved] {
            const bool placed = !moved
                                || (std::abs(outer.left() - expected.left()) <= kScale
                                    && std::abs(outer.top() - expected.top()) <= kScale);
            return placed && std::abs(outer.width() - expected.width()) <= kScale
                   && std::abs(outer.height() - expected.height()) <= kScale;
        };
        // The frame passes through other sizes while KWin frames the window
        // and the program fits it: the check waits for the fitted one.
        const QDeadlineTimer deadline(kTimeoutMs);
        while (!(outer = x11OuterFrame(u"Form1"_s), nearOuterFrame()) && !deadline.hasExpired())
            QThread::msleep(50);
        QVERIFY2(nearOuterFrame(), qPrintable(u"the outer frame is %1,%2 %3x%4"_s.arg(outer.x())
                                                  .arg(outer.y())
                                                  .arg(outer.width())
                                                  .arg(outer.height())));
        const std::optional<x11::Extents> extents = x11FrameExtents(u"Form1"_s);
        QVERIFY2(extents && extents->top > 0, "the window manager drew no title bar");
        log += QString::fromLocal8Bit(zorvi.process().readAllStandardError());
        QVERIFY2(!mainWindowFromLog(log).shown, "zorvi showed its window on Wayland as well");
    }
    QCOMPARE(zorvi.endWith(SIGTERM), std::optional<int>(0));
}

void TestCompositors::typingDuringASlowRead_data()
{
    QTest::addColumn<QString>("compositor");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("platform");

    // KWin's default stretches X11 programs at scale 2: the program runs on
    // Wayland, and KWin activates the read's progress box when it shows.
    QTest::newRow("KWin, scale 2, Wayland") << u"kwin"_s << 2 << u"wayland"_s;
    // At scale 1 the program runs on X11 through XWayland; sway activates
    // the box there.
    QTest::newRow("KWin, scale 1, XWayland") << u"kwin"_s << 1 << u"xcb"_s;
    QTest::newRow("sway, scale 1, XWayland") << u"sway"_s << 1 << u"xcb"_s;
}

// Typing into the view during a slow read (the probe's, about two seconds),
// before and after the progress box shows: every key lands in the view, and
// none cancels the read, whichever window the compositor activates.
void TestCompositors::typingDuringASlowRead()
{
    QFETCH(QString, compositor);
    QFETCH(int, scale);
    QFETCH(QString, platform);
    scale_ = scale;
    output_ = scale == 1 ? QSize(1280, 1024) : kOutput;
    const bool onWayland = platform == u"wayland"_s;

    QString whyNot;
    typistAllowed_ = onWayland;
    const bool started = compositor == u"sway"_s ? startSway(&whyNot) : startKwin(false, &whyNot);
    if (!started)
        QSKIP(qPrintable(compositor + u" cannot run here: "_s + whyNot));
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> keepX11(
        xcb_connect(qPrintable(x11Display_), nullptr), &xcb_disconnect);
    QVERIFY(!xcb_connection_has_error(keepX11.get()));
    if (onWayland) {
        // A KWin that offers its fake input otherwise (or not at all).
        ChildProcess typist(QStringLiteral(KWIN_TYPE), {}, sessionEnvironment());
        QVERIFY(typist.started() && typist.finished());
        if (typist.endedWith(3))
            QSKIP("KWin offers its fake input to no program of the test's here");
        QVERIFY(typist.endedWith(0));
    }

    QProcessEnvironment environment = sessionEnvironment();
    environment.insert(u"WAYLAND_DEBUG"_s, u"client"_s);
    QTemporaryDir folder;
    ChildProcess probe(QStringLiteral(STARTUP_PROBE), {u"slow-read"_s}, environment, folder.path());
    QVERIFY(probe.started());
    const bool ready = probe.waitForOutputLine("ready=");
    // (Its error output holds its Wayland protocol log.)
    QString log = QString::fromLocal8Bit(probe.process().readAllStandardError());
    QVERIFY2(ready, "the probe did not get ready");
    // On the platform the program chose for itself.
    if (onWayland) {
        const QDeadlineTimer deadline(kTimeoutMs);
        while (!mainWindowFromLog(log).shown && !deadline.hasExpired()) {
            probe.process().waitForReadyRead(100);
            log += QString::fromLocal8Bit(probe.process().readAllStandardError());
        }
        QVERIFY2(mainWindowFromLog(log).shown, "the window is not on Wayland");
        // Typed once the compositor has given it the keyboard.
        static const QRegularExpression keyboardEnter(uR"(wl_keyboard[@#]\d+\.enter\()"_s);
        while (!keyboardEnter.match(log).hasMatch() && !deadline.hasExpired()) {
            probe.process().waitForReadyRead(100);
            log += QString::fromLocal8Bit(probe.process().readAllStandardError());
        }
        QVERIFY2(keyboardEnter.match(log).hasMatch(), "the window never got the keyboard");
    } else {
        QVERIFY2(x11Window(u"Form1"_s).window != XCB_WINDOW_NONE, "the window is not on XWayland");
    }

    // Keys as evdev codes (Wayland) or as xdotool names them (X11).
    const auto type = [&](const QList<std::pair<int, QString>> &keys) {
        QStringList arguments;
        for (const auto &[code, name] : keys)
            arguments << (onWayland ? QString::number(code) : name);
        ChildProcess typist(onWayland ? QStringLiteral(KWIN_TYPE) : u"xdotool"_s,
                            onWayland ? arguments : QStringList{u"key"_s} + arguments,
                            sessionEnvironment());
        return typist.started() && typist.finished() && typist.endedWith(0);
    };
    const std::pair<int, QString> enter{28, u"Return"_s}, tab{15, u"Tab"_s}, a{30, u"a"_s},
        b{48, u"b"_s}, c{46, u"c"_s}, space{57, u"space"_s}, d{32, u"d"_s};

    // Read from the keyboard (it has the first focus), on into the view.
    QVERIFY2(type({enter, tab, a, b}), "the keys could not be typed");
    // The box's caption is the application's name, the probe's own here.
    const auto boxShown = [&] {
        if (!onWayland)
            return x11Window(u"Startupprobe"_s).window != XCB_WINDOW_NONE;
        probe.process().waitForReadyRead(20);
        log += QString::fromLocal8Bit(probe.process().readAllStandardError());
        return log.contains(u"set_title(\"Startupprobe\")"_s);
    };
    const QDeadlineTimer boxDeadline(kTimeoutMs);
    while (!boxShown() && !boxDeadline.hasExpired())
        if (!onWayland) // (on Wayland the look waits for the program's log)
            QThread::msleep(20);
    QVERIFY2(boxShown(), "no progress box during the read");
    QVERIFY(type({c, space, d}));
    QVERIFY2(!probe.output().contains("read=served"),
             "the read had ended before the typing: it proves nothing");

    QVERIFY2(probe.waitForOutputLine("read=served"), "the read did not run to its end");
    const std::optional<int> exitCode = probe.endWith(SIGTERM);
    QVERIFY2(probe.output().contains("\nview.text=abc d\n"), probe.output().constData());
    QCOMPARE(exitCode, std::optional<int>(0));
}

// sway as an unprivileged user when the test is root: its runtime folder is
// that user's.
bool TestCompositors::startSway(QString *whyNot)
{
    if (const QString missing = missingProgram({"sway", "xprop", "xhost"}); !missing.isEmpty()) {
        *whyNot = missing;
        return false;
    }
    const QString config = runtimeDir_->filePath(u"config"_s);
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 scale %3\n"
                                  "for_window [app_id=\".*\"] floating enable\n")
                       .arg(output_.width())
                       .arg(output_.height())
                       .arg(scale_)
                       .toUtf8());
    }
    QString program = u"sway"_s;
    QStringList arguments{u"-c"_s, config};
    if (::getuid() == 0) {
        // Where the folder of X's sockets is missing (a root just made),
        // XWayland makes it as sway's user, who alone may then write there,
        // and KWin's XWayland, root's, refuses it for the later rows. A
        // booted system makes it at its start, root's and open to all: so
        // is it made here.
        constexpr const char *kX11Sockets = "/tmp/.X11-unix";
        if (::access(kX11Sockets, F_OK) != 0
            && (::mkdir(kX11Sockets, 01777) != 0 || ::chmod(kX11Sockets, 01777) != 0)) {
            *whyNot = u"cannot make the folder of X's sockets"_s;
            return false;
        }
        if (::chown(QFile::encodeName(runtimeDir_->path()).constData(), 65534, 65534) != 0
            || ::chown(QFile::encodeName(config).constData(), 65534, 65534) != 0) {
            *whyNot = u"cannot hand the runtime folder to an unprivileged user"_s;
            return false;
        }
        program = u"setpriv"_s;
        arguments = QStringList{u"--reuid="_s + QLatin1String(kUnprivilegedUser),
                                u"--regid="_s + QLatin1String(kUnprivilegedUser),
                                u"--clear-groups"_s, u"sway"_s}
                    + arguments;
    }
    QProcessEnvironment environment;
    environment.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    environment.insert(u"HOME"_s, runtimeDir_->path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir_->path());
    environment.insert(u"WLR_BACKENDS"_s, u"headless"_s);
    environment.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
    environment.insert(u"WLR_RENDERER"_s, u"pixman"_s);
    compositor_ = std::make_unique<ChildProcess>(program, arguments, environment);
    if (!waitForSession(whyNot))
        return false;
    if (::getuid() != 0)
        return true;
    // XWayland, run as sway's user, lets only that user's programs in, and
    // ends when its last one leaves. A program of that user stays connected
    // for the row and lets the test's programs in, as they would be in a
    // session of their own user.
    const auto asSwayUser = [](const QStringList &command) {
        return QStringList{u"--reuid="_s + QLatin1String(kUnprivilegedUser),
                           u"--regid="_s + QLatin1String(kUnprivilegedUser), u"--clear-groups"_s}
               + command;
    };
    QProcessEnvironment x11Environment = environment;
    x11Environment.insert(u"DISPLAY"_s, x11Display_);
    x11Holder_ = std::make_unique<ChildProcess>(
        u"setpriv"_s, asSwayUser({u"xprop"_s, u"-root"_s, u"-spy"_s, u"_NET_ACTIVE_WINDOW"_s}),
        x11Environment);
    if (!x11Holder_->started() || !x11Holder_->waitForOutputLine("")) {
        *whyNot = u"no program of sway's user could connect to XWayland"_s;
        return false;
    }
    ChildProcess xhost(u"setpriv"_s, asSwayUser({u"xhost"_s, u"+si:localuser:root"_s}),
                       x11Environment);
    if (!xhost.started() || !xhost.finished() || !xhost.endedWith(0)) {
        *whyNot = u"xhost could not let root in"_s;
        return false;
    }
    return true;
}

// KWin from a copy of its executable, without the file capability that a
// container without CAP_SYS_RESOURCE refuses to run (the copy keeps its
// name, which KWin's own platform plugin asks for).
bool TestCompositors::startKwin(bool x11AtOutputScale, QString *whyNot)
{
    if (const QString missing = missingProgram({"kwin_wayland"}); !missing.isEmpty()) {
        *whyNot = missing;
        return false;
    }
    const QString installed = QStandardPaths::findExecutable(u"kwin_wayland"_s);
    const QString copy = runtimeDir_->filePath(u"bin/kwin_wayland"_s);
    if (!QDir().mkpath(runtimeDir_->filePath(u"bin"_s)) || !QFile::copy(installed, copy))
        return false;
    const QString configFolder = runtimeDir_->filePath(u"config"_s);
    QDir().mkpath(configFolder);
    {
        // KWin 6 gives its virtual output the scale of its output settings,
        // not of --scale (which KWin 5 follows): the settings of the first
        // start, with the scale of the test's output.
        QFile outputs(configFolder + u"/kwinoutputconfig.json"_s);
        if (!outputs.open(QIODevice::WriteOnly))
            return false;
        outputs.write(
            QStringLiteral(R"([{"name": "outputs", "data": [{"connectorName": "Virtual-0",)"
                           R"( "mode": {"width": %1, "height": %2, "refreshRate": 60000},)"
                           R"( "scale": %3}]},)"
                           R"( {"name": "setups", "data": [{"lidClosed": false, "outputs":)"
                           R"( [{"enabled": true, "outputIndex": 0, "position": {"x": 0, "y": 0},)"
                           R"( "priority": 0}]}]}])")
                .arg(output_.width())
                .arg(output_.height())
                .arg(scale_)
                .toUtf8());
    }
    {
        // What the desktop's scale setting writes: the output's scale where
        // X11 programs are to scale themselves, 1 where KWin stretches them.
        // Written either way, as KWin 5 and 6 differ in what they do without.
        QFile kwinrc(configFolder + u"/kwinrc"_s);
        if (!kwinrc.open(QIODevice::WriteOnly))
            return false;
        kwinrc.write(QByteArray("[Xwayland]\nScale=")
                     + QByteArray::number(x11AtOutputScale ? scale_ : 1) + '\n');
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir_->path());
    environment.insert(u"XDG_CONFIG_HOME"_s, configFolder);
    environment.insert(u"HOME"_s, runtimeDir_->path());
    if (typistAllowed_ && !allowTypist(environment, whyNot))
        return false;
    compositor_ = std::make_unique<ChildProcess>(
        copy,
        QStringList{u"--virtual"_s, u"--width"_s, QString::number(output_.width() / scale_),
                    u"--height"_s, QString::number(output_.height() / scale_), u"--scale"_s,
                    QString::number(scale_), u"--xwayland"_s, u"--socket"_s, u"wayland-zorvi"_s},
        environment);
    if (!waitForSession(whyNot))
        return false;
    // And what the desktop then sets for X11 programs' resolution.
    if (x11AtOutputScale && !setDotsPerInch(96 * scale_)) {
        *whyNot = u"xrdb could not set Xft.dpi on XWayland"_s;
        return false;
    }
    return true;
}

// KWin offers its fake input only to a program whose desktop entry asks for
// it, as KDE's remote-control tools' entries do: an entry for the test's
// typist, in KWin's own folders, and KDE's cache of the entries built anew.
// The cache builder of KDE's Frameworks 6 takes programs' entries through
// the desktop's application menu (applications.menu), which Frameworks 5
// ship and 6 leave to the desktop: with KWin alone it finds the menu nowhere
// and caches no program at all. So the session has a menu of its own, of
// every entry, in the configuration folder that KWin reads too.
bool TestCompositors::allowTypist(QProcessEnvironment &environment, QString *whyNot)
{
    const QString cacheBuilder = !QStandardPaths::findExecutable(u"kbuildsycoca6"_s).isEmpty()
                                     ? u"kbuildsycoca6"_s
                                     : u"kbuildsycoca5"_s;
    if (const QString missing = missingProgram({qPrintable(cacheBuilder)}); !missing.isEmpty()) {
        *whyNot = missing;
        return false;
    }
    const QString data = runtimeDir_->filePath(u"data"_s);
    QDir().mkpath(data + u"/applications"_s);
    QFile entry(data + u"/applications/kwin-type.desktop"_s);
    if (!entry.open(QIODevice::WriteOnly))
        return false;
    entry.write("[Desktop Entry]\nType=Application\nName=kwin_type\nNoDisplay=true\nExec="
                + QFile::encodeName(QStringLiteral(KWIN_TYPE))
                + "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
    entry.close();
    const QString menus = environment.value(u"XDG_CONFIG_HOME"_s) + u"/menus"_s;
    QDir().mkpath(menus);
    QFile menu(menus + u"/applications.menu"_s);
    if (!menu.open(QIODevice::WriteOnly))
        return false;
    menu.write("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
               "<Menu><Name>Applications</Name><DefaultAppDirs/>"
               "<Include><All/></Include></Menu>\n");
    menu.close();
    // The menu of that name, not one of a desktop the test runs in.
    environment.remove(u"XDG_MENU_PREFIX"_s);
    environment.insert(
        u"XDG_DATA_DIRS"_s,
        data + u":"_s + environment.value(u"XDG_DATA_DIRS"_s, u"/usr/local/share:/usr/share"_s));
    environment.insert(u"XDG_CACHE_HOME"_s, runtimeDir_->filePath(u"cache"_s));
    ChildProcess build(cacheBuilder, {u"--noincremental"_s}, environment);
    if (!build.started() || !build.finished() || !build.endedWith(0)) {
        *whyNot = cacheBuilder + u" failed: "_s + lastLines(build.process().readAllStandardError());
        return false;
    }
    return true;
}

// Sets Xft.dpi on the session's X server, as a desktop or its user does.
bool TestCompositors::setDotsPerInch(int dotsPerInch)
{
    ChildProcess xrdb(u"xrdb"_s, {u"-merge"_s}, sessionEnvironment());
    if (!xrdb.started())
        return false;
    xrdb.process().write("Xft.dpi: " + QByteArray::number(dotsPerInch) + '\n');
    xrdb.process().closeWriteChannel();
    return xrdb.finished() && xrdb.endedWith(0);
}

// The X display whose lock file names this process: the display a
// compositor opened for XWayland, which it starts on the first X client.
static QString x11DisplayOpenedBy(qint64 pid)
{
    static const QRegularExpression lock(u"^\\.X(\\d+)-lock$"_s);
    const QDir folder(u"/tmp"_s);
    for (const QString &name : folder.entryList({u".X*-lock"_s}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = lock.match(name);
        QFile file(folder.filePath(name));
        if (match.hasMatch() && file.open(QIODevice::ReadOnly)
            && file.readAll().trimmed().toLongLong() == pid)
            return u":"_s + match.captured(1);
    }
    return {};
}

// The compositor is ready once its Wayland socket is there and the X
// display for its XWayland is open.
bool TestCompositors::waitForSession(QString *whyNot)
{
    if (!compositor_->started()) {
        *whyNot = u"it did not start"_s;
        return false;
    }
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        if (compositor_->process().state() != QProcess::Running) {
            *whyNot = u"it ended: "_s + lastLines(compositor_->process().readAllStandardError());
            return false;
        }
        const QStringList sockets = QDir(runtimeDir_->path())
                                        .entryList({u"wayland-*"_s}, QDir::System)
                                        .filter(QRegularExpression(u"^wayland-[^.]*$"_s));
        if (!sockets.isEmpty()) {
            waylandDisplay_ = sockets.first();
            x11Display_ = x11DisplayOpenedBy(compositor_->process().processId());
            if (!x11Display_.isEmpty())
                return true;
        }
        QThread::msleep(50);
    }
    *whyNot = u"no Wayland socket and X display in time: "_s
              + lastLines(compositor_->process().readAllStandardError());
    return false;
}

QProcessEnvironment TestCompositors::sessionEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.remove(u"WAYLAND_SOCKET"_s);
    for (const QString &setting : {u"QT_SCALE_FACTOR"_s, u"QT_SCREEN_SCALE_FACTORS"_s,
                                   u"QT_FONT_DPI"_s, u"QT_ENABLE_HIGHDPI_SCALING"_s})
        environment.remove(setting);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir_->path());
    environment.insert(u"WAYLAND_DISPLAY"_s, waylandDisplay_);
    environment.insert(u"DISPLAY"_s, x11Display_);
    environment.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    return environment;
}

// The geometry sway gives the program's window, in logical pixels.
std::optional<QSize> TestCompositors::swayWindowGeometry()
{
    QProcessEnvironment environment = sessionEnvironment();
    const QStringList ipc =
        QDir(runtimeDir_->path()).entryList({u"sway-ipc.*.sock"_s}, QDir::System);
    if (ipc.isEmpty())
        return std::nullopt;
    environment.insert(u"SWAYSOCK"_s, runtimeDir_->filePath(ipc.first()));
    ChildProcess tree(u"swaymsg"_s, {u"-t"_s, u"get_tree"_s}, environment);
    if (!tree.started() || !tree.finished())
        return std::nullopt;
    std::optional<QSize> found;
    const std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
        if (node.value(u"name"_s).toString() == u"Form1"_s) {
            const QJsonObject geometry = node.value(u"geometry"_s).toObject();
            found = QSize(geometry.value(u"width"_s).toInt(), geometry.value(u"height"_s).toInt());
        }
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(tree.process().readAllStandardOutput()).object());
    return found;
}

// The X window with this name on the session's X display, through a
// connection of its own; a null window where there is none.
TestCompositors::X11Window TestCompositors::x11Window(const QString &name)
{
    X11Window found{{nullptr, &xcb_disconnect}, XCB_WINDOW_NONE};
    ChildProcess search(u"xdotool"_s,
                        {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + name + u"$"_s},
                        sessionEnvironment());
    if (!search.started() || !search.finished())
        return found;
    bool ok = false;
    const xcb_window_t window =
        QString::fromLatin1(search.process().readAllStandardOutput().trimmed().split('\n').first())
            .toUInt(&ok);
    found.connection.reset(xcb_connect(qPrintable(x11Display_), nullptr));
    if (ok && !xcb_connection_has_error(found.connection.get()))
        found.window = window;
    return found;
}

// The outer frame of the X window with this name, as its user sees it: the
// client with the frame the window manager drew around it (KWin's
// decoration, with its title bar).
QRect TestCompositors::x11OuterFrame(const QString &name)
{
    const X11Window found = x11Window(name);
    const std::optional<x11::Bounds> frame =
        found.window != XCB_WINDOW_NONE ? x11::outerFrame(found.connection.get(), found.window)
                                        : std::nullopt;
    return frame ? QRect(frame->x, frame->y, frame->width, frame->height) : QRect();
}

// The frame's extents that the window manager announces for that window.
std::optional<x11::Extents> TestCompositors::x11FrameExtents(const QString &name)
{
    const X11Window found = x11Window(name);
    if (found.window == XCB_WINDOW_NONE)
        return std::nullopt;
    return x11::frameExtents(found.connection.get(), found.window);
}

QTEST_GUILESS_MAIN(TestCompositors)
#include "tst_e2e_compositors.moc"
