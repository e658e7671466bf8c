// SPDX-License-Identifier: MIT
// A click on "Read" while the file system is slow or hung: the window keeps
// painting, answering and taking the user's typing, the commands given
// meanwhile wait for the read, the busy pointer and the progress box come
// only after their delays, and Cancel gives the window back at once with the
// lines finished so far.
#include "mainwindow/form1.h"
#include "reading/readjob.h"
#include "reading/readprogressbox.h"
#include "tests/support/boxwatch.h"
#include "tests/support/guitestmain.h"
#include "tests/support/stallingfilesystem.h"
#include "tests/support/viewlines.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

ReadProgressBox *progressBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<ReadProgressBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// Presses a button as a screen reader does, through its accessible action.
void pressAsAScreenReader(QWidget *button)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The promises the user is given: the busy pointer after 0.2 s, the box
// after 0.5 s, at most four reads at once on a file system that hangs.
constexpr qint64 kBusyPointerAfterMs = 200;
constexpr qint64 kProgressBoxAfterMs = 500;
constexpr int kMostReadsAtOnce = 4;

bool anyMessageBoxShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
            return true;
    return false;
}

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    EventCounter(QObject *watched, QEvent::Type type) : type_(type)
    {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// Receives posted events, as the window receives the desktop's requests.
class PostedEventReceiver : public QObject {
public:
    int received = 0;

protected:
    void customEvent(QEvent *) override { ++received; }
};

} // namespace

class TestReadWait : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowPaintsAndAnswersWhileReading();
    void inputDuringTheReadRunsAfterIt_data();
    void inputDuringTheReadRunsAfterIt();
    void screenReaderPressesWaitForTheRead();
    void typingLandsAtOnceAndTheBoxLeavesTheKeyboard();
    void keysInAnActivatedBoxReachTheView_data();
    void keysInAnActivatedBoxReachTheView();
    void commandsWaitForTheErrorBoxOfTheRead();
    void pointerAndBoxOnlyAfterTheirDelays();
    void progressCountMovesWhileTheBoxIsUp();
    void cancelGivesTheWindowBackAtOnce_data();
    void cancelGivesTheWindowBackAtOnce();
    void readsOnAHungFileSystemStayBounded();
    void oneCancelDropsTheReadsGivenDuringTheRead();

private:
    // Clicks "Read" and runs action in the wait once the read has stalled;
    // returns when the click's handler has returned.
    void clickReadAndWhileStalled(const std::function<void()> &action);
    // Clicks "Read" and runs action in the wait once ready() holds.
    void clickReadAndWhen(const std::function<bool()> &ready, const std::function<void()> &action);
    QPoint centreInWindow(const QWidget *control) const;

    std::unique_ptr<StallingFileSystem> fileSystem_;
    std::unique_ptr<TForm1> form_;
};

void TestReadWait::initTestCase()
{
    dropSizeHintWarnings();
    QCoreApplication::setApplicationName(u"Zorvitest"_s);
}

void TestReadWait::init()
{
    fileSystem_ = std::make_unique<StallingFileSystem>();
    form_ = std::make_unique<TForm1>(nullptr, *fileSystem_);
    form_->runCreateHandler();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestReadWait::cleanup()
{
    fileSystem_->release();
    QTRY_COMPARE(ReadJob::workersRunning(), 0);
    form_.reset();
    fileSystem_.reset();
}

void TestReadWait::clickReadAndWhileStalled(const std::function<void()> &action)
{
    clickReadAndWhen([this] { return fileSystem_->stalled(); },
                     [&] {
                         action();
                         // Whatever the action left, the read must end for the test to go on.
                         QTimer::singleShot(10000, form_.get(), [this] { fileSystem_->release(); });
                     });
}

void TestReadWait::clickReadAndWhen(const std::function<bool()> &ready,
                                    const std::function<void()> &action)
{
    const testdeadline::WaitingFor clickReturns(
        u"the click on Read to return (the read to end, then the commands given during it)"_s);
    std::optional<testdeadline::WaitingFor> readReady(
        std::in_place, u"the read to reach the point where the test acts"_s);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ready())
            return;
        poll.stop();
        readReady.reset();
        action();
    });
    poll.start(2);
    form_->btnRead->click();
}

QPoint TestReadWait::centreInWindow(const QWidget *control) const
{
    return control->mapTo(form_.get(), control->rect().center());
}

// The wait runs the window's event loop: it repaints, and requests from
// outside (here a posted event, as a desktop's ping) are answered while the
// read hangs. The read's lines arrive once it is released.
void TestReadWait::windowPaintsAndAnswersWhileReading()
{
    fileSystem_->setContent("one\ntwo\n", 4);
    EventCounter paints(form_->btnDisplay, QEvent::Paint);
    PostedEventReceiver desktop;
    bool readEndedEarly = true;

    clickReadAndWhileStalled([&] {
        readEndedEarly = false;
        const int paintsBefore = paints.count;
        form_->btnDisplay->update();
        QTRY_VERIFY(paints.count > paintsBefore);
        QCoreApplication::postEvent(&desktop, new QEvent(QEvent::User));
        QTRY_COMPARE(desktop.received, 1);
        QVERIFY(fileSystem_->stalled());
        fileSystem_->release();
    });

    QVERIFY(!readEndedEarly);
    form_->btnDisplay->click();
    QCOMPARE(viewLines(*form_), (QStringList{u"one"_s, u"two"_s}));
}

void TestReadWait::inputDuringTheReadRunsAfterIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on Display") << u"click"_s;
    QTest::newRow("Space on Display") << u"space"_s;
    QTest::newRow("click on Display, pointer moves onto Read") << u"click, move"_s;
}

// Display given while the read runs does not run then, and is not lost,
// wherever the pointer goes afterwards: it runs after the read, and shows
// what it read.
void TestReadWait::inputDuringTheReadRunsAfterIt()
{
    QFETCH(QString, how);
    fileSystem_->setContent("first\nsecond\n", 6);
    form_->btnDisplay->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form_->btnDisplay);

    clickReadAndWhileStalled([&] {
        QWindow *window = form_->windowHandle();
        if (how == u"space"_s) {
            QTest::keyClick(window, Qt::Key_Space);
        } else {
            QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(form_->btnDisplay));
            if (how.contains(u"move"_s))
                QTest::mouseMove(window, centreInWindow(form_->btnRead));
        }
        QCoreApplication::processEvents();
        fileSystem_->release();
    });

    // A Display run during the read would have found the store empty and
    // left no trace; run after it, it has shown the lines by the time the
    // click on Read returns.
    QVERIFY2(!form_->redt1->toPlainText().isEmpty(), "Display ran during the read, not after it");
    QTRY_COMPARE(form_->redt1->toPlainText(), u"first\nsecond\n"_s);
}

// A screen reader's presses (Read again, then Display) wait for the read in
// flight like any other: the second read runs after the first, and Display
// after it, showing what the second read found.
void TestReadWait::screenReaderPressesWaitForTheRead()
{
    fileSystem_->setContent("old\n", 0);

    clickReadAndWhileStalled([&] {
        fileSystem_->queueContent("new\n");
        pressAsAScreenReader(form_->btnRead);
        pressAsAScreenReader(form_->btnDisplay);
        // The presses end once their buttons come up again.
        QTRY_VERIFY(!form_->btnRead->isDown() && !form_->btnDisplay->isDown());
        QCoreApplication::processEvents();
        QCOMPARE(fileSystem_->opens(), 1);
        fileSystem_->release();
    });

    // As above: the Display has run, after the second read, once the first
    // click on Read returns.
    QVERIFY2(!form_->redt1->toPlainText().isEmpty(), "Display ran during the read, not after it");
    QTRY_COMPARE(form_->redt1->toPlainText(), u"new\n"_s);
    QCOMPARE(fileSystem_->opens(), 2);
}

// Typing during a read lands in the view at once, also after the progress
// box has come: the box leaves the keyboard where it was. A Display given
// before the typing appends the lines after the read, at the end.
void TestReadWait::typingLandsAtOnceAndTheBoxLeavesTheKeyboard()
{
    fileSystem_->setContent("first\nsecond\n", 6);
    clickReadAndWhileStalled([&] {
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {},
                          centreInWindow(form_->btnDisplay));
        QTest::mouseClick(form_->redt1->viewport(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), u"ab"_s);
        QCOMPARE(form_->redt1->toPlainText(), u"ab"_s);

        // Where the keyboard stays when the box comes is the window system's
        // (the end-to-end test's); here the view still takes typing.
        QTRY_VERIFY(progressBox());
        QTest::keyClicks(form_->redt1, u"cd"_s);
        QCOMPARE(form_->redt1->toPlainText(), u"abcd"_s);
        fileSystem_->release();
    });

    QTRY_COMPARE(form_->redt1->toPlainText(), u"abcd\nfirst\nsecond"_s);
}

void TestReadWait::keysInAnActivatedBoxReachTheView_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("viewText");

    // Display, given first, shows what the read kept: both lines when it
    // ran to its end, the first alone when it was cancelled.
    QTest::newRow("letters and a space") << u"c d"_s << u"abc d\nfirst\nsecond"_s;
    QTest::newRow("Enter") << u"<Enter>c"_s << u"ab\nc\nfirst\nsecond"_s;
    QTest::newRow("Space, then Tab to Cancel and Space") << u" <Tab> "_s << u"ab \nfirst"_s;
    QTest::newRow("a click in the box, then Space") << u"<click> "_s << u"ab\nfirst"_s;
    QTest::newRow("Escape") << u"c<Escape>"_s << u"abc\nfirst"_s;
}

// A window system may activate the box when it shows, whatever the program
// asks. Then the keys typed on still land in the view, and none cancels the
// read but a deliberate one: Escape, or a turn to the box (Tab, a click)
// and then its button.
void TestReadWait::keysInAnActivatedBoxReachTheView()
{
    QFETCH(QString, keys);
    QFETCH(QString, viewText);
    fileSystem_->setContent("first\nsecond\n", 6);
    clickReadAndWhileStalled([&] {
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {},
                          centreInWindow(form_->btnDisplay));
        QTest::mouseClick(form_->redt1->viewport(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), u"ab"_s);
        QTRY_VERIFY(progressBox());
        ReadProgressBox *box = progressBox();
        box->activateWindow();
        QTRY_VERIFY(box->isActiveWindow());

        QWindow *boxWindow = box->windowHandle();
        static const QRegularExpression token(uR"(<(\w+)>|(.))"_s);
        for (const QRegularExpressionMatch &m : token.globalMatch(keys)) {
            if (!progressBox())
                break; // cancelled
            const QString name = m.captured(1);
            if (name == u"Enter"_s)
                QTest::keyClick(boxWindow, Qt::Key_Return);
            else if (name == u"Tab"_s)
                QTest::keyClick(boxWindow, Qt::Key_Tab);
            else if (name == u"Escape"_s)
                QTest::keyClick(boxWindow, Qt::Key_Escape);
            else if (name == u"click"_s)
                QTest::mouseClick(boxWindow, Qt::LeftButton, {}, QPoint(4, 4));
            else
                QTest::keyClick(boxWindow, m.captured(2).at(0).toLatin1());
        }
        QCoreApplication::processEvents();
        if (progressBox())
            fileSystem_->release();
    });

    QTRY_COMPARE(form_->redt1->toPlainText(), viewText);
}

// A read that ends in an error box: what was typed during it stays, and the
// Display given during it runs after the box has been answered.
void TestReadWait::commandsWaitForTheErrorBoxOfTheRead()
{
    QString viewWhileBoxOpen = u"(no box)"_s;
    const BoxWatch boxes([&](QMessageBox &) { viewWhileBoxOpen = form_->redt1->toPlainText(); });
    // A sixth line is refused with an error box; five lines are kept.
    fileSystem_->setContent("1\n2\n3\n4\n5\n6\n", 4);
    clickReadAndWhileStalled([&] {
        QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {},
                          centreInWindow(form_->btnDisplay));
        QTest::mouseClick(form_->redt1->viewport(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
        fileSystem_->release();
    });

    QTRY_COMPARE(form_->redt1->toPlainText(), u"abc\n1\n2\n3\n4\n5"_s);
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(boxes.seen().first().text.contains(u"more than %1 lines"_s.arg(arrstr::kLastSlot)));
    QCOMPARE(viewWhileBoxOpen, u"abc"_s);
}

// A read that hangs shows the busy pointer, and later the box with the bytes
// read so far out of the file's size; both go when the read ends.
void TestReadWait::pointerAndBoxOnlyAfterTheirDelays()
{
    fileSystem_->setContent("one\ntwo\nthree\nfour\n", 11);
    QElapsedTimer sinceClick;
    qint64 pointerAfter = -1;
    qint64 boxAfter = -1;

    sinceClick.start();
    clickReadAndWhileStalled([&] {
        QVERIFY2(!QGuiApplication::overrideCursor(), "the pointer changed at once");
        QVERIFY2(!progressBox(), "the box came at once");

        QTRY_VERIFY(QGuiApplication::overrideCursor());
        pointerAfter = sinceClick.elapsed();
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

        QTRY_VERIFY(progressBox());
        boxAfter = sinceClick.elapsed();
        ReadProgressBox *box = progressBox();
        QCOMPARE(box->bytesText(), u"11 of 19 bytes read"_s);
        auto *bar = box->findChild<QProgressBar *>();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->value(), bar->maximum() * 11 / 19);
        // The box takes input; the pointer says so.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        fileSystem_->release();
    });

    QVERIFY2(pointerAfter >= kBusyPointerAfterMs, qPrintable(QString::number(pointerAfter)));
    QVERIFY2(boxAfter >= kProgressBoxAfterMs, qPrintable(QString::number(boxAfter)));
    QVERIFY(!QGuiApplication::overrideCursor());
    QTRY_VERIFY(!progressBox());
    form_->btnDisplay->click();
    QCOMPARE(viewLines(*form_), (QStringList{u"one"_s, u"two"_s, u"three"_s, u"four"_s}));
}

// The count follows the read while the box is up, its numbers grouped in
// thousands.
void TestReadWait::progressCountMovesWhileTheBoxIsUp()
{
    std::string content = "a\n" + std::string(1999997, 'x') + "\n";
    fileSystem_->setContent(content, 1000000);
    clickReadAndWhileStalled([&] {
        QTRY_VERIFY(progressBox());
        QTRY_COMPARE(progressBox()->bytesText(), u"1,000,000 of 2,000,000 bytes read"_s);
        fileSystem_->moveStallTo(1500000);
        QTRY_COMPARE(progressBox()->bytesText(), u"1,500,000 of 2,000,000 bytes read"_s);
        fileSystem_->release();
    });
    QTRY_VERIFY(!progressBox());
}

void TestReadWait::cancelGivesTheWindowBackAtOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stallAt");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("viewText");

    const QByteArray threeLines = "one\ntwo\nthree\n";
    QTest::newRow("before any byte") << threeLines << 0 << u"Cancel"_s << QString();
    QTest::newRow("inside line 3") << threeLines << 11 << u"Cancel"_s << u"one\ntwo\n"_s;
    QTest::newRow("right after an LF") << threeLines << 8 << u"Cancel"_s << u"one\ntwo\n"_s;
    QTest::newRow("after a CR, by Escape in the box")
        << QByteArray("one\r\ntwo\r\n") << 9 << u"Escape in the box"_s << u"one\n"_s;
    QTest::newRow("after an empty line, by Escape in the window")
        << QByteArray("one\n\nthree\n") << 7 << u"Escape in the window"_s << u"one\n\n"_s;
    QTest::newRow("before the box, by Escape in the window")
        << threeLines << 5 << u"early Escape in the window"_s << u"one\n"_s;
}

// Cancel returns while the file system still holds the call. The store keeps
// exactly the lines finished before it (and none of an earlier read), no
// error box follows, and the file is closed once the call returns.
void TestReadWait::cancelGivesTheWindowBackAtOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(int, stallAt);
    QFETCH(QString, how);
    QFETCH(QString, viewText);

    // An earlier read leaves five lines in the slots.
    fileSystem_->setContent("a\nb\nc\nd\ne\n");
    form_->btnRead->click();
    // The worker leaves just after it has reported the end.
    QTRY_COMPARE(ReadJob::workersRunning(), 0);

    fileSystem_->setContent(content.toStdString(), std::size_t(stallAt));
    clickReadAndWhileStalled([&] {
        if (how == u"early Escape in the window"_s) {
            QVERIFY(!progressBox());
            QTest::keyClick(form_->windowHandle(), Qt::Key_Escape);
            return;
        }
        QTRY_VERIFY(progressBox());
        ReadProgressBox *box = progressBox();
        if (how == u"Cancel"_s) {
            QTest::mouseClick(box->findChild<QPushButton *>(), Qt::LeftButton);
        } else if (how == u"Escape in the box"_s) {
            // The user moves to the box first.
            box->activateWindow();
            QTRY_VERIFY(box->isActiveWindow());
            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        } else {
            // The window has the keyboard (on X11 the box never took it).
            form_->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), form_.get());
            QTest::keyClick(form_->windowHandle(), Qt::Key_Escape);
        }
    });

    QVERIFY2(fileSystem_->stalled(), "Cancel waited for the file system");
    QVERIFY(!anyMessageBoxShown());
    QVERIFY(!QGuiApplication::overrideCursor());
    QTRY_VERIFY(!progressBox());
    form_->btnDisplay->click();
    QCOMPARE(form_->redt1->toPlainText(), viewText);

    // The call returns: its bytes are dropped and the file is closed.
    fileSystem_->release();
    QTRY_COMPARE(ReadJob::workersRunning(), 0);
    QCOMPARE(fileSystem_->closes(), fileSystem_->opens());
    form_->redt1->clear();
    form_->btnDisplay->click();
    QCOMPARE(form_->redt1->toPlainText(), viewText);
    QVERIFY(!anyMessageBoxShown());
}

// Read and Escape, over and over, while the file system holds every read:
// no more than four reads wait at once, each with its descriptor; a Read
// past that says why in the error box. Once the file system answers, every
// read ends, every file is closed, and Read works again.
void TestReadWait::readsOnAHungFileSystemStayBounded()
{
    const BoxWatch boxes;
    fileSystem_->setContent("x\n", 0);
    int started = 0;
    for (int cycle = 0; cycle < 20; ++cycle) {
        const int heldBefore = fileSystem_->readsHeld();
        clickReadAndWhen([&] { return fileSystem_->readsHeld() > heldBefore; },
                         [&] {
                             ++started;
                             QTest::keyClick(form_->windowHandle(), Qt::Key_Escape);
                         });
        QVERIFY(ReadJob::workersRunning() <= kMostReadsAtOnce);
        QVERIFY(fileSystem_->opens() - fileSystem_->closes() <= kMostReadsAtOnce);
    }
    QCOMPARE(started, kMostReadsAtOnce);
    QCOMPARE(boxes.seen().size(), 20 - kMostReadsAtOnce);
    QCOMPARE(boxes.seen().last().text,
             u"zorvi.txt cannot be read now: its file system has not answered the last 4 reads, "
             "which were cancelled. Try again once it answers; a network share may need to be "
             "connected again."_s);

    fileSystem_->release();
    QTRY_COMPARE(ReadJob::workersRunning(), 0);
    QCOMPARE(fileSystem_->closes(), fileSystem_->opens());
    fileSystem_->setContent("back\n");
    form_->btnRead->click();
    form_->btnDisplay->click();
    QCOMPARE(form_->redt1->toPlainText(), u"back\n"_s);
    QCOMPARE(boxes.seen().size(), 20 - kMostReadsAtOnce);
}

// Read, Display, Read, Display given during a read that hangs, then one
// Escape: the window is back, no other read starts (and holds no other
// worker), and both Displays run, in order, on the line the read kept.
void TestReadWait::oneCancelDropsTheReadsGivenDuringTheRead()
{
    fileSystem_->setContent("one\ntwo\n", 4);
    clickReadAndWhileStalled([&] {
        QWindow *window = form_->windowHandle();
        for (const QPushButton *button :
             {form_->btnRead, form_->btnDisplay, form_->btnRead, form_->btnDisplay})
            QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(button));
        QTest::keyClick(window, Qt::Key_Escape);
    });

    QCOMPARE(form_->redt1->toPlainText(), u"one\none\n"_s);
    QCOMPARE(fileSystem_->opens(), 1);
    QCOMPARE(ReadJob::workersRunning(), 1);
    QVERIFY(!progressBox());
    QVERIFY(!anyMessageBoxShown());

    // A Read given afterwards reads as usual.
    fileSystem_->release();
    QTRY_COMPARE(ReadJob::workersRunning(), 0);
    fileSystem_->setContent("new\n");
    form_->btnRead->click();
    QCOMPARE(fileSystem_->opens(), 2);
}

ZORVI_GUI_TEST_MAIN(TestReadWait, 96)
#include "tst_readwait.moc"
