// SPDX-License-Identifier: MIT
// The real zorvi in a Wayland session: a headless weston of the test's own,
// which also reports, through its debug interface, the windows it shows
// (their titles and outer bounds) and the protocol its clients speak.
#include "tests/support/childprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;
// The programs name themselves to the compositor by the desktop entry's id.
const QString kAppId = QStringLiteral(ZORVI_APP_ID);

// A window as the compositor shows it: its title and outer bounds.
struct ShownWindow {
    QString title;
    QString program;
    QRect bounds;
};

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startsOnWaylandAndEndsOnSigterm();
    void boxBelongsToTheWindow_data();
    void boxBelongsToTheWindow();
    void withAnXDisplayRunsOnX11();

private:
    QProcessEnvironment waylandOnly() const;
    QString sceneGraph() const;
    static QList<ShownWindow> windowsIn(const QString &scene);
    QList<ShownWindow> shownWindows() const { return windowsIn(sceneGraph()); }
    // meanwhile runs between the looks (to read another child's output).
    std::optional<ShownWindow> waitForShownWindow(const QString &title, const QString &program,
                                                  const std::function<void()> &meanwhile = {});
    std::optional<ShownWindow> waitForMainWindowFitted(const std::function<void()> &meanwhile = {});

    QTemporaryDir runtimeDir_;
    QString socketName_;
    std::unique_ptr<ChildProcess> weston_;
};

void TestWayland::initTestCase()
{
    const QString missing = missingProgram({"weston", "weston-debug", "Xvfb", "xdotool"});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(runtimeDir_.isValid());
    QVERIFY(makeOwnerOnly(runtimeDir_.path()));

    // A socket name of its own, so that no session of the machine is touched.
    socketName_ = u"zorvi-test-%1"_s.arg(QCoreApplication::applicationPid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir_.path());
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"DISPLAY"_s);
    weston_ = std::make_unique<ChildProcess>(
        u"weston"_s,
        QStringList{u"--backend=headless-backend.so"_s, u"--socket="_s + socketName_,
                    u"--width=1280"_s, u"--height=1024"_s, u"--idle-time=0"_s, u"--debug"_s},
        environment);
    QVERIFY2(weston_->started(), "weston did not start");

    // Up once its desktop shell is: the shell's background shows in the
    // scene.
    const QDeadlineTimer deadline(kTimeoutMs);
    QString scene = sceneGraph();
    while (!scene.contains(u"background"_s) && !deadline.hasExpired()
           && weston_->process().state() == QProcess::Running) {
        QThread::msleep(50);
        scene = sceneGraph();
    }
    QVERIFY2(scene.contains(u"background"_s),
             qPrintable(
                 u"weston did not come up: "_s
                 + QString::fromLocal8Bit(weston_->process().readAllStandardError().right(2000))));
    // A report this test cannot read would hide every window it looks for.
    const QList<ShownWindow> windows = windowsIn(scene);
    QVERIFY2(std::any_of(windows.begin(), windows.end(),
                         [](const ShownWindow &window) { return window.title == u"background"_s; }),
             qPrintable(u"weston is up, but its scene graph has a form this test does not read:\n"_s
                        + scene.left(3000)));
}

void TestWayland::cleanupTestCase()
{
    weston_.reset();
}

// A Wayland session without an X display, where nothing of the user's
// chooses a platform.
QProcessEnvironment TestWayland::waylandOnly() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir_.path());
    environment.insert(u"WAYLAND_DISPLAY"_s, socketName_);
    environment.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    return environment;
}

// weston's scene-graph report, or nothing when weston-debug cannot give it.
QString TestWayland::sceneGraph() const
{
    ChildProcess dump(u"weston-debug"_s, {u"scene-graph"_s}, waylandOnly());
    if (!dump.started() || !dump.process().waitForFinished(kTimeoutMs))
        return {};
    return QString::fromUtf8(dump.process().readAllStandardOutput());
}

// The windows in a scene-graph report: a line such as (weston 12 and 14)
//   View 1 (role xdg_toplevel, PID 42, surface ID 7, top-level window 'Form1' of zorvi, 0x...):
// or (weston 16)
//   View 5-1-1 (role xdg_toplevel, PID 42, 'top-level window 'Form1' of zorvi'):
// followed by
//   position: (105, 147) -> (1033, 627)
// The shell's own surfaces are named "background for output ..." and so on.
QList<ShownWindow> TestWayland::windowsIn(const QString &scene)
{
    static const QRegularExpression view(
        uR"re(View [\d-]+ \(role [^,]*, PID \d+, (?:surface ID \d+, )?'?(?:top-level window '(.*)' of ([^,'\n]*)|(\w+))[^\n]*\):\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))re"_s);
    QList<ShownWindow> windows;
    for (const QRegularExpressionMatch &match : view.globalMatch(scene)) {
        const QPoint topLeft(match.captured(4).toInt(), match.captured(5).toInt());
        const QPoint end(match.captured(6).toInt(), match.captured(7).toInt());
        windows << ShownWindow{match.captured(1).isEmpty() ? match.captured(3) : match.captured(1),
                               match.captured(2), QRect(topLeft, end - QPoint(1, 1))};
    }
    return windows;
}

// The main window as the compositor shows it, once at its outer size or
// when the time is up: where Qt makes its title bar only once the window
// is first shown (Qt 6.11), the window shows at another size until its
// frame is fitted.
std::optional<ShownWindow>
TestWayland::waitForMainWindowFitted(const std::function<void()> &meanwhile)
{
    std::optional<ShownWindow> window = waitForShownWindow(u"Form1"_s, kAppId, meanwhile);
    const QDeadlineTimer fitted(kTimeoutMs);
    while (window && window->bounds.size() != QSize(928, 480) && !fitted.hasExpired()) {
        if (meanwhile)
            meanwhile();
        else
            QThread::msleep(50);
        window = waitForShownWindow(u"Form1"_s, kAppId, meanwhile);
    }
    return window;
}

std::optional<ShownWindow> TestWayland::waitForShownWindow(const QString &title,
                                                           const QString &program,
                                                           const std::function<void()> &meanwhile)
{
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        for (const ShownWindow &window : shownWindows())
            if (window.title == title && window.program == program)
                return window;
        if (meanwhile)
            meanwhile();
        else
            QThread::msleep(50);
    }
    return std::nullopt;
}

// The program starts on Wayland, the compositor shows "Form1" with the
// stored outer size (title bar included), nothing is printed at start, and
// SIGTERM (a logout) ends it as a close does.
void TestWayland::startsOnWaylandAndEndsOnSigterm()
{
    QTemporaryDir folder;
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, waylandOnly(), folder.path());
    QVERIFY(zorvi.started());
    const std::optional<ShownWindow> window = waitForMainWindowFitted();
    QVERIFY2(window, qPrintable(u"weston shows no Form1; zorvi said: "_s
                                + QString::fromLocal8Bit(zorvi.process().readAllStandardError())));
    QCOMPARE(window->bounds.size(), QSize(928, 480));

    QCOMPARE(QString::fromLocal8Bit(zorvi.process().readAllStandardError()), QString());
    QCOMPARE(zorvi.endWith(SIGTERM), std::optional<int>(0));
}

// Each box the program shows (the error box of a failing read, the progress
// box of a read that takes long) is a window of its own whose parent is the
// main window, as the protocol says it to the compositor (which then keeps
// it above that window), wide enough for its whole title; SIGTERM with the
// box open ends the program with 0. The probe drives the real start-up code
// and leaves the box open.
void TestWayland::boxBelongsToTheWindow_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("ready");

    QTest::newRow("error box") << u"box-open"_s << QByteArray("ready=box");
    // A read that never ends: the progress box comes after half a second.
    QTest::newRow("read progress box") << u"read-hangs"_s << QByteArray("ready=read");
}

void TestWayland::boxBelongsToTheWindow()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, ready);

    ChildProcess protocol(u"weston-debug"_s, {u"proto"_s}, waylandOnly());
    QVERIFY(protocol.started());

    QTemporaryDir folder; // no zorvi.txt in it
    ChildProcess probe(QStringLiteral(STARTUP_PROBE), {mode}, waylandOnly(), folder.path());
    QVERIFY(probe.started());
    QVERIFY2(probe.waitForOutputLine(ready),
             qPrintable(QString::fromLocal8Bit(probe.process().readAllStandardError())));
    // Qt draws the title bar here: the caption centred over the whole width
    // and cut where its three buttons begin, some 80 pixels from the right
    // edge. "Startupprobe" at the title bar's 14 pixels is about 90 wide, so
    // it shows whole only in a box 250 pixels wide or more; sized for their
    // contents alone, the error box would be 165, the progress box 142.
    // weston writes the protocol log as it goes, and stops when nobody reads
    // it: it is read while the test waits.
    QString seen;
    const auto readProtocol = [&protocol, &seen] {
        protocol.process().waitForReadyRead(50);
        seen += QString::fromUtf8(protocol.process().readAllStandardOutput());
    };
    const std::optional<ShownWindow> box =
        waitForShownWindow(u"Startupprobe"_s, kAppId, readProtocol);
    QVERIFY2(box, qPrintable(u"weston shows no box; its scene:\n"_s + sceneGraph().left(3000)
                             + u"\nthe probe said: "_s
                             + QString::fromLocal8Bit(probe.process().readAllStandardError())));
    QVERIFY2(
        box->bounds.width() >= 250,
        qPrintable(u"the box is %1 pixels wide: its caption is cut"_s.arg(box->bounds.width())));
    const std::optional<ShownWindow> window = waitForMainWindowFitted(readProtocol);
    QVERIFY2(window, "weston shows no Form1");
    QCOMPARE(window->bounds.size(), QSize(928, 480));

    // Each client's toplevel windows by their titles, and which window each
    // one names as its parent. Newer weston (14) names the client's process:
    //   client 0x55c655d927a0 (PID 13881) rq xdg_toplevel@26.set_parent(xdg_toplevel@15)
    static const QRegularExpression titleRequest(
        uR"re(client (0x[0-9a-f]+)(?: \(PID \d+\))? rq xdg_toplevel@(\d+)\.set_title\("(.*)"\))re"_s);
    static const QRegularExpression parentRequest(
        uR"re(client (0x[0-9a-f]+)(?: \(PID \d+\))? rq xdg_toplevel@(\d+)\.set_parent\(xdg_toplevel@(\d+)\))re"_s);
    const QDeadlineTimer deadline(kTimeoutMs);
    bool boxOverWindow = false;
    while (!boxOverWindow && !deadline.hasExpired()) {
        readProtocol();
        QMap<QString, QString> titles; // "client@toplevel" -> title
        for (const QRegularExpressionMatch &match : titleRequest.globalMatch(seen))
            titles[match.captured(1) + u'@' + match.captured(2)] = match.captured(3);
        for (const QRegularExpressionMatch &match : parentRequest.globalMatch(seen)) {
            const QString client = match.captured(1);
            boxOverWindow = boxOverWindow
                            || (titles.value(client + u'@' + match.captured(2)) == u"Startupprobe"_s
                                && titles.value(client + u'@' + match.captured(3)) == u"Form1"_s);
        }
    }
    QVERIFY2(boxOverWindow, "the box does not name the main window as its parent");

    QCOMPARE(probe.endWith(SIGTERM), std::optional<int>(0));
}

// With an X display and a Wayland compositor both at hand, and the session
// saying Wayland, the program runs on X11: its window appears on the X
// server and not in the compositor.
void TestWayland::withAnXDisplayRunsOnX11()
{
    ChildProcess xvfb(u"Xvfb"_s,
                      {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                       u"-nolisten"_s, u"tcp"_s},
                      QProcessEnvironment::systemEnvironment());
    QVERIFY(xvfb.started());
    QVERIFY2(xvfb.waitForOutputLine(""), "Xvfb gave no display");
    const QString display = u":"_s + QString::fromLatin1(xvfb.output().trimmed());
    QVERIFY(display.size() > 1);

    QProcessEnvironment environment = waylandOnly();
    environment.insert(u"DISPLAY"_s, display);
    QTemporaryDir folder;
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment, folder.path());
    QVERIFY(zorvi.started());

    ChildProcess search(u"xdotool"_s,
                        {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Form1$"_s},
                        environment);
    QVERIFY(search.started());
    QVERIFY2(search.process().waitForFinished(kTimeoutMs) && search.process().exitCode() == 0,
             qPrintable(u"no Form1 on the X server; zorvi said: "_s
                        + QString::fromLocal8Bit(zorvi.process().readAllStandardError())));
    // The windows of the rows before are gone once weston has seen their
    // programs end, which it may learn a moment after the test does.
    const auto showsZorvi = [this] {
        const QList<ShownWindow> windows = shownWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [](const ShownWindow &window) { return window.program == kAppId; });
    };
    const QDeadlineTimer deadline(kTimeoutMs);
    while (showsZorvi() && !deadline.hasExpired())
        QThread::msleep(50);
    QVERIFY2(!showsZorvi(), "zorvi shows a window in the Wayland compositor");

    QCOMPARE(zorvi.endWith(SIGTERM), std::optional<int>(0));
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_e2e_wayland.moc"
