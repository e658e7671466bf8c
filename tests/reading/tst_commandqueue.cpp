// SPDX-License-Identifier: MIT
// The window's commands when one of them fails: the failure ends that command
// alone, its box comes once the command's frames are gone, and the commands
// given meanwhile, the ones given while the box is open included, run after
// it, in order.
#include "lines/exceptions.h"
#include "reading/commandqueue.h"
#include "tests/support/boxwatch.h"
#include "tests/support/guitestmain.h"

#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

class TestCommandQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aFailureEndsItsCommandAlone();
    void commandsGivenWhileTheBoxIsOpenWaitForIt();

private:
    std::unique_ptr<QWidget> window_;
};

void TestCommandQueue::initTestCase()
{
    dropSizeHintWarnings();
    QCoreApplication::setApplicationName(u"Zorvitest"_s);
}

void TestCommandQueue::init()
{
    window_ = std::make_unique<QWidget>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestCommandQueue::cleanup()
{
    window_.reset();
}

// A command that fails while others wait behind it: they still run, in the
// order given, and the box is the window's.
void TestCommandQueue::aFailureEndsItsCommandAlone()
{
    CommandQueue queue(window_.get());
    QStringList ran;
    const BoxWatch boxes([&ran](QMessageBox &) { ran << u"box"_s; });

    queue.run([&] {
        ran << u"first"_s;
        queue.run([&] {
            ran << u"second"_s;
            throw Exception("Disk gone");
        });
        queue.run([&] { ran << u"third"_s; });
        ran << u"first ends"_s;
    });

    QCOMPARE(ran, (QStringList{u"first"_s, u"first ends"_s, u"second"_s, u"box"_s, u"third"_s}));
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().front().text, u"Disk gone."_s);
    QCOMPARE(boxes.seen().front().parent.data(), window_.get());
    QVERIFY(!queue.running());
}

// The box of a failed command holds the turn: a command given while it is
// open (from its own event loop, as a click would come) runs once it has
// been answered.
void TestCommandQueue::commandsGivenWhileTheBoxIsOpenWaitForIt()
{
    CommandQueue queue(window_.get());
    QStringList ran;
    const BoxWatch boxes([&](QMessageBox &) {
        queue.run([&] { ran << u"given during the box"_s; });
        ran << u"box answered"_s;
    });

    queue.run([&] {
        ran << u"failing"_s;
        throw Exception("Access denied");
    });

    QCOMPARE(ran, (QStringList{u"failing"_s, u"box answered"_s, u"given during the box"_s}));
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(!queue.running());
}

ZORVI_GUI_TEST_MAIN(TestCommandQueue, 96)
#include "tst_commandqueue.moc"
