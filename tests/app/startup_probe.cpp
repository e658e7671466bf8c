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
//
// The last three wait for the program to be ended from outside.
#include "app/form1.h"
#include "app/startup.h"
#include "lines/exceptions.h"
#include "failingcreateform.h"
#include "modalboxes.h"

#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

void report(const char *key, QString value)
{
    value.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s);
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// Answers every box for the rest of the run and reports each one.
void answerBoxes()
{
    auto *closer = new ModalBoxCloser([](QMessageBox &box) {
        report("box.caption", box.windowTitle());
        report("box.text", box.text());
        report("box.owner", box.parentWidget() ? box.parentWidget()->windowTitle() : u"none"_s);
        report("box.mainWindowVisible", Form1 && Form1->isVisible() ? u"yes"_s : u"no"_s);
    });
    closer->setParent(qApp);
}

// Runs action once the window is on the screen.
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

void reportWindow(QWidget &window)
{
    const auto rect = [](const QRect &r) {
        return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    report("window.title", window.windowTitle());
    report("window.frame", rect(window.frameGeometry()));
    report("window.client", rect(window.geometry()));
    QStringList iconSizes;
    for (const QSize &size : window.windowIcon().availableSizes())
        iconSizes << u"%1x%2"_s.arg(size.width()).arg(size.height());
    report("window.iconSizes", iconSizes.join(u' '));
    report("window.layoutDirection",
           window.layoutDirection() == Qt::LeftToRight ? u"ltr"_s : u"rtl"_s);
    report("app.name", QCoreApplication::applicationName());
}

// Reports "ready=box" once a message box is up and left open.
void reportOpenBox()
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        poll->stop();
        report("box.caption", box->windowTitle());
        report("ready", u"box"_s);
    });
    poll->start(5);
}

std::unique_ptr<QWidget> failToCreate()
{
    answerBoxes();
    throw EInOutError::fromCode(InOutCode::FileNotFound);
}

std::unique_ptr<QWidget> runAndClose()
{
    answerBoxes();
    std::unique_ptr<TForm1> form = createForm1();
    TForm1 *window = form.get();
    whenShown(window, [window] {
        reportWindow(*window);
        QTest::mouseClick(window->btnRead, Qt::LeftButton); // no zorvi.txt here
        window->close();
    });
    return form;
}

std::unique_ptr<QWidget> createFailsThenRun()
{
    answerBoxes();
    std::unique_ptr<FailingCreateForm> form = createForm1<FailingCreateForm>();
    TForm1 *window = form.get();
    whenShown(window, [window] {
        report("window.shown", u"yes"_s);
        window->close();
    });
    return form;
}

std::unique_ptr<QWidget> runAndWait()
{
    std::unique_ptr<TForm1> form = createForm1();
    TForm1 *window = form.get();
    whenShown(window, [window] {
        reportWindow(*window);
        report("ready", u"window"_s);
    });
    return form;
}

std::unique_ptr<QWidget> runWithBoxOpen()
{
    std::unique_ptr<TForm1> form = createForm1();
    TForm1 *window = form.get();
    whenShown(window, [window] {
        reportWindow(*window);
        reportOpenBox();
        QTest::mouseClick(window->btnRead, Qt::LeftButton); // no zorvi.txt here
    });
    return form;
}

std::unique_ptr<QWidget> createFailsWithBoxOpen()
{
    reportOpenBox();
    std::unique_ptr<FailingCreateForm> form = createForm1<FailingCreateForm>();
    whenShown(form.get(), [] { report("window.shown", u"yes"_s); });
    return form;
}

std::unique_ptr<QWidget> failWithBoxOpen()
{
    reportOpenBox();
    throw EInOutError::fromCode(InOutCode::FileNotFound);
}

} // namespace

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "fail") == 0)
        return runApplication(argc, argv, failToCreate);
    if (std::strcmp(mode, "run") == 0)
        return runApplication(argc, argv, runAndClose);
    if (std::strcmp(mode, "create-fails") == 0)
        return runApplication(argc, argv, createFailsThenRun);
    if (std::strcmp(mode, "wait") == 0)
        return runApplication(argc, argv, runAndWait);
    if (std::strcmp(mode, "box-open") == 0)
        return runApplication(argc, argv, runWithBoxOpen);
    if (std::strcmp(mode, "create-box-open") == 0)
        return runApplication(argc, argv, createFailsWithBoxOpen);
    if (std::strcmp(mode, "fail-box-open") == 0)
        return runApplication(argc, argv, failWithBoxOpen);
    std::fprintf(stderr, "usage: %s fail|run|create-fails|wait|box-open|create-box-open|fail-box-open\n",
                 argv[0]);
    return 2;
}
