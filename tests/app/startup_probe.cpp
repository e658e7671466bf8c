// SPDX-License-Identifier: MIT
// Starts through the program's start-up code with a main window chosen by
// the first argument, drives it as a user would and prints what it saw as
// key=value lines (CR and LF written as \r and \n), for tst_app_startup.
//
//   fail            the main window cannot be made
//   run             the real main window: a failing read, then close
//   create-fails    the creation handler fails, then the window is used
//   wait            the real main window, left open: reports "ready=window"
//                   once it is on the screen
//   box-open        the real main window with the error box of a failing
//                   read left open: reports "ready=box" once the box is up
//   create-box-open the creation handler fails, and its error box is left
//                   open: reports "ready=box" (and "window.shown" if the
//                   window comes up after all)
//   fail-box-open   the main window cannot be made, and the start-up
//                   failure box is left open: reports "ready=box"
//   read-hangs      the real main window reads zorvi.txt from a file system
//                   that never answers: reports "ready=read" once the read
//                   is blocked in the kernel
//   slow-read       the real main window, left open, reading zorvi.txt from a
//                   slow file system (three lines in about two seconds):
//                   reports "ready=window", "read=served" once the last
//                   byte has been given, and "view.text=" with the view's
//                   text as the program ends
//   slow-read-too-many
//                   as slow-read, but zorvi.txt has the lines "1", "2", ...,
//                   one more than there are slots (six: about 1.2 s), so the
//                   read ends in an error box; boxes are answered and
//                   reported as in run
//
// The last seven wait for the program to be ended from outside.
#include "mainwindow/form1.h"
#include "app/startup.h"
#include "errors/copyablemessagebox.h"
#include "lines/exceptions.h"
#include "lines/linestore.h"
#include "tests/support/failingcreateform.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

void report(const char *key, QString value)
{
    value.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// Answers every box with OK for the rest of the run and reports each one.
void answerBoxes()
{
    CopyableMessageBox::setTestObserver([](CopyableMessageBox &box) {
        report("box.caption", box.windowTitle());
        report("box.text", box.text());
        report("box.owner", box.parentWidget() ? box.parentWidget()->windowTitle() : u"none"_s);
        report("box.mainWindowVisible", Form1 && Form1->isVisible() ? u"yes"_s : u"no"_s);
        return CopyableMessageBox::TestAnswer::Ok;
    });
}

// Runs action once window is on the screen.
void whenShown(QWidget *window, std::function<void()> action)
{
    auto *poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, action] {
        if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed())
            return;
        poll->stop();
        action();
    });
    poll->start(5);
}

// Runs action on the main window once it is on the screen.
std::unique_ptr<QWidget> thenWhenShown(std::unique_ptr<TForm1> form,
                                       std::function<void(TForm1 &)> action)
{
    TForm1 *window = form.get();
    whenShown(window, [window, action] { action(*window); });
    return form;
}

// Makes the main window, of type Form, and runs action on it once it is on
// the screen.
template <class Form = TForm1>
std::unique_ptr<QWidget> mainWindowThen(std::function<void(TForm1 &)> action)
{
    return thenWhenShown(createForm1<Form>(), std::move(action));
}

// Makes the main window, reading through fileSystem, and runs action on it
// once it is on the screen.
std::unique_ptr<QWidget> mainWindowReadingThen(lines::FileSystem &fileSystem,
                                               std::function<void(TForm1 &)> action)
{
    auto form = std::make_unique<TForm1>(nullptr, fileSystem);
    form->runCreateHandler();
    return thenWhenShown(std::move(form), std::move(action));
}

void reportWindow(QWidget &window)
{
    const auto rect = [](const QRect &r) {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    report("window.title", window.windowTitle());
    // The window system's frame: where Qt draws the frame only once the
    // window is exposed, the widget never learns of it.
    const QWindow *handle = window.windowHandle();
    report("window.frame", rect(handle ? handle->frameGeometry() : window.frameGeometry()));
    report("window.client", rect(window.geometry()));
    QStringList iconSizes;
    for (const QSize &size : window.windowIcon().availableSizes())
        iconSizes << u"%1x%2"_s.arg(size.width()).arg(size.height());
    report("window.iconSizes", iconSizes.join(u' '));
    report("window.layoutDirection",
           window.layoutDirection() == Qt::LeftToRight ? u"ltr"_s : u"rtl"_s);
    report("app.name", QCoreApplication::applicationName());
}

// Reports "ready=box" once a message box is on the screen, and leaves it
// open. On the screen, not with the keyboard: a compositor without a seat
// gives no window the keyboard.
class OpenBoxReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->windowHandle() == window) {
                report("box.caption", box->windowTitle());
                report("ready", u"box"_s);
                qApp->removeEventFilter(this);
            }
        }
        return false;
    }
};

void reportOpenBox()
{
    qApp->installEventFilter(new OpenBoxReporter(qApp));
}

// A file system that never answers: the data file is a pipe that nobody
// writes, so read(2) blocks in the kernel for good.
class NeverAnsweringFileSystem final : public lines::FileSystem {
public:
    NeverAnsweringFileSystem()
    {
        if (::pipe(pipe_) != 0)
            std::perror("pipe");
    }

    std::atomic<bool> readEntered{false};

    OpenFile openForReading(const char *) override { return {::dup(pipe_[0]), 0}; }
    ssize_t read(int fd, void *buffer, std::size_t size) noexcept override
    {
        readEntered = true;
        return ::read(fd, buffer, size);
    }
    int close(int fd) override { return ::close(fd); }

private:
    int pipe_[2] = {-1, -1};
};

// A slow file system: its data file gives a byte at a time, each after a
// pause, and says so when it has given the last one.
class SlowFileSystem final : public lines::FileSystem {
public:
    explicit SlowFileSystem(std::string content) : content_(std::move(content)) {}

    OpenFile openForReading(const char *) override
    {
        offset_ = 0;
        return {kDescriptor, content_.size()};
    }
    ssize_t read(int, void *buffer, std::size_t size) noexcept override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::size_t count = std::min({size, std::size_t(1), content_.size() - offset_});
        std::memcpy(buffer, content_.data() + offset_, count);
        offset_ += count;
        if (offset_ == content_.size() && count > 0) {
            std::printf("read=served\n");
            std::fflush(stdout);
        }
        return ssize_t(count);
    }
    int close(int) override { return 0; }

private:
    static constexpr int kDescriptor = 1000;
    const std::string content_;
    std::size_t offset_ = 0;
};

std::unique_ptr<QWidget> failToCreate()
{
    answerBoxes();
    throw EInOutError::fromCode(InOutCode::FileNotFound);
}

std::unique_ptr<QWidget> runAndClose()
{
    answerBoxes();
    return mainWindowThen([](TForm1 &window) {
        reportWindow(window);
        QTest::mouseClick(window.btnRead, Qt::LeftButton); // no zorvi.txt here
        window.close();
    });
}

std::unique_ptr<QWidget> createFailsThenRun()
{
    answerBoxes();
    return mainWindowThen<FailingCreateForm>([](TForm1 &window) {
        report("window.shown", u"yes"_s);
        window.close();
    });
}

std::unique_ptr<QWidget> runAndWait()
{
    return mainWindowThen([](TForm1 &window) {
        reportWindow(window);
        report("ready", u"window"_s);
    });
}

std::unique_ptr<QWidget> runWithBoxOpen()
{
    return mainWindowThen([](TForm1 &window) {
        reportWindow(window);
        reportOpenBox();
        QTest::mouseClick(window.btnRead, Qt::LeftButton); // no zorvi.txt here
    });
}

std::unique_ptr<QWidget> createFailsWithBoxOpen()
{
    reportOpenBox();
    return mainWindowThen<FailingCreateForm>([](TForm1 &) { report("window.shown", u"yes"_s); });
}

std::unique_ptr<QWidget> readFromAHungFileSystem()
{
    // Never destroyed: the blocked read runs in it until the process ends.
    static auto *const fileSystem = new NeverAnsweringFileSystem;
    return mainWindowReadingThen(*fileSystem, [](TForm1 &window) {
        reportWindow(window);
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
            if (!fileSystem->readEntered)
                return;
            poll->stop();
            report("ready", u"read"_s);
        });
        poll->start(5);
        window.btnRead->click();
    });
}

std::unique_ptr<QWidget> readFromASlowFileSystem()
{
    static auto *const fileSystem = new SlowFileSystem("first\nsecond\nthird\n");
    return mainWindowReadingThen(*fileSystem, [](TForm1 &window) {
        reportWindow(window);
        // What the view holds as the program ends, for a test that cannot
        // read it from the window.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window,
                         [&window] { report("view.text", window.redt1->toPlainText()); });
        report("ready", u"window"_s);
    });
}

// The lines "1", "2", ... up to count, each ended by LF.
std::string numberedLines(int count)
{
    std::string bytes;
    for (int line = 1; line <= count; ++line)
        bytes += std::to_string(line) + '\n';
    return bytes;
}

std::unique_ptr<QWidget> readTooManyLinesFromASlowFileSystem()
{
    answerBoxes();
    static auto *const fileSystem = new SlowFileSystem(numberedLines(arrstr::kLastSlot + 1));
    return mainWindowReadingThen(*fileSystem, [](TForm1 &window) {
        reportWindow(window);
        report("ready", u"window"_s);
    });
}

std::unique_ptr<QWidget> failWithBoxOpen()
{
    reportOpenBox();
    throw EInOutError::fromCode(InOutCode::FileNotFound);
}

} // namespace

int main(int argc, char **argv)
{
    const struct {
        const char *name;
        std::unique_ptr<QWidget> (*createMainWindow)();
    } modes[] = {{"fail", failToCreate},
                 {"run", runAndClose},
                 {"create-fails", createFailsThenRun},
                 {"wait", runAndWait},
                 {"box-open", runWithBoxOpen},
                 {"create-box-open", createFailsWithBoxOpen},
                 {"fail-box-open", failWithBoxOpen},
                 {"read-hangs", readFromAHungFileSystem},
                 {"slow-read", readFromASlowFileSystem},
                 {"slow-read-too-many", readTooManyLinesFromASlowFileSystem}};
    const char *mode = argc > 1 ? argv[1] : "";
    for (const auto &[name, createMainWindow] : modes)
        if (std::strcmp(mode, name) == 0)
            return runApplication(argc, argv, createMainWindow);
    std::fprintf(stderr,
                 "usage: %s "
                 "fail|run|create-fails|wait|box-open|create-box-open|fail-box-open|read-hangs|"
                 "slow-read|slow-read-too-many\n",
                 argv[0]);
    return 2;
}
