// SPDX-License-Identifier: MIT
#include "lines/exceptions.h"
#include "lineview/showlines.h"
#include "viewtesting.h"

#include <QScrollBar>
#include <QTest>

#include <cstdint>
#include <limits>

namespace {

arrstr storeOf(const QByteArrayList &lines)
{
    arrstr store;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        store[slot] =
            slot <= lines.size() ? toStd(lines.at(slot - 1)) : "stale " + std::to_string(slot);
    return store;
}

} // namespace

class TestShowLines : public QObject {
    Q_OBJECT

private slots:
    void display_data();
    void display();
    void failureEndsTheDisplay_data();
    void failureEndsTheDisplay();
    void endComesIntoSight_data();
    void endComesIntoSight();
    void nothingToShowLeavesTheViewAlone_data();
    void nothingToShowLeavesTheViewAlone();
    void undoKeepsDisplayedLines_data();
    void undoKeepsDisplayedLines();
};

void TestShowLines::display_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("displays");
    QTest::addColumn<QByteArray>("text");

    const QByteArrayList two{"L1", "L2"};
    QTest::newRow("two lines shown twice")
        << QByteArray() << two << 2 << 2 << QByteArray("L1\r\nL2\r\nL1\r\nL2\r\n");
    QTest::newRow("after typing without a final break")
        << QByteArray("U") << two << 2 << 1 << QByteArray("U\r\nL1\r\nL2");
    QTest::newRow("after typing without a final break, twice")
        << QByteArray("U") << two << 2 << 2 << QByteArray("U\r\nL1\r\nL2\r\nL1\r\nL2");
    QTest::newRow("after typing with a final break")
        << QByteArray("U\r\n") << two << 2 << 1 << QByteArray("U\r\nL1\r\nL2\r\n");
    QTest::newRow("empty slot only ends the typed row")
        << QByteArray("U") << QByteArrayList{"", "L2"} << 2 << 1 << QByteArray("U\r\nL2\r\n");
    QTest::newRow("empty slot is an empty row in an empty view")
        << QByteArray() << QByteArrayList{"", "L2"} << 2 << 1 << QByteArray("\r\nL2\r\n");
    QTest::newRow("slots above the count stay unseen")
        << QByteArray() << QByteArrayList{"L1", "L2", "L3"} << 2 << 1 << QByteArray("L1\r\nL2\r\n");
    QByteArrayList everySlot; // "1", "2", ..., one line per slot
    QByteArray everySlotShown;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot) {
        everySlot << QByteArray::number(slot);
        everySlotShown += QByteArray::number(slot) + "\r\n";
    }
    QTest::newRow("every slot") << QByteArray() << everySlot << int(arrstr::kLastSlot) << 1
                                << everySlotShown;
}

void TestShowLines::display()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, lineCount);
    QFETCH(int, displays);
    QFETCH(QByteArray, text);

    TRichEdit view;
    typeText(view, typed);
    const arrstr store = storeOf(lines);
    for (int i = 0; i < displays; ++i)
        lineview::ShowLines(view.Lines(), store, lineCount);

    QCOMPARE(textOf(view), text);
    QCOMPARE(view.caretPosition(), view.textLength());
}

void TestShowLines::failureEndsTheDisplay_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("second line over the capacity")
        << QByteArrayList{"L1", "L2long", "L3"} << 8 << QByteArray("L1\r\nL2lo");
    QTest::newRow("NUL in the second line")
        << QByteArrayList{"L1", raw("L2\0x"), "L3"} << TRichEdit::kDefaultCapacity
        << QByteArray("L1\r\nL2");
    const QByteArray huge(10 << 20, 'x');
    QTest::newRow("a 10 MiB line fills an empty view")
        << QByteArrayList{huge, "L2"} << TRichEdit::kDefaultCapacity
        << huge.left(TRichEdit::kDefaultCapacity);
}

void TestShowLines::failureEndsTheDisplay()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(int, capacity);
    QFETCH(QByteArray, text);

    TRichEdit view;
    view.setCapacity(capacity);
    QByteArray failure;
    try {
        lineview::ShowLines(view.Lines(), storeOf(lines), LineCount(lines.size()));
    } catch (const EOutOfResources &error) {
        failure = error.what();
    }

    QCOMPARE(failure, QByteArray("RichEdit line insertion error"));
    QCOMPARE(textOf(view), text);
    QCOMPARE(view.textLength(), int(text.size()));
    QCOMPARE(view.caretPosition(), view.textLength());
}

void TestShowLines::endComesIntoSight_data()
{
    QTest::addColumn<int>("room"); // left after the earlier displays
    QTest::newRow("display that ends") << 1000;
    QTest::newRow("display that fails on its second line") << 60;
}

void TestShowLines::endComesIntoSight()
{
    QFETCH(int, room);

    TRichEdit view;
    view.resize(300, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const arrstr store = storeOf({"a line that is long enough to wrap in a narrow view",
                                  "and another one after it", "the third"});
    for (int i = 0; i < 15; ++i)
        lineview::ShowLines(view.Lines(), store, 3);
    view.setCapacity(view.textLength() + room);
    view.verticalScrollBar()->setValue(0);
    QVERIFY(!view.viewport()->rect().contains(view.cursorRect()));

    bool failed = false;
    try {
        lineview::ShowLines(view.Lines(), store, 3);
    } catch (const EOutOfResources &) {
        failed = true;
    }
    QCOMPARE(failed, room < 100);

    // at once, not once the event loop gets to it
    QVERIFY(view.viewport()->rect().contains(view.cursorRect()));
    QCOMPARE(view.caretPosition(), view.textLength());
}

void TestShowLines::nothingToShowLeavesTheViewAlone_data()
{
    QTest::addColumn<LineCount>("lineCount");
    QTest::newRow("0") << LineCount(0);
    QTest::newRow("-1") << LineCount(-1);
    QTest::newRow("lowest") << std::numeric_limits<LineCount>::min();
}

void TestShowLines::nothingToShowLeavesTheViewAlone()
{
    QFETCH(LineCount, lineCount);

    TRichEdit view;
    typeTextAndSelectAcrossTheBreak(view);

    lineview::ShowLines(view.Lines(), storeOf({"L1", "L2"}), lineCount);

    QCOMPARE(textOf(view), QByteArray("hello\r\nworld"));
    QCOMPARE(view.textCursor().anchor(), 2);
    QCOMPARE(view.textCursor().position(), 8);
    QVERIFY(view.document()->isUndoAvailable()); // the user's typing can still be undone
}

void TestShowLines::undoKeepsDisplayedLines_data()
{
    QTest::addColumn<QByteArray>("typedAfter");
    QTest::addColumn<int>("undoKeys");
    QTest::newRow("undo right after the display") << QByteArray() << 3;
    QTest::newRow("undo after typing more") << QByteArray("xyz\r\nmore") << 6;
}

void TestShowLines::undoKeepsDisplayedLines()
{
    QFETCH(QByteArray, typedAfter);
    QFETCH(int, undoKeys);

    TRichEdit view;
    typeText(view, "typed");
    lineview::ShowLines(view.Lines(), storeOf({"L1", "L2"}), 2);
    typeText(view, typedAfter);

    for (int i = 0; i < undoKeys; ++i)
        QTest::keySequence(&view, QKeySequence::Undo);

    QVERIFY2(textOf(view).endsWith("\r\nL1\r\nL2"), textOf(view).constData());
}

QTEST_MAIN(TestShowLines)
#include "tst_showlines.moc"
