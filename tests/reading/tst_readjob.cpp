// SPDX-License-Identifier: MIT
// The read job alone, without a window: what Cancel leaves in the store,
// whenever it comes, and the failure an ended read hands back.
#include "lines/readlines.h"
#include "reading/readjob.h"
#include "tests/support/memoryfilesystem.h"
#include "tests/support/stallingfilesystem.h"

#include <QTest>

#include <cerrno>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

namespace {

Lines slotsOf(const arrstr &store)
{
    Lines texts;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        texts.push_back(store[slot]);
    return texts;
}

arrstr oldLineInEverySlot()
{
    arrstr store;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        store[slot] = "old" + std::to_string(slot);
    return store;
}

// The lines "1", "2", ... up to count, each ended by LF.
QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int line = 1; line <= count; ++line)
        bytes += QByteArray::number(line) + '\n';
    return bytes;
}

} // namespace

class TestReadJob : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QTRY_COMPARE(ReadJob::workersRunning(), 0); }

    void cancelKeepsTheLinesFinishedBeforeIt_data();
    void cancelKeepsTheLinesFinishedBeforeIt();
    void cancelAfterAFailedEndKeepsWholeLinesOnly();
    void endedReadHandsItsFailureBack_data();
    void endedReadHandsItsFailureBack();
};

void TestReadJob::cancelKeepsTheLinesFinishedBeforeIt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("LF") << QByteArray("one\ntwo\nthree");
    QTest::newRow("CR LF, empty line") << QByteArray("one\r\n\r\ntwo\r\n");
    QTest::newRow("lone CRs, 0x1A") << QByteArray("a\rb\nc\r\x1a"
                                                  "d\n");
}

// Cancel with the file system holding the read at each byte of the file in
// turn: the lines whose end was read stay, and not a byte of the next one.
void TestReadJob::cancelKeepsTheLinesFinishedBeforeIt()
{
    QFETCH(QByteArray, content);
    const std::string bytes = content.toStdString();
    const std::string data = bytes.substr(0, bytes.find('\x1a'));
    for (std::size_t stallAt = 0; stallAt <= bytes.size(); ++stallAt) {
        StallingFileSystem fileSystem(bytes, stallAt);
        arrstr store = oldLineInEverySlot();
        ReadJob job(store, fileSystem);
        QTRY_VERIFY(fileSystem.stalled() || job.ended());
        LineCount count = -1;
        job.abandon(store, count);

        // The lines finished: those whose LF came before the stall, and the
        // last one if the data ended before it.
        Lines expected;
        std::string line;
        for (std::size_t at = 0; at < data.size() && at < stallAt; ++at) {
            if (data[at] == '\n') {
                expected.push_back(line);
                line.clear();
            } else if (data[at] != '\r') {
                line += data[at];
            }
        }
        const bool dataEndedBeforeStall = stallAt > data.size() || (stallAt == bytes.size());
        if (dataEndedBeforeStall && !line.empty())
            expected.push_back(line);
        QVERIFY2(
            count == LineCount(expected.size()),
            qPrintable(QStringLiteral("stalled at %1: %2 lines kept").arg(stallAt).arg(count)));
        expected.resize(arrstr::kLastSlot);
        QCOMPARE(slotsOf(store), expected);
        fileSystem.release();
        QTRY_COMPARE(ReadJob::workersRunning(), 0);
    }
}

// A read that fails inside a line and a Cancel in the same pass of the event
// loop: the read has ended, but Cancel still keeps whole lines only, and no
// failure is left to show.
void TestReadJob::cancelAfterAFailedEndKeepsWholeLinesOnly()
{
    MemoryFileSystem fileSystem("one\ntw", EIO);
    arrstr store = oldLineInEverySlot();
    ReadJob job(store, fileSystem);
    QTRY_VERIFY(job.ended());
    LineCount count = -1;
    job.abandon(store, count);
    QCOMPARE(count, 1);
    Lines expected{"one"}; // and every slot above it empty
    expected.resize(arrstr::kLastSlot);
    QCOMPARE(slotsOf(store), expected);
}

void TestReadJob::endedReadHandsItsFailureBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("endError");
    QTest::addColumn<QString>("kind"); // empty: the read succeeds
    QTest::addColumn<QString>("message");

    QTest::newRow("whole file") << QByteArray("one\ntwo\n") << 0 << QString() << QString();
    QTest::newRow("read fails") << QByteArray("one\ntw") << EIO << u"EInOutError"_s
                                << u"I/O error 5"_s;
    QTest::newRow("read refused") << QByteArray() << EACCES << u"EInOutError"_s
                                  << u"File access denied"_s;
    QTest::newRow("one line more than slots")
        << numberedLines(arrstr::kLastSlot + 1) << 0 << u"ETooManyLines"_s
        << QString::fromStdString(lines::tooManyLinesMessage());
}

// The reader's exception is caught on the worker and comes back as a value
// that names it, for the window to show.
void TestReadJob::endedReadHandsItsFailureBack()
{
    QFETCH(QByteArray, content);
    QFETCH(int, endError);
    QFETCH(QString, kind);
    QFETCH(QString, message);

    MemoryFileSystem fileSystem(content.toStdString(), endError);
    arrstr store = oldLineInEverySlot();
    ReadJob job(store, fileSystem);
    QTRY_VERIFY(job.ended());
    LineCount count = -1;
    const std::optional<Failure> failure = job.takeResult(store, count);

    QCOMPARE(failure.has_value(), !kind.isEmpty());
    if (failure) {
        QCOMPARE(QString::fromStdString(failure->kind), kind);
        QCOMPARE(QString::fromStdString(failure->message), message);
    }
    // Taken once: the failure is not handed back again.
    QVERIFY(!job.takeResult(store, count));
}

QTEST_GUILESS_MAIN(TestReadJob)
#include "tst_readjob.moc"
