// SPDX-License-Identifier: MIT
// A click on "Read" while the file system is slow or hung: the window keeps
// painting and answering, input waits for the read, the busy pointer and the
// progress box come only after their delays, and Cancel gives the window back
// at once with the lines finished so far.
#include "mainwindow/form1.h"
#include "mainwindow/readjob.h"
#include "mainwindow/readprogressbox.h"
#include "mainwindow/readwait.h"
#include "tests/support/guitestmain.h"
#include "tests/support/stallingfilesystem.h"
#include "viewlines.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

ReadProgressBox *progressBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<ReadProgressBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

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
    void pointerAndBoxOnlyAfterTheirDelays();
    void cancelGivesTheWindowBackAtOnce_data();
    void cancelGivesTheWindowBackAtOnce();

private:
    // Clicks "Read" and runs action in the wait once the read has stalled;
    // returns when the click's handler has returned.
    void clickReadAndWhileStalled(const std::function<void()> &action);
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
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!fileSystem_->stalled())
            return;
        poll.stop();
        action();
        // Whatever the action left, the read must end for the test to go on.
        QTimer::singleShot(10000, [this] { fileSystem_->release(); });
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
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click on Display") << false;
    QTest::newRow("Space on Display") << true;
}

// Input made while the read runs reaches no control then, and is not lost:
// "Display" runs after the read, and shows what it read.
void TestReadWait::inputDuringTheReadRunsAfterIt()
{
    QFETCH(bool, byKey);
    fileSystem_->setContent("first\nsecond\n", 6);
    form_->btnDisplay->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form_->btnDisplay);

    clickReadAndWhileStalled([&] {
        QWindow *window = form_->windowHandle();
        if (byKey)
            QTest::keyClick(window, Qt::Key_Space);
        else
            QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(form_->btnDisplay));
        QCoreApplication::processEvents();
        QVERIFY2(form_->redt1->toPlainText().isEmpty(), "Display ran during the read");
        fileSystem_->release();
    });

    QTRY_COMPARE(viewLines(*form_), (QStringList{u"first"_s, u"second"_s}));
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

    QVERIFY2(pointerAfter >= ReadWait::kBusyPointerAfter.count(), qPrintable(QString::number(pointerAfter)));
    QVERIFY2(boxAfter >= ReadWait::kProgressBoxAfter.count(), qPrintable(QString::number(boxAfter)));
    QVERIFY(!QGuiApplication::overrideCursor());
    QTRY_VERIFY(!progressBox());
    form_->btnDisplay->click();
    QCOMPARE(viewLines(*form_),
             (QStringList{u"one"_s, u"two"_s, u"three"_s, u"four"_s}));
}

void TestReadWait::cancelGivesTheWindowBackAtOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stallAt");
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<QStringList>("linesLeft");

    const QByteArray threeLines = "one\ntwo\nthree\n";
    QTest::newRow("before any byte") << threeLines << 0 << false << QStringList{};
    QTest::newRow("inside line 3") << threeLines << 11 << false
                                   << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("right after an LF") << threeLines << 8 << false
                                       << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("after a CR, by Escape") << QByteArray("one\r\ntwo\r\n") << 9 << true
                                           << QStringList{u"one"_s};
}

// Cancel returns while the file system still holds the call. The store keeps
// the lines finished before it (and none of an earlier read), no error box
// follows, and the file is closed once the call returns.
void TestReadWait::cancelGivesTheWindowBackAtOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(int, stallAt);
    QFETCH(bool, byEscape);
    QFETCH(QStringList, linesLeft);

    // An earlier read leaves five lines in the slots.
    fileSystem_->setContent("a\nb\nc\nd\ne\n");
    form_->btnRead->click();
    // The worker leaves just after it has reported the end.
    QTRY_COMPARE(ReadJob::workersRunning(), 0);

    fileSystem_->setContent(content.toStdString(), std::size_t(stallAt));
    clickReadAndWhileStalled([&] {
        QTRY_VERIFY(progressBox());
        ReadProgressBox *box = progressBox();
        QTRY_VERIFY(box->isActiveWindow());
        if (byEscape)
            QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        else
            QTest::mouseClick(box->findChild<QPushButton *>(), Qt::LeftButton);
    });

    QVERIFY2(fileSystem_->stalled(), "Cancel waited for the file system");
    QVERIFY(!anyMessageBoxShown());
    QVERIFY(!QGuiApplication::overrideCursor());
    QTRY_VERIFY(!progressBox());
    form_->btnDisplay->click();
    QCOMPARE(viewLines(*form_), linesLeft);

    // The call returns: its bytes are dropped and the file is closed.
    fileSystem_->release();
    QTRY_COMPARE(ReadJob::workersRunning(), 0);
    QCOMPARE(fileSystem_->closes(), fileSystem_->opens());
    form_->redt1->clear();
    form_->btnDisplay->click();
    QCOMPARE(viewLines(*form_), linesLeft);
    QVERIFY(!anyMessageBoxShown());
}

ZORVI_GUI_TEST_MAIN(TestReadWait, 96)
#include "tst_readwait.moc"
