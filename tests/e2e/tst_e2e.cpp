// SPDX-License-Identifier: MIT
// The real zorvi executable on a real X server (a private Xvfb), driven from
// outside as a user would: keys and clicks through xdotool, and what the
// program shows read back through the clipboard with xclip and from the
// screen's pixels. With ZORVI_E2E_WINDOW_MANAGER set to a window manager's
// program (openbox), the same runs happen under that window manager.
#include "lines/readlines.h"
#include "tests/support/childprocess.h"
#include "tests/support/x11close.h"
#include "tests/support/x11outerframe.h"
#include "tests/support/x11ping.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTimeoutMs = 20000;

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

// The designed place and outer size of the main window, frame included.
constexpr QRect kOuterFrame(232, 362, 928, 480);

// Whether each edge of one rectangle lies within the given pixels of the
// other's.
bool edgesWithin(const QRect &actual, const QRect &expected, int pixels)
{
    return std::abs(actual.left() - expected.left()) <= pixels
           && std::abs(actual.top() - expected.top()) <= pixels
           && std::abs(actual.right() - expected.right()) <= pixels
           && std::abs(actual.bottom() - expected.bottom()) <= pixels;
}

// A window's pixels as the X server holds them, 0xRRGGBB each.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;

    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

bool differs(std::uint32_t a, std::uint32_t b)
{
    constexpr int kTolerance = 24;
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > kTolerance)
            return true;
    return false;
}

// The bounds of the thing drawn free on the window's background nearest to
// its top left corner: pixels that differ from the background and touch each
// other, where they reach none of the window's edges (as the scroll bars do).
// On the main window that is the "Read" button, whose edge is drawn along its
// bounds.
QRect firstDrawnThing(const Pixels &pixels)
{
    if (pixels.width < 4 || pixels.height < 4)
        return {};
    const std::uint32_t background = pixels.at(2, 2);
    std::vector<bool> seen(pixels.rgb.size(), false);
    QRect nearest;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (seen[std::size_t(y) * pixels.width + x] || !differs(pixels.at(x, y), background))
                continue;
            QRect bounds(x, y, 1, 1);
            std::vector<QPoint> todo{{x, y}};
            seen[std::size_t(y) * pixels.width + x] = true;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                bounds |= QRect(p, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x() + dx;
                        const int ny = p.y() + dy;
                        if (nx < 0 || ny < 0 || nx >= pixels.width || ny >= pixels.height)
                            continue;
                        const std::size_t index = std::size_t(ny) * pixels.width + nx;
                        if (seen[index] || !differs(pixels.at(nx, ny), background))
                            continue;
                        seen[index] = true;
                        todo.push_back({nx, ny});
                    }
                }
            }
            const bool free = bounds.left() > 0 && bounds.top() > 0
                              && bounds.right() < pixels.width - 1
                              && bounds.bottom() < pixels.height - 1;
            if (free
                && (nearest.isNull()
                    || bounds.topLeft().manhattanLength() < nearest.topLeft().manhattanLength()))
                nearest = bounds;
        }
    }
    return nearest;
}

// Whether the client area shows scroll bars: they run along its right and
// bottom edges, pale but with dark arrows, where the window shows only its
// background otherwise (the controls end well inside it).
bool showsScrollBars(const Pixels &pixels)
{
    constexpr int kBand = 16;
    if (pixels.width <= kBand || pixels.height <= kBand)
        return false;
    const std::uint32_t background = pixels.at(2, 2);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if ((x >= pixels.width - kBand || y >= pixels.height - kBand)
                && differs(pixels.at(x, y), background))
                return true;
    return false;
}

// A connection to an X display, closed when it goes.
using DisplayConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// The X id of a window as xdotool names it; XCB_NONE where it names none.
xcb_window_t windowId(const QString &window)
{
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok);
    return ok ? id : XCB_NONE;
}

// The size at which a top-level window with a given name is first mapped,
// seen from a connection of its own that watches every window made on the
// screen from the moment it is made: a window that jumps to its size only
// after it has shown shows first at another.
class FirstMapWatch {
public:
    FirstMapWatch(const QString &display, QByteArray name)
        : connection_(xcb_connect(display.toLatin1().constData(), nullptr), &xcb_disconnect),
          name_(std::move(name))
    {
        if (xcb_connection_has_error(connection_.get()))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_.get());
    }

    // The client's size as it was first mapped; nothing where no such window
    // mapped in time.
    std::optional<QSize> firstMappedSize(int timeoutMs)
    {
        if (root_ == XCB_NONE)
            return std::nullopt;
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired() && !xcb_connection_has_error(connection_.get())) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_.get())) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owner(event,
                                                                                       &std::free);
                if (std::optional<QSize> size = take(event))
                    return size;
            }
            pollfd readable{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
            ::poll(&readable, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return std::nullopt;
    }

private:
    std::optional<QSize> take(const xcb_generic_event_t *event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto *created = reinterpret_cast<const xcb_create_notify_event_t *>(event);
            if (created->parent != root_ || created->override_redirect)
                break;
            // Its size from here on: the events, and the size when they began.
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_.get(), created->window, XCB_CW_EVENT_MASK,
                                         &mask);
            const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(connection_.get(),
                                       xcb_get_geometry(connection_.get(), created->window),
                                       nullptr),
                &std::free);
            sizes_[created->window] = geometry ? QSize(geometry->width, geometry->height)
                                               : QSize(created->width, created->height);
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *configured = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (configured->event == configured->window && sizes_.count(configured->window))
                sizes_[configured->window] = QSize(configured->width, configured->height);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *mapped = reinterpret_cast<const xcb_map_notify_event_t *>(event);
            if (mapped->event == mapped->window && sizes_.count(mapped->window)
                && nameOf(mapped->window) == name_)
                return sizes_[mapped->window];
            break;
        }
        default:
            break;
        }
        return std::nullopt;
    }

    QByteArray nameOf(xcb_window_t window)
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_.get(),
                                   xcb_get_property(connection_.get(), 0, window, XCB_ATOM_WM_NAME,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr),
            &std::free);
        if (!reply)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    QByteArray name_;
    xcb_window_t root_ = XCB_NONE;
    std::map<xcb_window_t, QSize> sizes_;
};

// Waits for the program to end, as what happened to it should make it, and
// checks its exit code.
void expectEnd(ChildProcess &program, int exitCode, const char *afterWhat)
{
    QVERIFY2(program.finished(),
             qPrintable(u"the program still runs after "_s + QString::fromLatin1(afterWhat)));
    QVERIFY2(program.endedWith(exitCode), qPrintable(program.howItEnded()));
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void readDisplayErrorAndClose();
    void legacyLineInTheUsersCodePage_data();
    void legacyLineInTheUsersCodePage();
    void scaleSettings_data();
    void scaleSettings();
    void failedStartShowsApplicationError();
    void startupNotificationEndsAndIconHasSizes();
    void slowReadKeepsAnsweringAndTheInput();
    void typingDuringAReadThatEndsInAnErrorBox();
    void closingTheWindowDuringAReadEndsTheProgram();
    void hungReadIsCancelledAndEnded();
    void frameExtentsNoWindowManagerMeansAreIgnored_data();
    void frameExtentsNoWindowManagerMeansAreIgnored();

private:
    int pingAnswerMs(const QString &window);
    QList<QByteArray> copiedViewLines(const QString &window);
    ToolRun tool(const QString &program, const QStringList &arguments, int timeoutMs = kTimeoutMs);
    QString waitForWindow(const QString &name);
    bool waitUntilGone(const QString &name);
    QByteArray clipboard();
    QByteArray waitForClipboardChange(const QByteArray &before);
    bool closeWindow(const QString &window);
    bool closeAsTheUserDoes(const QString &window);
    bool readAndDisplayAsTheUserDoes(const QString &window);
    QString startReadByKeyboard(ChildProcess &probe);
    bool waitForWindowManager();
    QRect frameGeometry(const QString &window);
    QSize clientSize(const QString &window);
    Pixels windowPixels(const QString &window);
    QRect drawnReadButton(const QString &window);
    QByteArray waitForStartupMessage(xcb_connection_t *connection);
    DisplayConnection connectToDisplay();
    // A wait that ran out: the rows after it fail at once, naming it, so
    // that a program that never answers fails the run within a minute, not
    // one wait's time for every row.
    void ranOut(const QString &waitedFor);

    QString firstWaitRanOut_;

    QTemporaryDir runtimeDir_;
    std::unique_ptr<QTemporaryDir> folder_; // each test's working folder, empty at its start
    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> windowManager_;
    QString display_;
    QProcessEnvironment environment_;
};

void TestEndToEnd::initTestCase()
{
    const QString missing = missingProgram({"Xvfb", "xdotool", "xclip", "xprop", "xrdb"});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(runtimeDir_.isValid());
    QVERIFY(makeOwnerOnly(runtimeDir_.path()));

    // Xvfb picks a free display itself and writes its number once it accepts
    // connections. It keeps the resources that xrdb loads after their client
    // has gone, as a desktop's X server does, where some client always runs.
    // Its screen takes the window at twice its size and place (2320x1684).
    xvfb_ = std::make_unique<ChildProcess>(
        u"Xvfb"_s,
        QStringList{u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"2400x1800x24"_s, u"-dpi"_s,
                    u"96"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s},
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
    // Scale settings only where a run sets them.
    for (const QString &setting :
         {u"QT_SCALE_FACTOR"_s, u"QT_SCREEN_SCALE_FACTORS"_s, u"QT_FONT_DPI"_s,
          u"QT_ENABLE_HIGHDPI_SCALING"_s, u"QT_AUTO_SCREEN_SCALE_FACTOR"_s})
        environment_.remove(setting);

    const QString windowManager = qEnvironmentVariable("ZORVI_E2E_WINDOW_MANAGER");
    if (!windowManager.isEmpty()) {
        QVERIFY2(!QStandardPaths::findExecutable(windowManager).isEmpty(),
                 qPrintable(windowManager + u" is not installed"_s));
        // Its settings and caches in the test's own folders, not the user's.
        QProcessEnvironment managerEnvironment = environment_;
        managerEnvironment.insert(u"XDG_CONFIG_HOME"_s, runtimeDir_.filePath(u"config"_s));
        managerEnvironment.insert(u"XDG_CACHE_HOME"_s, runtimeDir_.filePath(u"cache"_s));
        managerEnvironment.insert(u"XDG_DATA_HOME"_s, runtimeDir_.filePath(u"data"_s));
        windowManager_ =
            std::make_unique<ChildProcess>(windowManager, QStringList{}, managerEnvironment);
        QVERIFY2(windowManager_->started(), qPrintable(windowManager + u" did not start"_s));
        QVERIFY2(waitForWindowManager(),
                 qPrintable(windowManager + u" did not take the screen: "_s
                            + lastLines(windowManager_->process().readAllStandardError())));
    }
}

void TestEndToEnd::cleanupTestCase()
{
    windowManager_.reset();
    xvfb_.reset();
}

void TestEndToEnd::init()
{
    if (!firstWaitRanOut_.isEmpty())
        QFAIL(qPrintable(u"not run: an earlier row's wait ran out: "_s + firstWaitRanOut_));
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

// Reads a data file with Enter, shows it with a click on "Display", copies the
// view's text: UTF-8 lines as their characters, another line as Windows-1252,
// in the C locale as in any other; then a read of a missing file shows the error box; then the
// window is closed and the program ends with 0.
void TestEndToEnd::readDisplayErrorAndClose()
{
    const QString dataFile = folder_->filePath(u"zorvi.txt"_s);
    {
        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x93"
                   "first\x94 line\nsecond line\r\n"
                   "Gr\xc3\xbc\xc3\x9f"
                   "e aus K\xc3\xb6ln\n"
                   "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n"
                   "\xe2\x82\xac 5 \xf0\x9f\x98\x80\n");
    }

    QProcessEnvironment cLocale = environment_;
    cLocale.insert(u"LC_ALL"_s, u"C"_s);
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, cLocale, folder_->path());
    QVERIFY2(zorvi.started(), "zorvi did not start");
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY2(!window.isEmpty(), qPrintable(u"no window Form1; zorvi said: "_s
                                           + lastLines(zorvi.process().readAllStandardError())));
    // The outer frame, title bar included, at the stored place and size.
    QTRY_COMPARE_WITH_TIMEOUT(frameGeometry(window), kOuterFrame, kTimeoutMs);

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
             qPrintable(u"window %1, desktop entry StartupWMClass=%2"_s.arg(
                 QString::fromUtf8(windowClass.output.trimmed()), entryClass)));

    QVERIFY(readAndDisplayAsTheUserDoes(window));

    // Select the view's whole text and copy it.
    const QList<QByteArray> shown = copiedViewLines(window);
    QVERIFY2(!shown.isEmpty(), "Ctrl+A, Ctrl+C in the text view put nothing on the clipboard");
    QCOMPARE(shown, (QList<QByteArray>{"“first” line", "second line", "Grüße aus Köln", "Привет",
                                       "€ 5 😀"}));

    // Without the data file, "Read" shows the error box, captioned with the
    // title; Ctrl+C copies the box while it is open.
    QVERIFY(QFile::remove(dataFile));
    QVERIFY(tool(u"xdotool"_s,
                 {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"36"_s, u"click"_s, u"1"_s})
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

    // The box is modal: with a data file back in place, a click on "Read"
    // in the main window reads nothing while the box is open.
    {
        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("read through the box\n");
    }
    QVERIFY(tool(u"xdotool"_s,
                 {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"36"_s, u"click"_s, u"1"_s})
                .exitCode
            == 0);
    QVERIFY(tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, box}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0);
    QVERIFY2(waitUntilGone(u"zorvi"_s), "Return did not dismiss the error box");

    // "Display" now adds nothing: the failed read left no line, and the
    // click through the box read none.
    QVERIFY(tool(u"xdotool"_s,
                 {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"84"_s, u"click"_s, u"1"_s})
                .exitCode
            == 0);
    QCOMPARE(copiedViewLines(window), shown);

    // The program goes on; closing its window ends it with 0.
    QVERIFY(zorvi.process().state() == QProcess::Running);
    QVERIFY(closeAsTheUserDoes(window));
    expectEnd(zorvi, 0, "its window was closed");
}

// A line that is not UTF-8 shows in the code page of the user's language,
// taken from the locale's name (which need not be installed); a UTF-8 line
// beside it still shows as UTF-8.
void TestEndToEnd::legacyLineInTheUsersCodePage_data()
{
    QTest::addColumn<QString>("setting"); // NAME=value; LC_ALL and LC_CTYPE unset
    QTest::addColumn<QList<QByteArray>>("shown");

    QTest::newRow("Russian user: cp1251")
        << u"LANG=ru_RU.UTF-8"_s << QList<QByteArray>{"Привет, мир!", "Grüße"};
    QTest::newRow("C: the same bytes in Windows-1252")
        << u"LANG=C"_s << QList<QByteArray>{"Ïðèâåò, ìèð!", "Grüße"};
}

void TestEndToEnd::legacyLineInTheUsersCodePage()
{
    QFETCH(QString, setting);
    QFETCH(QList<QByteArray>, shown);
    {
        QFile file(folder_->filePath(u"zorvi.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!\n" // cp1251
                   "Gr\xc3\xbc\xc3\x9f"
                   "e\n"); // UTF-8
    }
    QProcessEnvironment environment = environment_;
    environment.remove(u"LC_ALL"_s);
    environment.remove(u"LC_CTYPE"_s);
    environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment, folder_->path());
    QVERIFY2(zorvi.started(), "zorvi did not start");
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY2(!window.isEmpty(), qPrintable(u"no window Form1; zorvi said: "_s
                                           + lastLines(zorvi.process().readAllStandardError())));

    QVERIFY(readAndDisplayAsTheUserDoes(window));
    QCOMPARE(copiedViewLines(window), shown);

    QVERIFY(closeAsTheUserDoes(window));
    expectEnd(zorvi, 0, "its window was closed");
}

// The user's scale settings reach the window as a resolution: its outer
// frame keeps the stored place and size, the font and the controls grow. The
// "Read" button's bounds are read from the screen's pixels; a click at their
// centre must then read (here: show the error box for the missing data file).
void TestEndToEnd::scaleSettings_data()
{
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QRect>("readButton");
    QTest::addColumn<bool>("scrollBars");

    // The desktop's scale s makes the window 928x480 logical pixels, 928s x
    // 480s on the screen, at the stored place times s, with "Read" at its
    // stored bounds in logical pixels. A font resolution of 144 dpi makes
    // the text larger instead: "Read" scaled by the height of "0" in the
    // window's font over 13 (DejaVu Sans measures 13 at 11 px and 20 at 17
    // px), the window as large as before, with scroll bars.
    const QRect at96(32, 24, 75, 25);
    const QRect at144(49, 37, 115, 38);
    const QPoint stored = kOuterFrame.topLeft();
    QTest::newRow("none") << QByteArray() << QStringList() << 1.0 << stored << at96 << false;
    QTest::newRow("Xft.dpi 144") << QByteArray("Xft.dpi: 144\n") << QStringList() << 1.5 << stored
                                 << at96 << false;
    QTest::newRow("Xft.dpi 192") << QByteArray("Xft.dpi: 192\n") << QStringList() << 2.0 << stored
                                 << at96 << false;
    QTest::newRow("QT_SCALE_FACTOR=2")
        << QByteArray() << QStringList{u"QT_SCALE_FACTOR=2"_s} << 2.0 << stored << at96 << false;
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=2")
        << QByteArray() << QStringList{u"QT_SCREEN_SCALE_FACTORS=2"_s} << 2.0 << stored << at96
        << false;
    QTest::newRow("QT_FONT_DPI=144")
        << QByteArray() << QStringList{u"QT_FONT_DPI=144"_s} << 1.0 << stored << at144 << true;
    QTest::newRow("QT_FONT_DPI=144, Xft.dpi 192")
        << QByteArray("Xft.dpi: 192\n") << QStringList{u"QT_FONT_DPI=144"_s} << 2.0 << stored
        << at144 << true;
    // 2400x1800 at 2.5 is 960x720 logical: the window moves up and left to
    // fit, to 32,240.
    QTest::newRow("QT_SCALE_FACTOR=2.5, moved to fit")
        << QByteArray() << QStringList{u"QT_SCALE_FACTOR=2.5"_s} << 2.5 << QPoint(32, 240) << at96
        << false;
}

void TestEndToEnd::scaleSettings()
{
    QFETCH(QByteArray, resources);
    QFETCH(QStringList, settings);
    QFETCH(double, scale);
    QFETCH(QPoint, place);
    QFETCH(QRect, readButton);
    QFETCH(bool, scrollBars);

    if (!resources.isEmpty()) {
        ChildProcess xrdb(u"xrdb"_s, {u"-merge"_s}, environment_);
        QVERIFY(xrdb.started());
        xrdb.process().write(resources);
        xrdb.process().closeWriteChannel();
        QVERIFY(xrdb.finished() && xrdb.endedWith(0));
    }
    const auto removeResources = qScopeGuard([this, &resources] {
        if (!resources.isEmpty())
            tool(u"xrdb"_s, {u"-remove"_s});
    });
    QProcessEnvironment environment = environment_;
    for (const QString &setting : settings)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));

    // The folder without a data file.
    FirstMapWatch firstMap(display_, "Form1");
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment, folder_->path());
    QVERIFY2(zorvi.started(), "zorvi did not start");
    const std::optional<QSize> firstMapped = firstMap.firstMappedSize(kTimeoutMs);
    QVERIFY2(firstMapped, "Form1 was never seen mapped");
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY2(!window.isEmpty(), qPrintable(u"no window Form1; zorvi said: "_s
                                           + lastLines(zorvi.process().readAllStandardError())));

    // The outer frame on the screen: the logical one times the scale. With
    // no compositor in between, the window's pixels are the screen's: drawn
    // at the device's resolution, so sharp.
    const auto device = [scale](int logical) { return qRound(logical * scale); };
    const QRect deviceFrame(device(place.x()), device(place.y()), device(kOuterFrame.width()),
                            device(kOuterFrame.height()));
    if (!windowManager_ || scale == 1.0) {
        QTRY_COMPARE_WITH_TIMEOUT(frameGeometry(window), deviceFrame, kTimeoutMs);
    } else {
        // A window manager that knows nothing of the scale draws its frame
        // in device pixels, which Qt rounds to logical ones: the frame can
        // be a device pixel or two off on each side.
        QTRY_VERIFY_WITH_TIMEOUT(edgesWithin(frameGeometry(window), deviceFrame, 2), kTimeoutMs);
    }
    // It showed at that size from the first: sized for the window manager's
    // frame before it was mapped, not fitted to it only once shown.
    const QSize settled = clientSize(window);
    const int sizeSlack = !windowManager_ || scale == 1.0 ? 0 : 2;
    QVERIFY2(std::abs(firstMapped->width() - settled.width()) <= sizeSlack
                 && std::abs(firstMapped->height() - settled.height()) <= sizeSlack,
             qPrintable(u"first mapped at %1x%2, then at %3x%4"_s.arg(firstMapped->width())
                            .arg(firstMapped->height())
                            .arg(settled.width())
                            .arg(settled.height())));

    // "Read" as drawn, found from the pixels: its logical bounds times the
    // scale, to a pixel where the scale is not whole.
    const QRect drawn = drawnReadButton(window);
    const QRect expected(device(readButton.x()), device(readButton.y()), device(readButton.width()),
                         device(readButton.height()));
    const int slack = scale == std::floor(scale) ? 0 : 1;
    QVERIFY2(edgesWithin(drawn, expected, slack),
             qPrintable(u"Read drawn at %1,%2 %3x%4, expected %5,%6 %7x%8"_s.arg(drawn.x())
                            .arg(drawn.y())
                            .arg(drawn.width())
                            .arg(drawn.height())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.width())
                            .arg(expected.height())));
    QCOMPARE(showsScrollBars(windowPixels(window)), scrollBars);

    const QPoint centre = drawn.center();
    QVERIFY(tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, QString::number(centre.x()),
                                QString::number(centre.y()), u"click"_s, u"1"_s})
                .exitCode
            == 0);
    const QString box = waitForWindow(u"zorvi"_s);
    QVERIFY2(!box.isEmpty(), "a click at the drawn button's centre did not read");
    QVERIFY(tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, box}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0);
    QVERIFY2(waitUntilGone(u"zorvi"_s), "Return did not dismiss the error box");

    QVERIFY(closeAsTheUserDoes(window));
    expectEnd(zorvi, 0, "its window was closed");
}

// A main window that cannot be made: the "Application Error" box, whose text
// the user copies with Ctrl+C, then exit code 1 once it is dismissed.
void TestEndToEnd::failedStartShowsApplicationError()
{
    const QString program = QStringLiteral(FAILING_START_EXECUTABLE);
    ChildProcess failing(program, {}, environment_, folder_->path());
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
    // The position lies inside the executable's image (the file the process
    // runs: the program may start through a script).
    const qint64 position = match.captured(1).toLongLong(nullptr, 16);
    const QString image =
        QFile::symLinkTarget(u"/proc/%1/exe"_s.arg(failing.process().processId()));
    QVERIFY(position > 0);
    QVERIFY(position < QFileInfo(image).size());

    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0);
    expectEnd(failing, 1, "the box was dismissed");
}

// Started from a launcher (DESKTOP_STARTUP_ID set), the program tells the
// desktop that its start-up is complete, so the busy cursor ends; and its
// window carries the icon in several sizes for panels at any scale.
void TestEndToEnd::startupNotificationEndsAndIconHasSizes()
{
    // Start-up messages are client messages to the root window, sent to
    // everyone who listens for its property changes.
    const DisplayConnection display = connectToDisplay();
    QVERIFY(display);
    xcb_connection_t *connection = display.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const QString startupId = u"zorvi-e2e-launch_TIME0"_s;
    QProcessEnvironment environment = environment_;
    environment.insert(u"DESKTOP_STARTUP_ID"_s, startupId);
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment, folder_->path());
    QVERIFY2(zorvi.started(), "zorvi did not start");

    const QByteArray message = waitForStartupMessage(connection);
    QCOMPARE(message, "remove: ID=" + startupId.toLatin1());
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY2(!window.isEmpty(), qPrintable(u"no window Form1; zorvi said: "_s
                                           + lastLines(zorvi.process().readAllStandardError())));

    const ToolRun icon = tool(u"xprop"_s, {u"-id"_s, window, u"_NET_WM_ICON"_s});
    QVERIFY(icon.finished && icon.exitCode == 0);
    static const QRegularExpression heading(u"Icon \\((\\d+) x (\\d+)\\)"_s);
    QList<int> sides;
    for (const QRegularExpressionMatch &match :
         heading.globalMatch(QString::fromLatin1(icon.output))) {
        QCOMPARE(match.captured(1), match.captured(2));
        sides.append(match.captured(1).toInt());
    }
    for (int side : {16, 32, 64})
        QVERIFY2(sides.contains(side),
                 qPrintable(u"no %1 px icon on the window, only: %2"_s.arg(side).arg(
                     QString::fromLatin1(icon.output.left(200)))));

    QVERIFY(closeWindow(window));
    expectEnd(zorvi, 0, "its window was closed");
}

// A read from a slow file system (the probe's, about two seconds): the window
// answers the desktop's ping while it runs; a click on "Display" made during
// it runs after it, though the pointer moved on at once; and what is typed
// into the view meanwhile lands there at once, also after the progress box
// has come (it leaves the keyboard where it was). Display, given first,
// appends its lines after the typed text.
void TestEndToEnd::slowReadKeepsAnsweringAndTheInput()
{
    ChildProcess probe(QStringLiteral(STARTUP_PROBE), {u"slow-read"_s}, environment_,
                       folder_->path());
    const QString window = startReadByKeyboard(probe);
    QVERIFY(!window.isEmpty());
    QVERIFY(tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"84"_s, u"click"_s,
                                u"1"_s, u"mousemove"_s, u"--window"_s, window, u"380"_s, u"300"_s})
                .exitCode
            == 0);
    const int answerMs = pingAnswerMs(window);
    QVERIFY2(answerMs >= 0, "the window did not answer a ping during the read");
    QVERIFY2(!probe.output().contains("read=served"),
             "the read had ended before the ping was answered: it proves nothing");
    qInfo("a ping during the read was answered in %d ms", answerMs);

    // xdotool's type takes every argument after it as text.
    QVERIFY(tool(u"xdotool"_s, {u"click"_s, u"1"_s}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"type"_s, u"ab"_s}).exitCode == 0);
    // The box's caption is the application's name, the probe's own here.
    QVERIFY2(!waitForWindow(u"Startupprobe"_s).isEmpty(), "no progress box during the read");
    QVERIFY(tool(u"xdotool"_s, {u"type"_s, u"cd"_s}).exitCode == 0);
    QVERIFY2(!probe.output().contains("read=served"),
             "the read had ended before the typing: it proves nothing");

    QVERIFY2(probe.waitForOutputLine("read=served"), "the slow read never ended");
    QCOMPARE(copiedViewLines(window), (QList<QByteArray>{"abcd", "first", "second", "third"}));

    QVERIFY(closeAsTheUserDoes(window));
    expectEnd(probe, 0, "its window was closed");
}

// A slow read that ends in an error box (a line more than there are slots):
// what was typed into the view during it stays, and the Display clicked
// during it runs once the box has been answered.
void TestEndToEnd::typingDuringAReadThatEndsInAnErrorBox()
{
    ChildProcess probe(QStringLiteral(STARTUP_PROBE), {u"slow-read-too-many"_s}, environment_,
                       folder_->path());
    const QString window = startReadByKeyboard(probe);
    QVERIFY(!window.isEmpty());
    QVERIFY(tool(u"xdotool"_s,
                 {u"mousemove"_s, u"--window"_s, window, u"380"_s, u"300"_s, u"click"_s, u"1"_s})
                .exitCode
            == 0);
    QVERIFY(tool(u"xdotool"_s, {u"type"_s, u"abc"_s}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s,
                 {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"84"_s, u"click"_s, u"1"_s})
                .exitCode
            == 0);
    QVERIFY2(!probe.output().contains("box.text="),
             "the read had ended before the typing: it proves nothing");

    QVERIFY2(probe.waitForOutputLine("box.text="), "no error box after the read");
    QVERIFY(probe.output().contains("box.text="
                                    + QByteArray::fromStdString(lines::tooManyLinesMessage())));
    QList<QByteArray> typedThenEverySlot{"abc"};
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        typedThenEverySlot.append(QByteArray::number(slot));
    QCOMPARE(copiedViewLines(window), typedThenEverySlot);

    QVERIFY(closeAsTheUserDoes(window));
    expectEnd(probe, 0, "its window was closed");
}

// Closing the window while a read hangs gives the read up and ends the
// program at once, with 0.
void TestEndToEnd::closingTheWindowDuringAReadEndsTheProgram()
{
    ChildProcess probe(QStringLiteral(STARTUP_PROBE), {u"read-hangs"_s}, environment_,
                       folder_->path());
    QVERIFY2(probe.started(), "the probe did not start");
    QVERIFY2(probe.waitForOutputLine("ready=read"), qPrintable(probe.howItEnded()));
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY(!window.isEmpty());

    QElapsedTimer close;
    close.start();
    QVERIFY(closeAsTheUserDoes(window));
    expectEnd(probe, 0, "its window was closed during a read");
    qInfo("close during a hung read to the end of the program: %lld ms", close.elapsed());
}

// A zorvi.txt on a FUSE file system whose reads never answer: the progress
// box comes, the window answers pings, Escape gives the window back while the
// read still hangs, and SIGTERM ends the program with 0. Skipped where FUSE
// is not permitted (no /dev/fuse, no right to mount) or the release has no
// python3-fuse; each reason says which.
void TestEndToEnd::hungReadIsCancelledAndEnded()
{
    if (!QFile::exists(u"/dev/fuse"_s))
        QSKIP("FUSE is not permitted here: there is no /dev/fuse");
    QString fusermount = QStandardPaths::findExecutable(u"fusermount3"_s);
    if (fusermount.isEmpty())
        fusermount = QStandardPaths::findExecutable(u"fusermount"_s);
    if (fusermount.isEmpty())
        QSKIP(qPrintable(missingProgram({"fusermount3"})));
    // Debian's own python3, which python3-fuse is for.
    const QString python = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
    if (python.isEmpty() || QProcess::execute(python, {u"-c"_s, u"import fuse"_s}) != 0)
        QSKIP("python3-fuse is not installed (scripts/install-deps.sh adds it where the "
              "release has it)");

    QTemporaryDir mountPoint;
    QVERIFY(mountPoint.isValid());
    ChildProcess fileSystem(python, {QStringLiteral(HUNG_FILE_SYSTEM), mountPoint.path(), u"-f"_s},
                            QProcessEnvironment::systemEnvironment());
    QVERIFY(fileSystem.started());
    const auto unmount = qScopeGuard([&] {
        tool(fusermount, {u"-u"_s, u"-z"_s, mountPoint.path()});
    });
    const QString dataFile = mountPoint.filePath(u"zorvi.txt"_s);
    const QDeadlineTimer mounted(kTimeoutMs);
    while (!QFileInfo::exists(dataFile) && fileSystem.process().state() == QProcess::Running
           && !mounted.hasExpired())
        QThread::msleep(20);
    if (!QFileInfo::exists(dataFile))
        QSKIP(qPrintable(u"No FUSE file system could be mounted here (not permitted): "_s
                         + lastLines(fileSystem.process().readAllStandardError())));

    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment_, mountPoint.path());
    QVERIFY2(zorvi.started(), "zorvi did not start");
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY2(!window.isEmpty(), qPrintable(zorvi.howItEnded()));
    // The reads' threads carry the program's name (Qt names its own), and
    // their descriptors point into the mount.
    const QString process = u"/proc/%1/"_s.arg(zorvi.process().processId());
    const auto readThreads = [&] {
        int count = -1; // the main thread has the name as well
        const QDir tasks(process + u"task"_s);
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks.filePath(task + u"/comm"_s));
            if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "zorvi")
                ++count;
        }
        return count;
    };
    const auto readDescriptors = [&] {
        int count = 0;
        const QDir descriptors(process + u"fd"_s);
        for (const QString &fd :
             descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[4096];
            const ssize_t length = ::readlink(
                QFile::encodeName(descriptors.filePath(fd)).constData(), target, sizeof target);
            if (length > 0 && QString::fromLocal8Bit(target, length).startsWith(mountPoint.path()))
                ++count;
        }
        return count;
    };
    QVERIFY(tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window}).exitCode == 0);
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0);

    const QString box = waitForWindow(u"zorvi"_s);
    QVERIFY2(!box.isEmpty(), "no progress box for a read that hangs");
    const int answerMs = pingAnswerMs(window);
    QVERIFY2(answerMs >= 0, "the window did not answer a ping while the read hangs");
    qInfo("a ping while the read hangs was answered in %d ms", answerMs);

    QVERIFY(tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, box}).exitCode == 0);
    QElapsedTimer cancel;
    cancel.start();
    QVERIFY(tool(u"xdotool"_s, {u"key"_s, u"Escape"_s}).exitCode == 0);
    QVERIFY2(waitUntilGone(u"zorvi"_s), "Escape did not cancel the read");
    qInfo("Escape to the box gone: %lld ms (xdotool's start included)", cancel.elapsed());

    // The window takes input again: typed text reaches the view.
    QVERIFY(tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"380"_s, u"300"_s,
                                u"click"_s, u"1"_s, u"type"_s, u"back"_s})
                .exitCode
            == 0);
    QCOMPARE(copiedViewLines(window), QList<QByteArray>{"back"});

    // Read and Escape (in the window) twenty times while every read hangs:
    // at most four reads wait at once, each with its thread and descriptor;
    // the Reads past them are refused in an error box, which Escape answers.
    QStringList cycles;
    for (int cycle = 0; cycle < 20; ++cycle)
        cycles << u"mousemove"_s << u"--window"_s << window << u"69"_s << u"36"_s << u"click"_s
               << u"1"_s << u"key"_s << u"Escape"_s;
    QVERIFY(tool(u"xdotool"_s, cycles).exitCode == 0);
    QVERIFY2(pingAnswerMs(window) >= 0, "the window did not answer after the reads");
    QVERIFY2(waitUntilGone(u"zorvi"_s), "a box stayed open after the reads");
    // (A read may be held before its open has answered: at most one
    // descriptor each.)
    QCOMPARE(readThreads(), 4);
    QVERIFY2(readDescriptors() <= 4, qPrintable(QString::number(readDescriptors())));

    // Read again: refused, as four reads hang. SIGTERM ends the program
    // while its box is open and the reads hang: the window goes at once. A
    // thread whose read the file system has taken is held by the kernel
    // until the file system answers or goes away; then the process ends,
    // with 0.
    QVERIFY(tool(u"xdotool"_s,
                 {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"36"_s, u"click"_s, u"1"_s})
                .exitCode
            == 0);
    QVERIFY2(!waitForWindow(u"zorvi"_s).isEmpty(), "no error box for the Read past the bound");
    QElapsedTimer terminate;
    terminate.start();
    ::kill(pid_t(zorvi.process().processId()), SIGTERM);
    QVERIFY2(waitUntilGone(u"Form1"_s), "the window stayed after SIGTERM");
    qInfo("SIGTERM to the window gone, two reads hung: %lld ms", terminate.elapsed());
    fileSystem.process().kill(); // its requests then fail, and the kernel lets go
    expectEnd(zorvi, 0, "the file system went away");
}

void TestEndToEnd::frameExtentsNoWindowManagerMeansAreIgnored_data()
{
    QTest::addColumn<quint32>("value");
    // Without a window manager no frame is fitted: the rows are for the run
    // under one, and the bare run skips the test once.
    if (!windowManager_)
        return;
    // On every side: values past int, at its end, and far beyond the screen.
    QTest::newRow("0x80000000") << quint32(0x80000000u);
    QTest::newRow("0x7FFFFFFF") << quint32(0x7FFFFFFFu);
    QTest::newRow("100000") << quint32(100000u);
}

// Any X client can write a window's frame extents. Written by another
// client while the program still fits its frame, extents that no window
// manager could mean change nothing: the window keeps its fitted size and
// the program runs on.
void TestEndToEnd::frameExtentsNoWindowManagerMeansAreIgnored()
{
    if (!windowManager_)
        QSKIP("without a window manager no frame is fitted");
    QFETCH(quint32, value);
    ChildProcess zorvi(QStringLiteral(ZORVI_EXECUTABLE), {}, environment_, folder_->path());
    QVERIFY2(zorvi.started(), "zorvi did not start");
    const QString window = waitForWindow(u"Form1"_s);
    QVERIFY2(!window.isEmpty(), qPrintable(zorvi.howItEnded()));
    const xcb_window_t id = windowId(window);
    const DisplayConnection display = connectToDisplay();
    QVERIFY(display);
    const auto clientSize = [&] {
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(display.get(), xcb_get_geometry(display.get(), id), nullptr),
            &std::free);
        return geometry ? QSize(geometry->width, geometry->height) : QSize();
    };

    // The window manager's own extents, and the client fitted to them.
    std::optional<x11::Extents> real;
    QTRY_VERIFY_WITH_TIMEOUT((real = x11::frameExtents(display.get(), id)).has_value(), kTimeoutMs);
    const QSize fitted(928 - real->left - real->right, 480 - real->top - real->bottom);
    QTRY_COMPARE_WITH_TIMEOUT(clientSize(), fitted, kTimeoutMs);

    const char name[] = "_NET_FRAME_EXTENTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(display.get(),
                              xcb_intern_atom(display.get(), 0, sizeof name - 1, name), nullptr),
        &std::free);
    QVERIFY(atom);
    const std::uint32_t extents[4] = {value, value, value, value};
    xcb_change_property(display.get(), XCB_PROP_MODE_REPLACE, id, atom->atom, XCB_ATOM_CARDINAL, 32,
                        4, extents);
    xcb_flush(display.get());
    // Answered twice after the write: the program has taken it in.
    QVERIFY2(pingAnswerMs(window) >= 0 && pingAnswerMs(window) >= 0,
             qPrintable(zorvi.howItEnded()));

    // A changed size would come through the window manager, a moment later.
    QElapsedTimer stays;
    stays.start();
    while (stays.elapsed() < 1000 && clientSize() == fitted)
        QThread::msleep(20);
    QCOMPARE(clientSize(), fitted);
    QVERIFY2(zorvi.process().state() == QProcess::Running, qPrintable(zorvi.howItEnded()));
    QVERIFY(closeAsTheUserDoes(window));
    expectEnd(zorvi, 0, "its window was closed");
}

int TestEndToEnd::pingAnswerMs(const QString &window)
{
    const xcb_window_t id = windowId(window);
    const DisplayConnection display = connectToDisplay();
    if (id == XCB_NONE || !display)
        return -1;
    return x11::pingAnswerMs(display.get(), id, kTimeoutMs);
}

// Selects the text view's whole text, copies it and returns its lines.
QList<QByteArray> TestEndToEnd::copiedViewLines(const QString &window)
{
    const QByteArray before = clipboard();
    if (tool(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, window, u"380"_s, u"300"_s, u"click"_s,
                            u"1"_s, u"key"_s, u"ctrl+a"_s, u"ctrl+c"_s})
            .exitCode
        != 0)
        return {};
    QByteArray shown = waitForClipboardChange(before);
    shown.replace("\r\n", "\n");
    QList<QByteArray> lines = shown.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first complete start-up message on the root window: a text sent in
// 20-byte pieces, the first of type _NET_STARTUP_INFO_BEGIN and the rest of
// type _NET_STARTUP_INFO, ended by a NUL byte. Empty if none comes in time.
QByteArray TestEndToEnd::waitForStartupMessage(xcb_connection_t *connection)
{
    const xcb_atom_t begin = x11::internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = x11::internAtom(connection, "_NET_STARTUP_INFO");

    QByteArray text;
    bool started = false;
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                return {};
            pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&wait, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
            continue;
        }
        const auto release = qScopeGuard([event] { std::free(event); });
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            continue;
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (message->format != 8)
            continue;
        if (message->type == begin) {
            text.clear();
            started = true;
        } else if (message->type != more || !started) {
            continue;
        }
        for (uint8_t byte : message->data.data8) {
            if (byte == 0)
                return text;
            text.append(char(byte));
        }
    }
    ranOut(u"the startup notification's message"_s);
    return {};
}

void TestEndToEnd::ranOut(const QString &waitedFor)
{
    if (!firstWaitRanOut_.isEmpty())
        return;
    const char *tag = QTest::currentDataTag();
    firstWaitRanOut_ = QString::fromLatin1(QTest::currentTestFunction())
                       + (tag ? u"("_s + QString::fromLocal8Bit(tag) + u")"_s : u"()"_s)
                       + u" waited %1 s for "_s.arg(kTimeoutMs / 1000) + waitedFor;
}

ToolRun TestEndToEnd::tool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ToolRun run;
    ChildProcess child(program, arguments, environment_);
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
    if (!search.finished || search.exitCode != 0) {
        ranOut(u"a window named \""_s + name + u"\" to appear"_s);
        return {};
    }
    return QString::fromLatin1(search.output).split(u'\n', Qt::SkipEmptyParts).value(0);
}

bool TestEndToEnd::waitUntilGone(const QString &name)
{
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        const ToolRun search = tool(
            u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + name + u"$"_s});
        if (search.finished && search.exitCode == 1 && search.output.trimmed().isEmpty())
            return true;
        QThread::msleep(50);
    }
    ranOut(u"the window named \""_s + name + u"\" to go"_s);
    return false;
}

// The clipboard's text; empty while no one owns the clipboard.
QByteArray TestEndToEnd::clipboard()
{
    const ToolRun read = tool(
        u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-target"_s, u"UTF8_STRING"_s});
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
    ranOut(u"the clipboard to change"_s);
    return {};
}

// A connection to the test's display; none where it fails.
DisplayConnection TestEndToEnd::connectToDisplay()
{
    DisplayConnection connection(xcb_connect(display_.toLatin1().constData(), nullptr),
                                 &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        connection.reset();
    return connection;
}

// Asks the window to close as a window manager's close button does.
bool TestEndToEnd::closeWindow(const QString &window)
{
    const xcb_window_t id = windowId(window);
    const DisplayConnection display = connectToDisplay();
    return id != XCB_NONE && display && x11::requestClose(display.get(), id);
}

// The window manager has taken the screen once it names itself on the root
// window, and is ready for windows once it lists the ones it manages (the
// list is set last while it starts, empty at first).
bool TestEndToEnd::waitForWindowManager()
{
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        const ToolRun check =
            tool(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s, u"_NET_CLIENT_LIST"_s});
        if (check.finished && check.exitCode == 0
            && check.output.contains("_NET_SUPPORTING_WM_CHECK(WINDOW)")
            && check.output.contains("_NET_CLIENT_LIST(WINDOW)"))
            return true;
        if (windowManager_->process().state() != QProcess::Running)
            return false;
        QThread::msleep(50);
    }
    return false;
}

// Once the probe is ready, starts its read as a user at the keyboard does:
// Return on the window's focused button, "Read". The probe's window, or
// nothing (with the reason in the log) where it did not come.
QString TestEndToEnd::startReadByKeyboard(ChildProcess &probe)
{
    if (!probe.started() || !probe.waitForOutputLine("ready=")) {
        qWarning("the probe did not get ready: %s", qPrintable(probe.howItEnded()));
        return {};
    }
    const QString window = waitForWindow(u"Form1"_s);
    if (window.isEmpty()
        || tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window}).exitCode != 0
        || tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode != 0)
        return {};
    return window;
}

// Closes the window the way its user would: with the window manager's
// Alt+F4 where one runs, else with the close message a window manager sends.
// The first focus is on "Read": Enter reads. A click on "Display" (at 96 dpi
// the button lies at 32,72, 75x25 in the client area) shows the lines.
bool TestEndToEnd::readAndDisplayAsTheUserDoes(const QString &window)
{
    return tool(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window}).exitCode == 0
           && tool(u"xdotool"_s, {u"key"_s, u"Return"_s}).exitCode == 0
           && tool(u"xdotool"_s,
                   {u"mousemove"_s, u"--window"_s, window, u"69"_s, u"84"_s, u"click"_s, u"1"_s})
                      .exitCode
                  == 0;
}

bool TestEndToEnd::closeAsTheUserDoes(const QString &window)
{
    if (!windowManager_)
        return closeWindow(window);
    return tool(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, window}).exitCode == 0
           && tool(u"xdotool"_s, {u"key"_s, u"alt+F4"_s}).exitCode == 0;
}

// The size of the window itself, without any frame around it.
QSize TestEndToEnd::clientSize(const QString &window)
{
    const xcb_window_t id = windowId(window);
    const DisplayConnection display = connectToDisplay();
    if (id == XCB_NONE || !display)
        return {};
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(display.get(), xcb_get_geometry(display.get(), id), nullptr),
        &std::free);
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

// The bounds of the window's outermost ancestor below the root: the frame a
// window manager put around it, or the window itself where none did.
QRect TestEndToEnd::frameGeometry(const QString &window)
{
    xcb_window_t id = windowId(window);
    const DisplayConnection display = connectToDisplay();
    if (id == XCB_NONE || !display)
        return {};
    xcb_connection_t *connection = display.get();
    for (;;) {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
        if (!tree)
            return {};
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root)
            break;
        id = parent;
    }
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry)
        return {};
    // A top-level window's x and y are its outer corner; its border width
    // (0 with the usual window managers) lies outside width and height.
    const QRect bounds(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                       geometry->height + 2 * geometry->border_width);
    std::free(geometry);
    return bounds;
}

Pixels TestEndToEnd::windowPixels(const QString &window)
{
    const xcb_window_t id = windowId(window);
    const DisplayConnection display = connectToDisplay();
    if (id == XCB_NONE || !display)
        return {};
    xcb_connection_t *connection = display.get();
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry)
        return {};
    Pixels pixels;
    pixels.width = geometry->width;
    pixels.height = geometry->height;
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, std::uint16_t(pixels.width),
                      std::uint16_t(pixels.height), ~0u),
        nullptr);
    if (!image)
        return {};
    const auto freeImage = qScopeGuard([image] { std::free(image); });
    // The test's Xvfb has a 24-bit screen: 32 bits a pixel, the blue byte first.
    const int length = xcb_get_image_data_length(image);
    if (depth != 24 || length != pixels.width * pixels.height * 4)
        return {};
    const std::uint8_t *data = xcb_get_image_data(image);
    pixels.rgb.resize(std::size_t(pixels.width) * pixels.height);
    for (std::size_t i = 0; i < pixels.rgb.size(); ++i)
        pixels.rgb[i] = std::uint32_t(data[4 * i + 2]) << 16 | std::uint32_t(data[4 * i + 1]) << 8
                        | data[4 * i];
    return pixels;
}

// The "Read" button as drawn in the window's client area, once the window
// has been painted: the same bounds in two readings in a row.
QRect TestEndToEnd::drawnReadButton(const QString &window)
{
    const QDeadlineTimer deadline(kTimeoutMs);
    QRect previous;
    while (!deadline.hasExpired()) {
        const QRect bounds = firstDrawnThing(windowPixels(window));
        if (!bounds.isEmpty() && bounds == previous)
            return bounds;
        previous = bounds;
        QThread::msleep(50);
    }
    return previous;
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
