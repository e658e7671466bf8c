// The real zorvi executable on a real X server (a private Xvfb), driven from
// outside as a user would: keys and clicks through xdotool, and what the
// program shows read back through the clipboard with xclip.
#include "tests/support/x11close.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;

// A child process that dies with the test: killed when the test ends it,
// when its owner goes out of scope (a failed check returns early), and by the
// kernel when the test process itself dies.
class Child {
public:
    Child(const QString &program, const QStringList &arguments,
          const QProcessEnvironment &environment, const QString &workingDirectory = {})
    {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessEnvironment(environment);
        if (!workingDirectory.isEmpty())
            process_.setWorkingDirectory(workingDirectory);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start();
    }
    ~Child() { stop(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    QProcess &process() { return process_; }

    bool started() { return process_.waitForStarted(kTimeoutMs); }

    // Waits for the child to end on its own; false if it is still running at
    // the deadline.
    bool finished(int timeoutMs = kTimeoutMs) { return process_.waitForFinished(timeoutMs); }

    bool endedWith(int exitCode) const
    {
        return process_.state() == QProcess::NotRunning
               && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == exitCode;
    }

    // For a failure message: the exit code or the crash, and the end of what
    // the program wrote to its error output.
    QString howItEnded()
    {
        const QString end = process_.exitStatus() == QProcess::NormalExit
                                ? u"exit code %1"_s.arg(process_.exitCode())
                                : u"crashed"_s;
        return end + u"; it said: "_s
               + QString::fromLocal8Bit(process_.readAllStandardError().right(3000));
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
};

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

QString lastLines(const QByteArray &text)
{
    return QString::fromLocal8Bit(text.right(2000));
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void readDisplayErrorAndClose();
    void failedStartShowsApplicationError();

private:
    ToolRun tool(const QString &program, const QStringList &arguments, int timeoutMs = kTimeoutMs);
    QString waitForWindow(const QString &name);
    bool waitUntilGone(const QString &name);
    QByteArray clipboard();
    QByteArray waitForClipboardChange(const QByteArray &before);
    bool closeWindow(const QString &window);

    QTemporaryDir runtimeDir_;
    std::unique_ptr<Child> xvfb_;
    QString display_;
    QProcessEnvironment environment_;
};

void TestEndToEnd::initTestCase()
{
    for (const char *needed : {"Xvfb", "xdotool", "xclip", "xprop"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(needed)).isEmpty(),
                 qPrintable(u"%1 is not installed (scripts/install-deps.sh installs it)"_s
                                .arg(QString::fromLatin1(needed))));
    QVERIFY(runtimeDir_.isValid());
    QVERIFY(QFile::setPermissions(runtimeDir_.path(), QFile::ReadOwner | QFile::WriteOwner
                                                          | QFile::ExeOwner));

    // Xvfb picks a free display itself and writes its number once it accepts
    // connections.
    xvfb_ = std::make_unique<Child>(
        u"Xvfb"_s,
        QStringList{u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                    u"-dpi"_s, u"96"_s, u"-nolisten"_s, u"tcp"_s},
        QProcessEnvironment::systemEnvironment());
    QVERIFY2(xvfb_->started(), "Xvfb did not start");
    QProcess &server = xvfb_->process();
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!server.canReadLine() && server.state() == QProcess::Running && !deadline.hasExpired())
        server.waitForReadyRead(int(deadline.remainingTime()));
    QVERIFY2(server.canReadLine(),
             qPrintable(u"Xvfb gave no display: "_s + lastLines(server.readAllStandardError())));
    const QByteArray number = server.readLine().trimmed();
    QVERIFY2(!number.isEmpty(), "Xvfb wrote an empty display number");
    display_ = u":"_s + QString::fromLatin1(number);

    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(u"DISPLAY"_s, display_);
    environment_.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment_.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir_.path());
}

void TestEndToEnd::cleanupTestCase()
{
    xvfb_.reset();
}

// Reads a data file with Enter, shows it with a click on "Display", copies the
// view's text; then a read of a missing file shows the error box; then the
// window is closed and the program ends with 0.
void TestEndToEnd::readDisplayErrorAndClose()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString dataFile = folder.filePath(u"zorvi.txt"_s);
    {
        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("first line\nsecond line\r\nthird line\n");
    }

    Child zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment_, folder.path());
    QVERIFY2(zorvi.started(), "zorvi did not start");
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY2(!window.isEmpty(), qPrintable(u"no window Form1; zorvi said: "_s
                                           + lastLines(zorvi.process().readAllStandardError())));

    // The desktop links the running window to its entry by the X11 class.
    const ToolRun windowClass = tool(u"xprop"_s, {u"-id"_s, window, u"WM_CLASS"_s});
    QVERIFY(windowClass.finished && windowClass.exitCode == 0);
    QFile entry(QStringLiteral(DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    static const QRegularExpression wmClassKey(u"^StartupWMClass=(.*)$"_s,
                                               QRegularExpression::MultilineOption);
    const QString entryClass = wmClassKey.match(QString::fromUtf8(entry.readAll())).captured(1);
    QVERIFY(!entryClass.isEmpty());
    QVERIFY2(windowClass.output.trimmed().endsWith(", \"" + entryClass.toUtf8() + '"'),
             qPrintable(u"window %1, desktop entry StartupWMClass=%2"_s
                            .arg(QString::fromUtf8(windowClass.output.trimmed()), entryClass)));

    // The first focus is on "Read": Enter reads. A click on "Display" (at 96
    // dpi the button lies at 32,72, 75x25 in the client area) shows the lines.
    QVERIFY(tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"84"_s,
                                u"click"_s, u"1"_s})
                .exitCode
            == 0);

    // Select the view's whole text and copy it.
    const QByteArray before = clipboard();
    QVERIFY(tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"380"_s, u"300"_s,
                                u"click"_s, u"1"_s, u"key"_s, u"ctrl+a"_s, u"ctrl+c"_s})
                .exitCode
            == 0);
    QByteArray shown = waitForClipboardChange(before);
    QVERIFY2(!shown.isEmpty(), "Ctrl+A, Ctrl+C in the text view put nothing on the clipboard");
    shown.replace("\r\n", "\n");
    QList<QByteArray> lines = shown.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    QCOMPARE(lines, (QList<QByteArray>{"first line", "second line", "third line"}));

    // Without the data file, "Read" shows the error box, captioned with the
    // title; Ctrl+C copies the box while it is open.
    QVERIFY(QFile::remove(dataFile));
    QVERIFY(tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"36"_s,
                                u"click"_s, u"1"_s})
                .exitCode
            == 0);
    const QString box = waitForWindow(u"zorvi"_s);
    QVERIFY2(!box.isEmpty(), "no error box for a missing data file");
    const QByteArray beforeBox = clipboard();
    QVERIFY(tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, box}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"ctrl+c"_s}).exitCode == 0);
    const QByteArray boxText = waitForClipboardChange(beforeBox);
    QCOMPARE(boxText, QByteArray("---------------------------\n"
                                 "zorvi\n"
                                 "---------------------------\n"
                                 "File not found.\n"
                                 "---------------------------\n"
                                 "OK\n"
                                 "---------------------------\n"));
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0);
    QVERIFY2(waitUntilGone(u"zorvi"_s), "Return did not dismiss the error box");

    // The program goes on; closing its window ends it with 0.
    QVERIFY(zorvi.process().state() == QProcess::Running);
    QVERIFY(closeWindow(window));
    QVERIFY2(zorvi.finished(), "zorvi still runs after its window was closed");
    QVERIFY2(zorvi.endedWith(0), qPrintable(zorvi.howItEnded()));
}

// A main window that cannot be made: the "Application Error" box, whose text
// the user copies with Ctrl+C, then exit code 1 once it is dismissed.
void TestEndToEnd::failedStartShowsApplicationError()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = QStringLiteral(FAILING_START_EXECUTABLE);
    Child failing(program, {}, environment_, folder.path());
    QVERIFY(failing.started());
    const QString box = waitForWindow(u"Application Error"_s);
    QVERIFY2(!box.isEmpty(), qPrintable(u"no Application Error box; the program said: "_s
                                        + lastLines(failing.process().readAllStandardError())));

    const QByteArray before = clipboard();
    QVERIFY(tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, box}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"ctrl+c"_s}).exitCode == 0);
    const QByteArray copied = waitForClipboardChange(before);
    static const QRegularExpression format(
        u"^-{27}\nApplication Error\n-{27}\n"
        "Exception EResNotFound in module zorvi_failing_start at ([0-9A-F]{8})\\.\r\n"
        "Resource TForm1 not found\\.\r\n"
        "\n-{27}\nOK\n-{27}\n$"_s);
    const QRegularExpressionMatch match = format.match(QString::fromLatin1(copied));
    QVERIFY2(match.hasMatch(), copied.toPercentEncoding(" \n-.").constData());
    // The position lies inside the executable's image.
    const qint64 position = match.captured(1).toLongLong(nullptr, 16);
    QVERIFY(position > 0);
    QVERIFY(position < QFileInfo(program).size());

    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0);
    QVERIFY2(failing.finished(), "the program still runs after the box was dismissed");
    QVERIFY2(failing.endedWith(1), qPrintable(failing.howItEnded()));
}

ToolRun TestEndToEnd::tool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ToolRun run;
    Child child(program, arguments, environment_);
    if (!child.started() || !child.finished(timeoutMs))
        return run;
    run.finished = child.process().exitStatus() == QProcess::NormalExit;
    run.exitCode = child.process().exitCode();
    run.output = child.process().readAllStandardOutput();
    run.errors = child.process().readAllStandardError();
    return run;
}

// The id of the visible top-level window with exactly this name, once there
// is one; empty if none appears in time.
QString TestEndToEnd::waitForWindow(const QString &name)
{
    const ToolRun search = tool(u"xdotool"_s, {u"search"_s, u"--sync"_s, u"--onlyvisible"_s,
                                               u"--name"_s, u"^"_s + name + u"$"_s});
    if (!search.finished || search.exitCode != 0)
        return {};
    return QString::fromLatin1(search.output).split(u'\n', Qt::SkipEmptyParts).value(0);
}

bool TestEndToEnd::waitUntilGone(const QString &name)
{
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        const ToolRun search = tool(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s,
                                                   u"^"_s + name + u"$"_s});
        if (search.finished && search.exitCode == 1 && search.output.trimmed().isEmpty())
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The clipboard's text; empty while no one owns the clipboard.
QByteArray TestEndToEnd::clipboard()
{
    const ToolRun read = tool(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s});
    return read.finished && read.exitCode == 0 ? read.output : QByteArray();
}

// The copy happens when the program takes the key from its queue, after
// xdotool has returned: wait for the clipboard to change.
QByteArray TestEndToEnd::waitForClipboardChange(const QByteArray &before)
{
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray now = clipboard();
        if (!now.isEmpty() && now != before)
            return now;
        QThread::msleep(50);
    }
    return {};
}

// Asks the window to close as a window manager's close button does.
bool TestEndToEnd::closeWindow(const QString &window)
{
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok);
    if (!ok)
        return false;
    xcb_connection_t *connection = xcb_connect(display_.toLatin1().constData(), nullptr);
    const auto disconnect = qScopeGuard([connection] { xcb_disconnect(connection); });
    return !xcb_connection_has_error(connection) && x11::requestClose(connection, id);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
