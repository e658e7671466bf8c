// SPDX-License-Identifier: MIT
// The real start-up code, run in a program of its own: the title from the
// executable's name, the window's outer bounds with a frame, the exit codes,
// the box for a start-up failure, the end by a signal and a display that
// cannot be opened.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 120000;

struct ProbeRun {
    int exitCode = -1;
    QMap<QString, QStringList> reports;
    QByteArray errors;

    QString value(const QString &key) const { return reports.value(key).value(0); }
};

void readReports(const QByteArray &output, ProbeRun &run)
{
    const QStringList lines = QString::fromUtf8(output).split(u'\n');
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            run.reports[line.left(equals)] << line.mid(equals + 1);
    }
}

// Environment variables for a probe run; an empty value unsets the variable.
using Settings = QList<std::pair<QString, QString>>;

// The offscreen platform with a screen of 1280x1024, on which the window
// fits at its stored place (its default screen of 800x800 is too narrow).
QString offscreenPlatform()
{
    static QTemporaryFile config;
    if (!config.isOpen() && config.open()) {
        config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0,)"
                     R"( "width": 1280, "height": 1024, "logicalDpi": 96}]})");
        config.flush();
    }
    return u"offscreen:configfile="_s + config.fileName();
}

QProcessEnvironment probeEnvironment(const Settings &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, offscreenPlatform());
    for (const auto &[name, value] : settings) {
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    return environment;
}

// Starts the probe in mode, waits for its "ready" report, sends it the signal
// and waits for its end. The exit code stays -1 if it crashed, was killed by
// the signal, or did not end in time.
ProbeRun signalProbe(const QString &mode, int signalNumber)
{
    ProbeRun run;
    QTemporaryDir dir;
    QProcess probe;
    probe.setWorkingDirectory(dir.path());
    probe.setProcessEnvironment(probeEnvironment({}));
    probe.start(QStringLiteral(STARTUP_PROBE), {mode});
    QByteArray output;
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!output.contains("\nready=") && !output.startsWith("ready=")
           && probe.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        probe.waitForReadyRead(100);
        output += probe.readAllStandardOutput();
    }
    if (probe.state() == QProcess::Running)
        ::kill(pid_t(probe.processId()), signalNumber);
    const bool ended = probe.waitForFinished(kTimeoutMs);
    output += probe.readAllStandardOutput();
    readReports(output, run);
    run.errors = probe.readAllStandardError();
    if (!ended) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    if (probe.exitStatus() == QProcess::NormalExit)
        run.exitCode = probe.exitCode();
    return run;
}

// Runs the probe in an empty directory (so "zorvi.txt" is missing) on the
// offscreen platform with its default frame of 2 pixels around windows. The
// extra arguments are options Qt would obey if it saw them.
ProbeRun runProbe(const QString &mode, const Settings &settings = {})
{
    ProbeRun run;
    QTemporaryDir dir;
    QProcess probe;
    probe.setWorkingDirectory(dir.path());
    probe.setProcessEnvironment(probeEnvironment(settings));
    probe.start(QStringLiteral(STARTUP_PROBE),
                {mode, u"-reverse"_s, u"-platform"_s, u"no-such-platform"_s});
    if (!probe.waitForFinished(kTimeoutMs) || probe.exitStatus() != QProcess::NormalExit) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitCode();
    readReports(probe.readAllStandardOutput(), run);
    run.errors = probe.readAllStandardError();
    return run;
}

// An X display that takes connections and never answers them, so that a
// program's first look at the display waits in xcb_connect until the test
// lets it go. Listens on the abstract socket libxcb tries first on Linux,
// so that nothing is written to the file system.
class SilentX11Display {
public:
    SilentX11Display()
    {
        for (int number = 7300; number < 7400 && listener_ < 0; ++number) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0
                && ::listen(fd, 4) == 0) {
                listener_ = fd;
                name_ = u":"_s + QString::number(number);
            } else {
                ::close(fd);
            }
        }
    }
    ~SilentX11Display()
    {
        letGo();
        if (listener_ >= 0)
            ::close(listener_);
    }

    QString name() const { return name_; }

    // Waits for a client's connection setup request, which stays unanswered.
    bool waitForSetupRequest()
    {
        pollfd incoming{listener_, POLLIN, 0};
        if (listener_ < 0 || ::poll(&incoming, 1, kTimeoutMs) != 1)
            return false;
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        pollfd request{client_, POLLIN, 0};
        char byte = 0;
        return client_ >= 0 && ::poll(&request, 1, kTimeoutMs) == 1
               && ::recv(client_, &byte, 1, MSG_PEEK) == 1;
    }

    // Closes the connection: the client's setup fails.
    void letGo()
    {
        if (client_ >= 0)
            ::close(client_);
        client_ = -1;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    QString name_;
};

// Whether a process has no signal waiting to be taken: one sent to it has
// been delivered (or has ended it).
bool noSignalPending(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    for (const QByteArray &line : status.readAll().split('\n'))
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
            && line.mid(7).trimmed().toULongLong(nullptr, 16) != 0)
            return false;
    return true;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void failedStartShowsTheStartupFailureBox();
    void ordinaryRunEndsWithZero();
    void creationFailureComesBeforeTheWindow();
    void endedFromOutside_data();
    void endedFromOutside();
    void noDisplayToOpen_data();
    void noDisplayToOpen();
    void signalWhileTheDisplayIsProbedWaits_data();
    void signalWhileTheDisplayIsProbedWaits();
};

void TestStartup::failedStartShowsTheStartupFailureBox()
{
    const ProbeRun first = runProbe(u"fail"_s);
    QCOMPARE(first.exitCode, 1);
    QCOMPARE(first.reports.value(u"box.caption"_s), QStringList{u"Application Error"_s});
    QCOMPARE(first.value(u"box.owner"_s), u"none"_s);

    static const QRegularExpression format(
        uR"(^Exception EInOutError in module StartupProbe\.bin at ([0-9A-F]{8})\.\\r\\nFile not found\.\\r\\n$)"_s);
    const QRegularExpressionMatch match = format.match(first.value(u"box.text"_s));
    QVERIFY2(match.hasMatch(), qPrintable(first.value(u"box.text"_s)));
    QVERIFY(match.captured(1) != u"00000000"_s);

    // The position is counted from the executable's load address, so it
    // does not change between runs.
    const ProbeRun second = runProbe(u"fail"_s);
    QCOMPARE(second.value(u"box.text"_s), first.value(u"box.text"_s));
}

void TestStartup::ordinaryRunEndsWithZero()
{
    const ProbeRun run = runProbe(u"run"_s);
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(run.value(u"window.title"_s), u"Form1"_s);
    QCOMPARE(run.value(u"app.name"_s), u"Startupprobe"_s);
    // The frame, not the client area, has the stored place and size.
    QCOMPARE(run.value(u"window.frame"_s), u"232,362 928x480"_s);
    QCOMPARE(run.value(u"window.client"_s), u"234,364 924x476"_s);
    QVERIFY2(run.value(u"window.iconSizes"_s).split(u' ').contains(u"32x32"_s),
             qPrintable(run.value(u"window.iconSizes"_s)));
    QCOMPARE(run.value(u"window.layoutDirection"_s), u"ltr"_s);

    // The failing read was shown under the title, and the program went on to
    // close normally.
    QCOMPARE(run.reports.value(u"box.caption"_s), QStringList{u"Startupprobe"_s});
    QCOMPARE(run.value(u"box.text"_s), u"File not found."_s);
    QCOMPARE(run.value(u"box.owner"_s), u"Form1"_s);
}

void TestStartup::creationFailureComesBeforeTheWindow()
{
    const ProbeRun run = runProbe(u"create-fails"_s);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.reports.value(u"box.text"_s), QStringList{u"Creation failed."_s});
    QCOMPARE(run.value(u"box.mainWindowVisible"_s), u"no"_s);
    QCOMPARE(run.value(u"window.shown"_s), u"yes"_s);
}

void TestStartup::endedFromOutside_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");

    for (const auto &[name, number] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP},
                                       std::pair{"SIGINT", SIGINT}}) {
        QTest::addRow("%s, window open", name) << u"wait"_s << number << 0;
        QTest::addRow("%s, error box open", name) << u"box-open"_s << number << 0;
        // A worker is blocked in read(2) for good: the program still ends.
        QTest::addRow("%s, read hung in the kernel", name) << u"read-hangs"_s << number << 0;
    }
    // The creation handler's box comes before the window: the window is
    // then never shown.
    QTest::newRow("SIGTERM, creation's error box open") << u"create-box-open"_s << SIGTERM << 0;
    // A failed start-up keeps its exit code.
    QTest::newRow("SIGTERM, start-up failure box open") << u"fail-box-open"_s << SIGTERM << 1;
}

// A logout, a service stop or Ctrl+C ends the program as closing its window
// does: the open box goes away, no crash, and the usual exit code.
void TestStartup::endedFromOutside()
{
    QFETCH(QString, mode);
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);

    const ProbeRun run = signalProbe(mode, signalNumber);
    QVERIFY2(run.reports.contains(u"ready"_s),
             qPrintable(u"the probe never got ready: "_s + QString::fromLocal8Bit(run.errors)));
    QVERIFY2(
        run.exitCode == exitCode,
        qPrintable(u"exit code %1 (-1: killed, crashed or hung); it said: %2"_s.arg(run.exitCode)
                       .arg(QString::fromLocal8Bit(run.errors))));
    QVERIFY(!run.reports.contains(u"window.shown"_s));
}

void TestStartup::noDisplayToOpen_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QByteArray>("message");

    // No X server listens on display 9999, and no Wayland compositor on a
    // socket of these names.
    const QString runtimeDir = QDir::tempPath();
    QTest::newRow("no X display") << Settings{{u"QT_QPA_PLATFORM"_s, {}},
                                              {u"DISPLAY"_s, u":9999"_s},
                                              {u"WAYLAND_DISPLAY"_s, {}}}
                                  << QByteArray("zorvi: cannot open display \":9999\"\n");
    QTest::newRow("X chosen, no X display")
        << Settings{{u"QT_QPA_PLATFORM"_s, u"xcb"_s},
                    {u"DISPLAY"_s, u":9999.0"_s},
                    {u"WAYLAND_DISPLAY"_s, {}}}
        << QByteArray("zorvi: cannot open display \":9999.0\"\n");
    QTest::newRow("no display set")
        << Settings{{u"QT_QPA_PLATFORM"_s, {}}, {u"DISPLAY"_s, {}}, {u"WAYLAND_DISPLAY"_s, {}}}
        << QByteArray("zorvi: cannot open an X display: DISPLAY is not set\n");
    QTest::newRow("neither X nor Wayland opens")
        << Settings{{u"QT_QPA_PLATFORM"_s, {}},
                    {u"DISPLAY"_s, u":9999"_s},
                    {u"WAYLAND_DISPLAY"_s, u"no-such-compositor"_s},
                    {u"XDG_RUNTIME_DIR"_s, runtimeDir}}
        << QByteArray("zorvi: cannot open display \":9999\"; "
                      "cannot open Wayland display \"no-such-compositor\"\n");
    QTest::newRow("Wayland chosen, no compositor")
        << Settings{{u"QT_QPA_PLATFORM"_s, u"wayland"_s},
                    {u"DISPLAY"_s, u":9999"_s},
                    {u"WAYLAND_DISPLAY"_s, u"no-such-compositor"_s},
                    {u"XDG_RUNTIME_DIR"_s, runtimeDir}}
        << QByteArray("zorvi: cannot open Wayland display \"no-such-compositor\"\n");
}

// Without a display Qt would abort; the program says which display it could
// not open and ends with 1, before anything else happens.
void TestStartup::noDisplayToOpen()
{
    QFETCH(Settings, settings);
    QFETCH(QByteArray, message);

    const ProbeRun run = runProbe(u"run"_s, settings);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errors, message);
    QVERIFY(run.reports.isEmpty());
}

void TestStartup::signalWhileTheDisplayIsProbedWaits_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// A signal that comes at the very start, while the program still looks at
// the display, does not kill it: it is taken in as soon as the program can.
// Here the display never answers, and the start ends as without a display.
void TestStartup::signalWhileTheDisplayIsProbedWaits()
{
    QFETCH(int, signalNumber);
    SilentX11Display display;
    QVERIFY2(!display.name().isEmpty(), "no free display number for the silent display");
    QTemporaryDir dir;
    QProcess probe;
    probe.setWorkingDirectory(dir.path());
    probe.setProcessEnvironment(probeEnvironment({{u"QT_QPA_PLATFORM"_s, {}},
                                                  {u"DISPLAY"_s, display.name()},
                                                  {u"WAYLAND_DISPLAY"_s, {}},
                                                  {u"WAYLAND_SOCKET"_s, {}}}));
    probe.start(QStringLiteral(STARTUP_PROBE), {u"run"_s});
    QVERIFY(probe.waitForStarted(kTimeoutMs));
    QVERIFY2(display.waitForSetupRequest(), "the probe never asked the display");

    ::kill(pid_t(probe.processId()), signalNumber);
    QTRY_VERIFY_WITH_TIMEOUT(noSignalPending(probe.processId()), kTimeoutMs);
    display.letGo();

    // (The wait above runs the event loop, in which the end may have been seen.)
    QVERIFY(probe.state() == QProcess::NotRunning || probe.waitForFinished(kTimeoutMs));
    QVERIFY2(probe.exitStatus() == QProcess::NormalExit, "the signal killed the program");
    QCOMPARE(probe.exitCode(), 1);
    QCOMPARE(probe.readAllStandardError(),
             QByteArray("zorvi: cannot open display \"" + display.name().toLatin1() + "\"\n"));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_app_startup.moc"
