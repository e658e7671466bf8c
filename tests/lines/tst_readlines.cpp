// SPDX-License-Identifier: MIT
#include "lines/linebytes.h"
#include "lines/readlines.h"
#include "faultyfilesystem.h"
#include "referencesplit.h"
#include "tests/support/memoryfilesystem.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using lines::FileSystem;
using lines::kDataFileName;
using lines::TextFile;

using Lines = std::vector<std::string>;
Q_DECLARE_METATYPE(Lines)

namespace {

// Small buffers put every kind of line end on the edge of a read somewhere;
// the default reads each test file whole.
const std::vector<std::size_t> kBufferSizes{1, 2, 3, 5, 128, TextFile::kDefaultBufferSize};

// Counts this process's open descriptors, to show that none is leaked.
int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The real calls, with failures put in on demand.
class FailingFileSystem final : public FaultyFileSystem {
public:
    int failReadsFrom = 0;       // 1-based number of the first read that fails; 0: none
    std::vector<int> readErrnos; // errnos of the failing reads in turn; the last repeats

    OpenFile openForReading(const char *path) override
    {
        if (openFails())
            return {};
        return FileSystem::posix().openForReading(path);
    }
    ssize_t read(int fd, void *buffer, std::size_t size) noexcept override
    {
        if (readInterrupted())
            return -1;
        if (failReadsFrom != 0 && reads >= failReadsFrom) {
            const std::size_t failure = std::size_t(reads - failReadsFrom);
            errno = readErrnos.at(std::min(failure, readErrnos.size() - 1));
            return -1;
        }
        return FileSystem::posix().read(fd, buffer, size);
    }
    int close(int fd) override { return closed(FileSystem::posix().close(fd)); }
};

// A file given one byte a read, which notes at each read how many lines
// the reader had reported finished by then, and each line reported.
class LineReportWatch final : public FileSystem, public lines::LineSink {
public:
    static constexpr int kDescriptor = 1 << 20; // never a real one
    static constexpr std::size_t kNeverFails = std::size_t(-1);

    std::string content;
    std::size_t failAt = kNeverFails; // a read from this byte on fails (EIO)
    std::size_t given = 0;
    struct AtRead {
        std::size_t given;
        std::size_t told;
    };
    std::vector<AtRead> reads;
    std::vector<LineCount> toldNumbers;
    Lines toldTexts;
    std::vector<std::uint64_t> toldBytesRead;

    OpenFile openForReading(const char *) override
    {
        given = 0;
        return {kDescriptor, content.size()};
    }
    ssize_t read(int, void *buffer, std::size_t size) noexcept override
    {
        reads.push_back({given, toldTexts.size()});
        if (given >= failAt) {
            errno = EIO;
            return -1;
        }
        const std::size_t count = std::min({size, std::size_t(1), content.size() - given});
        std::memcpy(buffer, content.data() + given, count);
        given += count;
        return ssize_t(count);
    }
    int close(int) override { return 0; }

    void lineFinished(LineCount line, std::string &text, std::uint64_t bytesRead) override
    {
        toldNumbers.push_back(line);
        toldTexts.push_back(text);
        toldBytesRead.push_back(bytesRead);
    }
};

// A file that exists only as numbers: lineLength bytes of fill (without end
// when endless), then tail. Nothing is stored, so a test can read 256 MiB.
class GeneratedFileSystem final : public FileSystem {
public:
    static constexpr int kDescriptor = 1 << 20; // never a real one

    std::uint64_t lineLength = 0;
    char fill = 'x';
    bool endless = false;
    std::string tail;
    std::uint64_t sizeHint = 0; // what the open reports; 0: unknown
    std::uint64_t served = 0;
    int closes = 0;

    OpenFile openForReading(const char *) override
    {
        served = 0;
        return {kDescriptor, sizeHint};
    }
    ssize_t read(int fd, void *buffer, std::size_t size) noexcept override
    {
        if (fd != kDescriptor) {
            errno = EBADF;
            return -1;
        }
        auto *out = static_cast<char *>(buffer);
        std::size_t count = 0;
        if (endless || served < lineLength) {
            count =
                endless ? size : std::size_t(std::min<std::uint64_t>(size, lineLength - served));
            std::memset(out, fill, count);
        } else {
            const std::size_t at = std::size_t(served - lineLength);
            count = std::min(size, tail.size() - std::min(at, tail.size()));
            std::memcpy(out, tail.data() + at, count);
        }
        served += count;
        return ssize_t(count);
    }
    int close(int) override
    {
        ++closes;
        return 0;
    }
};

// A process that opens a FIFO for writing, which blocks until a reader opens
// it, then writes its data and ends. Killed if the test leaves it waiting.
class WaitingWriter {
public:
    WaitingWriter() = default;
    WaitingWriter(const WaitingWriter &) = delete;
    WaitingWriter &operator=(const WaitingWriter &) = delete;
    ~WaitingWriter()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void start(const char *fifo, const QByteArray &data)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(fifo, O_WRONLY);
            const bool written = fd >= 0 && ::write(fd, data.data(), data.size()) == data.size();
            ::_exit(written ? 0 : 1);
        }
    }
    bool started() const { return pid_ > 0; }

    // True while the process is still inside its open.
    bool blockedInOpen() const
    {
        if (pid_ <= 0)
            return false;
        QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid_));
        if (!syscall.open(QIODevice::ReadOnly))
            return false;
        if (syscall.readAll().split(' ').value(0) == QByteArray::number(SYS_openat))
            return true;
        // Under an emulator of another processor (qemu's user mode) the
        // kernel numbers the call as the machine's own processor does; the
        // kernel's wait for the FIFO's other end still shows it.
        QFile waitingIn(QStringLiteral("/proc/%1/wchan").arg(pid_));
        return waitingIn.open(QIODevice::ReadOnly) && waitingIn.readAll() == "wait_for_partner";
    }

    // Opens the FIFO for reading, which lets the writer go on, and returns
    // what it wrote.
    QByteArray releaseAndReceive(const char *fifo)
    {
        if (pid_ <= 0)
            return {};
        const int reader = ::open(fifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QByteArray received;
        pollfd ready{reader, POLLIN, 0};
        while (reader >= 0 && ::poll(&ready, 1, 10000) > 0) {
            char chunk[64];
            const ssize_t count = ::read(reader, chunk, sizeof chunk);
            if (count <= 0)
                break;
            received.append(chunk, count);
        }
        if (reader >= 0)
            ::close(reader);
        return received;
    }

    bool exitedWell()
    {
        int status = 0;
        exited_ = ::waitpid(pid_, &status, 0) == pid_;
        return exited_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

// Five lines, 97 bytes.
const std::string kFiveLines = "Read loads the lines of the file\r\n"
                               "into five slots;\r\n"
                               "Display shows them\r\n"
                               "in the view.\r\n"
                               "That's it\r\n";
const Lines kFiveLinesSplit{"Read loads the lines of the file", "into five slots;",
                            "Display shows them", "in the view.", "That's it"};

// A new file each time: ext4 flushes a file truncated to nothing when it is
// closed, which made thousands of rewrites wait for the disk.
void writeDataFile(const std::string &bytes)
{
    QFile::remove(QString::fromLatin1(kDataFileName));
    QFile file(QString::fromLatin1(kDataFileName));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    QCOMPARE(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

arrstr storeOf(const Lines &lines)
{
    arrstr store;
    for (std::size_t i = 0; i < lines.size(); ++i)
        store[int(i) + 1] = lines[i];
    return store;
}

Lines slotsOf(const arrstr &store)
{
    Lines texts;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        texts.push_back(store[slot]);
    return texts;
}

// The lines "1", "2", ... up to "to", from "from".
Lines numberedLines(int from, int to)
{
    Lines numbered;
    for (int number = from; number <= to; ++number)
        numbered.push_back(std::to_string(number));
    return numbered;
}

// The lines with an LF between each two, none after the last.
QByteArray joined(const Lines &lines)
{
    QByteArray bytes;
    for (const std::string &line : lines)
        bytes += QByteArray::fromStdString(line) + '\n';
    bytes.chop(1);
    return bytes;
}

constexpr int kSlots = arrstr::kLastSlot;
const Lines kOneLinePerSlot = numberedLines(1, kSlots);

// "old1", "old2", ...: what each slot holds before a read.
Lines oldSlots()
{
    Lines old;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        old.push_back("old" + std::to_string(slot));
    return old;
}
const Lines kOldSlots = oldSlots();

// The texts of slots 1 to the count, and the old text of each slot above.
Lines overOldSlots(Lines counted)
{
    for (std::size_t i = counted.size(); i < kOldSlots.size(); ++i)
        counted.push_back(kOldSlots[i]);
    return counted;
}

// Runs a check of reads with each buffer size; none may leave a
// descriptor open.
template <typename Check>
static void atEveryBufferSize(Check check)
{
    const int descriptors = openDescriptorCount();
    for (const std::size_t bufferSize : kBufferSizes) {
        check(bufferSize);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(openDescriptorCount(), descriptors);
}

} // namespace

class TestReadLines : public QObject {
    Q_OBJECT

private:
    QTemporaryDir workDir_;
    QString previousDir_;

    // Reads through the given file layer and returns the exception's message
    // and code, or an empty message when nothing was raised.
    struct Outcome {
        std::string message;
        int code = 0;
        std::string className;
    };
    Outcome read(TextFile &dataFile, arrstr &store, LineCount &count,
                 std::size_t maxLength = kMaxLineLength)
    {
        try {
            ReadLines(dataFile, store, count, maxLength);
        } catch (const EInOutError &e) {
            return {e.message(), e.errorCode(), e.className()};
        } catch (const Exception &e) {
            return {e.message(), 0, e.className()};
        }
        return {};
    }

    // What a read left: the exception's outcome, the slots, which held
    // kOldSlots before it, and the count, which held -1.
    struct Result {
        Outcome outcome;
        arrstr store = storeOf(kOldSlots);
        LineCount count = -1;
    };
    Result readOverOldSlots(TextFile &dataFile, std::size_t maxLength = kMaxLineLength)
    {
        Result result;
        result.outcome = read(dataFile, result.store, result.count, maxLength);
        return result;
    }

    // What a read should leave: no exception where className is empty.
    struct Expected {
        std::string className;
        std::string message;
        LineCount count = 0;
        Lines slotTexts;
    };
    // Checks what a read left, and that it closed the file.
    static void expectRead(const TextFile &dataFile, const Result &result, const Expected &expected)
    {
        QCOMPARE(result.outcome.className, expected.className);
        QCOMPARE(result.outcome.message, expected.message);
        QCOMPARE(result.count, expected.count);
        QCOMPARE(slotsOf(result.store), expected.slotTexts);
        QVERIFY(!dataFile.isOpen());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(workDir_.isValid());
        previousDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir_.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(previousDir_); }
    void cleanup() { QFile::remove(QString::fromLatin1(kDataFileName)); }

    void splitsLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Lines>("expected");

        QTest::newRow("empty file") << QByteArray() << Lines{};
        QTest::newRow("0x1A alone") << QByteArray("\x1a") << Lines{};
        QTest::newRow("CR LF ends lines") << QByteArray("one\r\ntwo\r\n") << Lines{"one", "two"};
        QTest::newRow("last line without LF") << QByteArray("one\ntwo") << Lines{"one", "two"};
        QTest::newRow("lone CR vanishes") << QByteArray("a\rb\n") << Lines{"ab"};
        QTest::newRow("two LFs, two empty lines") << QByteArray("\n\n") << Lines{"", ""};
        QTest::newRow("ends in a lone CR") << QByteArray("x\r") << Lines{"x"};
        QTest::newRow("one CR, one empty line") << QByteArray("\r") << Lines{""};
        QTest::newRow("0x1A in a line ends the data") << QByteArray("AB\x1a"
                                                                    "CD\r\nEF\r\n")
                                                      << Lines{"AB"};
        QTest::newRow("0x1A after a line end") << QByteArray("AB\r\n\x1a"
                                                             "CD")
                                               << Lines{"AB"};
        QTest::newRow("empty line between") << QByteArray("a\n\nb") << Lines{"a", "", "b"};
        QTest::newRow("CRs around LF") << QByteArray("a\r\r\n\rb\r") << Lines{"a", "b"};
        QTest::newRow("NUL and 0xE9 kept")
            << QByteArray("a\0b\xe9\n", 5) << Lines{std::string("a\0b\xe9", 4)};
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xef\xbb\xbfhi") << Lines{"\xef\xbb\xbfhi"};
        QTest::newRow("1000-byte line") << QByteArray(1000, 'q') << Lines{std::string(1000, 'q')};
        QTest::newRow("one line per slot") << joined(kOneLinePerSlot) << kOneLinePerSlot;
        QTest::newRow("one line per slot and a final LF") << joined(kOneLinePerSlot) + "\r\n"
                                                          << kOneLinePerSlot;
        const QByteArray twoMore = joined(numberedLines(kSlots + 1, kSlots + 2)) + "\n";
        QTest::newRow("one line per slot, then 0x1A and more")
            << joined(kOneLinePerSlot) + "\n\x1a" + twoMore << kOneLinePerSlot;
    }

    // Every case at every buffer size, so that a CR, LF or 0x1A falls on a
    // buffer boundary somewhere. Slots above the count keep older text.
    void splitsLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Lines, expected);
        writeDataFile(bytes.toStdString());
        const Lines wanted = overOldSlots(expected);

        atEveryBufferSize([&](std::size_t bufferSize) {
            TextFile dataFile(bufferSize);
            expectRead(dataFile, readOverOldSlots(dataFile),
                       {"", "", LineCount(expected.size()), wanted});
        });
    }

    // Many random files over the bytes that matter, against the reference
    // split, at random buffer sizes. The seed is fixed so a failure repeats.
    void matchesReferenceOnRandomData()
    {
        QRandomGenerator random(20261215);
        const char alphabet[] = {'a', '\r', '\n', '\x1a', '\0', '\xe9'};
        for (int round = 0; round < 3000; ++round) {
            std::string bytes(random.bounded(40), '\0');
            for (char &byte : bytes)
                byte = alphabet[random.bounded(int(sizeof alphabet))];
            writeDataFile(bytes);
            const Lines expected = referenceSplit(bytes);
            if (expected.size() > std::size_t(kSlots))
                continue; // the store's limit has a test of its own
            TextFile dataFile(1 + random.bounded(9));
            arrstr store;
            LineCount count = 0;
            const Outcome outcome = read(dataFile, store, count);
            QVERIFY2(outcome.message.empty(), outcome.message.c_str());
            QCOMPARE(count, LineCount(expected.size()));
            for (std::size_t i = 0; i < expected.size(); ++i)
                QCOMPARE(store[int(i) + 1], expected[i]);
        }
    }

    // The scan for LF, CR and 0x1A finds the first of them, of whatever kind
    // the others are, wherever it stands, next to the bytes one above and one
    // below each (0x09, 0x0B, 0x0C, 0x0E, 0x19, 0x1B), NUL and high bytes.
    void scanFindsTheFirstLineByte()
    {
        // Which scan ran where, so a log from another processor shows it;
        // the reader has one scan, lines/linebytes.cpp's, for every processor.
        qInfo("scan: the C library's memchr, once per byte, on %s, %s",
              qPrintable(QSysInfo::buildCpuArchitecture()),
              QSysInfo::ByteOrder == QSysInfo::BigEndian ? "big-endian" : "little-endian");
        const char special[] = {'\n', '\r', '\x1a'};
        const char others[] = {'x',  '\t',   '\x0b', '\x0c', '\x0e', '\x19', '\x1b',
                               '\0', '\x8a', 'J',    'M',    'Z',    '\x8d', '\xda'};
        QRandomGenerator random(20261216);
        std::string bytes(300, 'x');
        for (int round = 0; round < 2000; ++round) {
            for (char &byte : bytes)
                byte = others[random.bounded(int(sizeof others))];
            // None, one, or several of different kinds in any order: a scan
            // must stop at the first, not at the first of its own kind.
            for (int placed = random.bounded(4); placed > 0; --placed)
                bytes[random.bounded(int(bytes.size()))] = special[random.bounded(3)];
            const std::size_t from = random.bounded(70);
            const std::size_t to = std::max<std::size_t>(from, bytes.size() - random.bounded(70));
            const char *const begin = bytes.data() + from;
            const char *const stop = bytes.data() + to;
            const char *const expected = referenceFirstLineByte(begin, stop);
            QCOMPARE(lines::firstLineByte(begin, stop) - bytes.data(), expected - bytes.data());
        }
    }

    // Reading the same file twice gives what reading it once gives; a second,
    // shorter file leaves the later slots as the first read left them.
    void rereadKeepsStaleSlots()
    {
        TextFile dataFile;
        arrstr store;
        LineCount count = 0;
        writeDataFile((joined(kOneLinePerSlot) + "\n").toStdString());
        QVERIFY(read(dataFile, store, count).message.empty());
        QVERIFY(read(dataFile, store, count).message.empty());
        QCOMPARE(count, kSlots);
        writeDataFile("a\nb\nc\n");
        QVERIFY(read(dataFile, store, count).message.empty());
        QCOMPARE(count, 3);
        Lines expected{"a", "b", "c"}; // then the first read's lines from the fourth on
        expected.insert(expected.end(), kOneLinePerSlot.begin() + 3, kOneLinePerSlot.end());
        QCOMPARE(slotsOf(store), expected);
    }

    // Two lines more than slots: a line in every slot is stored and kept for
    // display, the file is closed, and the read reports why it stopped.
    void stopsAfterTheLastSlot()
    {
        writeDataFile((joined(numberedLines(1, kSlots + 2)) + "\n").toStdString());
        atEveryBufferSize([this](std::size_t bufferSize) {
            TextFile dataFile(bufferSize);
            expectRead(dataFile, readOverOldSlots(dataFile),
                       {"ETooManyLines", lines::tooManyLinesMessage(), kSlots, kOneLinePerSlot});
        });
    }

    // A line longer than the bound: the text of its first maxLength bytes is
    // stored and counted, reading stops there and the read says why. Every
    // byte counts toward the bound, the CRs that are dropped included: the
    // bound is on the work a line makes.
    void linesLongerThanTheBound_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<Lines>("countedSlots"); // the slots above keep their old text
        QTest::addColumn<QString>("message");

        const QString tooLong =
            "zorvi.txt line %1 is longer than 4 bytes; only its first 4 were read";
        QTest::newRow("exactly the bound")
            << QByteArray("abcd\nxy") << 2 << Lines{"abcd", "xy"} << "";
        QTest::newRow("a CR within the bound")
            << QByteArray("a\rcd\nxy\r") << 2 << Lines{"acd", "xy"} << "";
        QTest::newRow("a CR within counts")
            << QByteArray("ab\rcd\n") << 1 << Lines{"abc"} << tooLong.arg(1);
        QTest::newRow("the CR of CR LF after a full line counts")
            << QByteArray("abcd\r\nxy") << 1 << Lines{"abcd"} << tooLong.arg(1);
        QTest::newRow("CR-only line at the bound")
            << QByteArray("\r\r\r\r\nxy") << 2 << Lines{"", "xy"} << "";
        QTest::newRow("CR-only line past the bound")
            << QByteArray("\r\r\r\r\r\nxy") << 1 << Lines{""} << tooLong.arg(1);
        QTest::newRow("0x1A right after a full line") << QByteArray("abcd\x1a"
                                                                    "efgh")
                                                      << 1 << Lines{"abcd"} << "";
        QTest::newRow("one byte more")
            << QByteArray("abcde\nxy") << 1 << Lines{"abcd"} << tooLong.arg(1);
        QTest::newRow("one byte more after CRs")
            << QByteArray("abcd\r\re") << 1 << Lines{"abcd"} << tooLong.arg(1);
        QTest::newRow("third line too long, no line end")
            << QByteArray("a\n\nlong line") << 3 << Lines{"a", "", "long"} << tooLong.arg(3);
    }
    void linesLongerThanTheBound()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(Lines, countedSlots);
        QFETCH(QString, message);
        writeDataFile(bytes.toStdString());

        const Expected expected{message.isEmpty() ? "" : "ELineTooLong", message.toStdString(),
                                count, overOldSlots(countedSlots)};
        atEveryBufferSize([&](std::size_t bufferSize) {
            TextFile dataFile(bufferSize);
            expectRead(dataFile, readOverOldSlots(dataFile, 4), expected);
        });
    }

    // The real bound, on a file that is generated, not stored: a line of
    // exactly 256 MiB is read whole; one byte more, or a line without end, is
    // cut there and nothing much past it is read. The slot never takes more
    // memory than the bound, whether the file's size is known or not. A
    // stream of CRs that never ends ends at the bound too.
    void lineOfTheFullBound_data()
    {
        QTest::addColumn<qulonglong>("lineLength");
        QTest::addColumn<char>("fill");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<qulonglong>("sizeHint");
        QTest::addColumn<bool>("tooLong");

        const qulonglong bound = kMaxLineLength;
        QTest::newRow("exactly 2^28, size known") << bound << 'x' << false << bound + 3 << false;
        QTest::newRow("exactly 2^28, size unknown") << bound << 'x' << false << 0ull << false;
        QTest::newRow("2^28 + 1, size known") << bound + 1 << 'x' << false << bound + 4 << true;
        QTest::newRow("2^28 + 1, size unknown") << bound + 1 << 'x' << false << 0ull << true;
        QTest::newRow("endless, size unknown") << 0ull << 'x' << true << 0ull << true;
        QTest::newRow("endless, grows past its size") << 0ull << 'x' << true << 100000ull << true;
        QTest::newRow("2^28 CRs: one empty line") << bound << '\r' << false << bound + 3 << false;
        QTest::newRow("endless CRs") << 0ull << '\r' << true << 0ull << true;
    }
    void lineOfTheFullBound()
    {
        QFETCH(qulonglong, lineLength);
        QFETCH(char, fill);
        QFETCH(bool, endless);
        QFETCH(qulonglong, sizeHint);
        QFETCH(bool, tooLong);

        constexpr std::size_t kBufferSize = TextFile::kDefaultBufferSize;
        GeneratedFileSystem fileSystem;
        fileSystem.lineLength = lineLength;
        fileSystem.fill = fill;
        fileSystem.endless = endless;
        fileSystem.tail = "\nnext\n";
        fileSystem.sizeHint = sizeHint;
        TextFile dataFile(kBufferSize, fileSystem);
        arrstr store = storeOf(kOldSlots);
        LineCount count = -1;
        const Outcome outcome = read(dataFile, store, count);

        if (tooLong) {
            QCOMPARE(outcome.className, std::string("ELineTooLong"));
            QCOMPARE(outcome.message, std::string("zorvi.txt line 1 is longer than 268,435,456 "
                                                  "bytes; only its first 268,435,456 were read"));
            QCOMPARE(count, 1);
            QCOMPARE(store[2], std::string("old2"));
            QVERIFY(fileSystem.served <= kMaxLineLength + kBufferSize);
        } else {
            QVERIFY2(outcome.message.empty(), outcome.message.c_str());
            QCOMPARE(count, 2);
            QCOMPARE(store[2], std::string("next"));
        }
        if (fill == 'x') {
            QCOMPARE(store[1].size(), kMaxLineLength);
            QCOMPARE(store[1].substr(kMaxLineLength - 8), std::string(8, 'x')); // no tail byte
        } else {
            QCOMPARE(store[1], std::string());
        }
        QVERIFY(store[1].capacity() <= kMaxLineLength);
        QCOMPARE(fileSystem.closes, 1);
        QVERIFY(!dataFile.isOpen());
    }

    // How every message writes a number: digits grouped by three with
    // commas, whatever the locale.
    void writesNumbersWithThousandsSeparators_data()
    {
        QTest::addColumn<qulonglong>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("0") << 0ull << "0";
        QTest::newRow("three digits") << 999ull << "999";
        QTest::newRow("four digits") << 1000ull << "1,000";
        QTest::newRow("six digits") << 123456ull << "123,456";
        QTest::newRow("seven digits") << 1048576ull << "1,048,576";
        QTest::newRow("the line bound") << qulonglong(kMaxLineLength) << "268,435,456";
        QTest::newRow("the largest") << qulonglong(UINT64_MAX) << "18,446,744,073,709,551,615";
    }
    void writesNumbersWithThousandsSeparators()
    {
        QFETCH(qulonglong, value);
        QFETCH(QString, text);
        QCOMPARE(lines::withThousandsSeparators(value), text.toStdString());
    }

    // The read that would only answer "end" is skipped when a short read
    // reaches the size the open reported; any other case reads until a read
    // returns 0, and every line arrives either way. sizeHint -1: a real file
    // through the system's calls.
    void readsUntilTheEndIsKnown_data()
    {
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<qlonglong>("sizeHint");
        QTest::addColumn<int>("reads");

        const qlonglong size = qlonglong(kFiveLines.size());
        QTest::newRow("size known: one read") << 128 << size << 1;
        QTest::newRow("size known, a line longer than a read: its rest in one") << 32 << size << 2;
        QTest::newRow("size known, a buffer of 3 bytes: the rest in one") << 3 << size << 2;
        QTest::newRow("size unknown: a read for the end") << 128 << 0ll << 2;
        QTest::newRow("full read ends at the size: may have grown") << 97 << size << 2;
        QTest::newRow("grew since the open: reads past the size") << 32 << 40ll << 5;
        QTest::newRow("shrank since the open: reads until 0") << 128 << size + 1 << 2;
        QTest::newRow("reports a page it does not hold") << 128 << 4096ll << 2;
        QTest::newRow("real file: one read") << 128 << -1ll << 1;
    }
    void readsUntilTheEndIsKnown()
    {
        QFETCH(int, bufferSize);
        QFETCH(qlonglong, sizeHint);
        QFETCH(int, reads);

        MemoryFileSystem memory(kFiveLines);
        memory.sizeHint = std::uint64_t(sizeHint);
        FailingFileSystem disk; // counts the reads of the real file
        FileSystem &fileSystem = sizeHint < 0 ? static_cast<FileSystem &>(disk) : memory;
        if (sizeHint < 0)
            writeDataFile(kFiveLines);

        TextFile dataFile(std::size_t(bufferSize), fileSystem);
        arrstr store = storeOf(kOldSlots);
        LineCount count = -1;
        const Outcome outcome = read(dataFile, store, count);
        QVERIFY2(outcome.message.empty(), outcome.message.c_str());
        QCOMPARE(count, 5);
        QCOMPARE(slotsOf(store), overOldSlots(kFiveLinesSplit));
        QCOMPARE(sizeHint < 0 ? disk.reads : memory.reads, reads);
        QVERIFY(!dataFile.isOpen());
    }

    // A slot gives its storage back when a much shorter line replaces a long
    // one, and keeps it for a line of about the same size, so that rereading
    // the same file does not grow the slot again.
    void slotReleasesSpareRoom_data()
    {
        QTest::addColumn<int>("firstLength");
        QTest::addColumn<int>("secondLength");
        QTest::addColumn<bool>("released");

        QTest::newRow("1 MiB, then the same") << (1 << 20) << (1 << 20) << false;
        QTest::newRow("1 MiB, then over half of it") << (1 << 20) << (600 << 10) << false;
        QTest::newRow("1 MiB, then under half of it") << (1 << 20) << (400 << 10) << true;
        QTest::newRow("1 MiB, then 3 bytes") << (1 << 20) << 3 << true;
        QTest::newRow("100 KiB, then 3 bytes") << (100 << 10) << 3 << false;
    }
    void slotReleasesSpareRoom()
    {
        QFETCH(int, firstLength);
        QFETCH(int, secondLength);
        QFETCH(bool, released);

        TextFile dataFile;
        arrstr store;
        LineCount count = 0;
        writeDataFile(std::string(std::size_t(firstLength), 'a') + "\n");
        QVERIFY(read(dataFile, store, count).message.empty());
        const char *const storage = store[1].data();
        // Read with the file's size known: the slot is not doubled past it. It
        // takes the rest of the file and the byte more that proves its end.
        QVERIFY(store[1].capacity() <= std::size_t(firstLength) + 2);

        writeDataFile(std::string(std::size_t(secondLength), 'b') + "\n");
        QVERIFY(read(dataFile, store, count).message.empty());
        QCOMPARE(store[1], std::string(std::size_t(secondLength), 'b'));
        if (released)
            QVERIFY(store[1].capacity() < std::size_t(firstLength) / 2);
        else
            QCOMPARE(store[1].data(), storage);
    }

    // Slots above the new count are never shown: after any read, one larger
    // than 64 KiB is emptied and gives its memory back; smaller ones keep
    // their text, as the store promises.
    void releasesLargeSlotsAboveTheCount_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("failReadsFrom");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxLength");

        const int noBound = int(kMaxLineLength);
        QTest::newRow("read of two lines") << "one\ntwo\n" << 0 << 2 << noBound;
        QTest::newRow("open fails") << "" << 0 << 0 << noBound;
        QTest::newRow("read fails in line 2") << "on\ntwo\n" << 2 << 2 << noBound;
        QTest::newRow("line 3 past the bound") << "one\ntwo\nthree\n" << 0 << 3 << 4;
    }
    void releasesLargeSlotsAboveTheCount()
    {
        QFETCH(QString, file);
        QFETCH(int, failReadsFrom);
        QFETCH(int, count);
        QFETCH(int, maxLength);
        if (!file.isEmpty())
            writeDataFile(file.toStdString());

        FailingFileSystem fileSystem;
        fileSystem.failReadsFrom = failReadsFrom;
        fileSystem.readErrnos = {EIO};
        TextFile dataFile(4, fileSystem);
        arrstr store = storeOf(kOldSlots);
        const std::string large(kSmallSlotCapacity + 1, 'L');
        const std::string atTheLimit(kSmallSlotCapacity, 'S');
        constexpr int kLargeSlot = kSlots - 1; // and the last slot at the limit
        store[kLargeSlot] = large;
        store[kSlots] = atTheLimit;
        LineCount lineCount = -1;
        read(dataFile, store, lineCount, std::size_t(maxLength));

        QCOMPARE(lineCount, LineCount(count));
        for (int slot = count + 1; slot < kLargeSlot; ++slot)
            QCOMPARE(store[slot], kOldSlots[std::size_t(slot - 1)]);
        QCOMPARE(store[kLargeSlot], std::string());
        QVERIFY(store[kLargeSlot].capacity() <= kSmallSlotCapacity);
        QCOMPARE(store[kSlots], atTheLimit);
    }

    // Room reserved ahead for a long line is only a saving. Under a limit on
    // the address space that the rest of a 1 GiB file would break, a 40 KiB
    // line reads whole: the slot grows as it needs instead.
    void reservationRefusedStillReads()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves far more address space than any limit lets through");
#else
        const pid_t child = ::fork();
        if (child == 0) {
            QFile statm(QStringLiteral("/proc/self/statm"));
            if (!statm.open(QIODevice::ReadOnly))
                ::_exit(3);
            const rlim_t used = statm.readAll().split(' ').value(0).toULongLong() * ::getpagesize();
            const rlimit limit{used + (96u << 20), used + (96u << 20)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(3);
            GeneratedFileSystem fileSystem;
            fileSystem.lineLength = 40 * 1024;
            fileSystem.tail = "\nnext\n";
            fileSystem.sizeHint = std::uint64_t(1) << 30; // what the open reports
            TextFile dataFile(TextFile::kDefaultBufferSize, fileSystem);
            arrstr store;
            LineCount count = 0;
            try {
                ReadLines(dataFile, store, count);
            } catch (const std::bad_alloc &) {
                ::_exit(2);
            } catch (...) {
                ::_exit(4);
            }
            const bool whole =
                count == 2 && store[1] == std::string(40 * 1024, 'x') && store[2] == "next";
            ::_exit(whole ? 0 : 1);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // 2: "Out of memory." for room never needed
#endif
    }

    // Only regular files are read. Anything else named zorvi.txt is refused as
    // access denied, like a directory, before anything opens it: opening a
    // FIFO would let a writer waiting to open it go on, and lose its data.
    void refusesWhatIsNotARegularFile_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("FIFO without a writer") << "fifo";
        QTest::newRow("FIFO with a writer") << "fifo with writer";
        QTest::newRow("FIFO with a writer waiting to open") << "fifo with waiting writer";
        QTest::newRow("symlink to a FIFO") << "link to fifo";
        QTest::newRow("/dev/null") << "/dev/null";
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("socket") << "socket";
    }
    void refusesWhatIsNotARegularFile()
    {
        QFETCH(QString, kind);
        const QByteArray waiting = "waiting\n";
        int writer = -1;
        int socketFd = -1;
        int openWatch = -1;
        WaitingWriter waitingWriter;
        if (kind.contains("fifo")) {
            const char *fifo = kind.startsWith("link") ? "fifo" : kDataFileName;
            QCOMPARE(::mkfifo(fifo, 0600), 0);
            if (kind.startsWith("link"))
                QCOMPARE(::symlink(fifo, kDataFileName), 0);
            if (kind.endsWith("with writer")) {
                writer = ::open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
                QVERIFY(writer >= 0);
                QCOMPARE(::write(writer, waiting.data(), waiting.size()), ssize_t(waiting.size()));
            }
            if (kind.endsWith("waiting writer")) {
                waitingWriter.start(fifo, waiting);
                QTRY_VERIFY(waitingWriter.blockedInOpen());
            }
            // Any open of the FIFO from here on shows as an event.
            openWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            QVERIFY(openWatch >= 0);
            QVERIFY(::inotify_add_watch(openWatch, fifo, IN_OPEN) >= 0);
        } else if (kind == "socket") {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, kDataFileName);
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        } else {
            QCOMPARE(::symlink(kind.toLatin1().constData(), kDataFileName), 0);
        }

        const int descriptors = openDescriptorCount();
        TextFile dataFile;
        arrstr store = storeOf(kOldSlots);
        LineCount count = 3;
        const Outcome outcome = read(dataFile, store, count);
        const int descriptorsAfter = openDescriptorCount();
        bool opened = false;
        if (openWatch >= 0) {
            char event[sizeof(inotify_event) + NAME_MAX + 1];
            opened = ::read(openWatch, event, sizeof event) > 0;
            ::close(openWatch);
        }
        const bool writerStillWaiting = waitingWriter.blockedInOpen();
        const QByteArray received = waitingWriter.releaseAndReceive(kDataFileName);
        QByteArray unread(64, '\0');
        if (writer >= 0) {
            unread.resize(::read(writer, unread.data(), unread.size()));
            ::close(writer);
        }
        if (socketFd >= 0)
            ::close(socketFd);
        QFile::remove("fifo");

        QCOMPARE(outcome.className, std::string("EInOutError"));
        QCOMPARE(outcome.message, std::string("File access denied"));
        QCOMPARE(outcome.code, 5);
        QCOMPARE(count, 0);
        QCOMPARE(slotsOf(store), kOldSlots);
        QVERIFY(!dataFile.isOpen());
        QCOMPARE(descriptorsAfter, descriptors);
        QVERIFY2(!opened, "the FIFO was opened");
        if (writer >= 0)
            QCOMPARE(unread, waiting); // nothing was taken from the FIFO
        if (waitingWriter.started()) {
            QVERIFY2(writerStillWaiting, "the writer waiting to open was let go");
            QCOMPARE(received, waiting); // its data reaches the reader that opens it later
            QVERIFY(waitingWriter.exitedWell());
        }
    }

    // A /proc file reports a size of 0 but has text: the size is no end.
    void readsFilesThatReportNoSize()
    {
        QCOMPARE(::symlink("/proc/self/comm", kDataFileName), 0);
        TextFile dataFile;
        arrstr store;
        LineCount count = 0;
        const Outcome outcome = read(dataFile, store, count);
        QVERIFY2(outcome.message.empty(), outcome.message.c_str());
        QCOMPARE(count, 1);
        // The name the kernel gives this thread: the program's, or an
        // emulator's where one runs it.
        char name[16] = {};
        QCOMPARE(::prctl(PR_GET_NAME, name), 0);
        QCOMPARE(store[1], std::string(name));
    }

    // An open that fails leaves the count at 0 and every slot as it was.
    void openFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("openErrno");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        QTest::newRow("no such file") << "none" << 0 << 2 << "File not found";
        QTest::newRow("a directory") << "directory" << 0 << 5 << "File access denied";
        QTest::newRow("permission denied") << "file" << EACCES << 5 << "File access denied";
        QTest::newRow("operation not permitted") << "file" << EPERM << 5 << "File access denied";
        QTest::newRow("a folder of the path is no folder")
            << "file" << ENOTDIR << 3 << "Invalid filename";
        QTest::newRow("too many open files") << "file" << EMFILE << 4 << "Too many open files";
        QTest::newRow("system file table full") << "file" << ENFILE << 4 << "Too many open files";
        QTest::newRow("EIO is not access denied") << "file" << EIO << 5 << "I/O error 5";
        QTest::newRow("other errno")
            << "file" << ELOOP << ELOOP << QString("I/O error %1").arg(ELOOP);
    }
    void openFailures()
    {
        QFETCH(QString, setup);
        QFETCH(int, openErrno);
        QFETCH(int, code);
        QFETCH(QString, message);
        if (setup == "file")
            writeDataFile("data\n");
        if (setup == "directory")
            QVERIFY(QDir().mkdir(QString::fromLatin1(kDataFileName)));

        const int descriptors = openDescriptorCount();
        FailingFileSystem fileSystem;
        fileSystem.openErrno = openErrno;
        TextFile dataFile(TextFile::kDefaultBufferSize, fileSystem);
        arrstr store = storeOf(kOldSlots);
        LineCount count = 3;
        const Outcome outcome = read(dataFile, store, count);
        if (setup == "directory")
            QVERIFY(QDir().rmdir(QString::fromLatin1(kDataFileName)));

        QCOMPARE(outcome.className, std::string("EInOutError"));
        QCOMPARE(QString::fromStdString(outcome.message), message);
        QCOMPARE(outcome.code, code);
        QCOMPARE(count, 0);
        QCOMPARE(slotsOf(store), kOldSlots);
        QCOMPARE(openDescriptorCount(), descriptors);
        QCOMPARE(fileSystem.closes, 0);
    }

    // A call interrupted by a signal (EINTR) is no failure of the file: the
    // open and the reads are asked again, and an interrupted close has closed
    // the file all the same.
    void interruptedCallsAreNoFailure_data()
    {
        QTest::addColumn<int>("openInterruptions");
        QTest::addColumn<int>("interruptReadsEvery");
        QTest::addColumn<int>("closeErrno");

        QTest::newRow("open interrupted twice") << 2 << 0 << 0;
        QTest::newRow("every read interrupted once") << 0 << 2 << 0;
        QTest::newRow("every third read interrupted") << 0 << 3 << 0;
        QTest::newRow("close interrupted") << 0 << 0 << EINTR;
    }
    void interruptedCallsAreNoFailure()
    {
        QFETCH(int, openInterruptions);
        QFETCH(int, interruptReadsEvery);
        QFETCH(int, closeErrno);
        writeDataFile(kFiveLines);

        atEveryBufferSize([&](std::size_t bufferSize) {
            FailingFileSystem fileSystem;
            fileSystem.openInterruptions = openInterruptions;
            fileSystem.interruptReadsEvery = interruptReadsEvery;
            fileSystem.closeErrno = closeErrno;
            TextFile dataFile(bufferSize, fileSystem);
            expectRead(dataFile, readOverOldSlots(dataFile),
                       {"", "", 5, overOldSlots(kFiveLinesSplit)});
            QCOMPARE(fileSystem.opens, openInterruptions + 1);
            QCOMPARE(fileSystem.closes, 1);
        });
    }

    // Read failures: the line being read is counted and keeps what was read of
    // it; the file is closed; the exception carries the last recorded errno.
    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<int>("failReadsFrom");
        QTest::addColumn<QList<int>>("errnos");
        QTest::addColumn<int>("count");
        QTest::addColumn<Lines>("countedSlots"); // the slots above keep their old text
        QTest::addColumn<int>("code");

        const QByteArray file = "first\nsecond\n";
        QTest::newRow("first read: the end test fails")
            << file << 4 << 1 << QList<int>{EIO} << 0 << Lines{} << EIO;
        QTest::newRow("inside line 1: partial text kept")
            << file << 4 << 2 << QList<int>{EIO} << 1 << Lines{"firs"} << EIO;
        QTest::newRow("skip retries; the last errno wins")
            << file << 4 << 2 << QList<int>{EIO, EBADF} << 1 << Lines{"firs"} << EBADF;
        QTest::newRow("end test after line 1: complete lines only")
            << file << 6 << 2 << QList<int>{EIO} << 1 << Lines{"first"} << EIO;
        QTest::newRow("line 2 fails before any text: counted, empty")
            << QByteArray("first\n\rsecond\n") << 7 << 2 << QList<int>{EIO} << 2
            << Lines{"first", ""} << EIO;
    }
    void readFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, bufferSize);
        QFETCH(int, failReadsFrom);
        QFETCH(QList<int>, errnos);
        QFETCH(int, count);
        QFETCH(Lines, countedSlots);
        QFETCH(int, code);
        writeDataFile(bytes.toStdString());

        const int descriptors = openDescriptorCount();
        FailingFileSystem fileSystem;
        fileSystem.failReadsFrom = failReadsFrom;
        fileSystem.readErrnos.assign(errnos.begin(), errnos.end());
        TextFile dataFile(std::size_t(bufferSize), fileSystem);
        arrstr store = storeOf(kOldSlots);
        LineCount lineCount = -1;
        const Outcome outcome = read(dataFile, store, lineCount);

        QCOMPARE(outcome.className, std::string("EInOutError"));
        QCOMPARE(outcome.code, code);
        QCOMPARE(outcome.message, "I/O error " + std::to_string(code));
        QCOMPARE(lineCount, LineCount(count));
        QCOMPARE(slotsOf(store), overOldSlots(countedSlots));
        QVERIFY(!dataFile.isOpen());
        QCOMPARE(fileSystem.closes, 1);
        QCOMPARE(openDescriptorCount(), descriptors);

        // Nothing stays recorded: the next read starts afresh.
        fileSystem.failReadsFrom = 0;
        QVERIFY(read(dataFile, store, lineCount).message.empty());
        QCOMPARE(lineCount, 2);
    }

    // A failing close after a good read: every line is stored and counted.
    void closeFailureAfterAllLines()
    {
        writeDataFile("first\nsecond\n");
        FailingFileSystem fileSystem;
        fileSystem.closeErrno = EIO;
        TextFile dataFile(TextFile::kDefaultBufferSize, fileSystem);
        arrstr store;
        LineCount count = 0;
        const Outcome outcome = read(dataFile, store, count);
        QCOMPARE(outcome.message, std::string("I/O error 5"));
        QCOMPARE(outcome.code, EIO);
        QCOMPARE(count, 2);
        QCOMPARE(store[2], std::string("second"));
        QVERIFY(!dataFile.isOpen());
    }

    // When a read has already failed, a failing close is not what is reported.
    void closeFailureOnErrorPathIsDropped()
    {
        writeDataFile("first\nsecond\n");
        FailingFileSystem fileSystem;
        fileSystem.failReadsFrom = 1;
        fileSystem.readErrnos = {EIO};
        fileSystem.closeErrno = EBADF;
        TextFile dataFile(TextFile::kDefaultBufferSize, fileSystem);
        arrstr store;
        LineCount count = 0;
        const Outcome outcome = read(dataFile, store, count);
        QCOMPARE(outcome.code, EIO);
        QCOMPARE(fileSystem.closes, 1);
        QVERIFY(!dataFile.isOpen());
        dataFile.check(); // nothing left recorded
    }

    void reportsEachLineWhenItIsFinished_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("failAt"); // -1: no read fails
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<Lines>("told");

        const int noBound = int(kMaxLineLength);
        QTest::newRow("LF lines") << QByteArray("one\ntwo\n") << -1 << noBound
                                  << Lines{"one", "two"};
        QTest::newRow("CR LF, last line without LF")
            << QByteArray("a\r\nb\r\nc") << -1 << noBound << Lines{"a", "b", "c"};
        QTest::newRow("0x1A ends the data") << QByteArray("a\nb\x1a"
                                                          "c\n")
                                            << -1 << noBound << Lines{"a", "b"};
        QTest::newRow("empty lines") << QByteArray("\n\n") << -1 << noBound << Lines{"", ""};
        QTest::newRow("read fails inside line 2: not told")
            << QByteArray("one\ntwo\n") << 6 << noBound << Lines{"one"};
        QTest::newRow("read fails right after an LF")
            << QByteArray("one\ntwo\n") << 4 << noBound << Lines{"one"};
        QTest::newRow("read fails at the last line's LF")
            << QByteArray("one\ntwo\n") << 7 << noBound << Lines{"one"};
        QTest::newRow("one line more than slots: every slot told")
            << joined(numberedLines(1, kSlots + 1)) + "\n"
            << -1 << noBound << kOneLinePerSlot;
        QTest::newRow("line past the bound: not told")
            << QByteArray("ab\ncdef\n") << -1 << 3 << Lines{"ab"};
    }

    // The reader alone knows where a line ends, and tells it: each line at
    // once, before the read that follows its end, with its whole text and
    // the bytes read by then; never a line cut short. At each read the lines
    // told are exactly those whose end the reader has been given.
    void reportsEachLineWhenItIsFinished()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, failAt);
        QFETCH(int, maxLength);
        QFETCH(Lines, told);

        LineReportWatch watch;
        watch.content = bytes.toStdString();
        if (failAt >= 0)
            watch.failAt = std::size_t(failAt);
        TextFile dataFile(TextFile::kDefaultBufferSize, watch);
        arrstr store = storeOf(kOldSlots);
        LineCount count = 0;
        try {
            ReadLines(dataFile, store, count, std::size_t(maxLength), &watch);
        } catch (const Exception &) {}

        const std::string data = watch.content.substr(0, watch.content.find('\x1a'));
        for (const LineReportWatch::AtRead &read : watch.reads) {
            const auto ends =
                std::count(data.begin(), data.begin() + std::min(read.given, data.size()), '\n');
            QCOMPARE(read.told, std::min<std::size_t>(std::size_t(ends), arrstr::kLastSlot));
        }
        QCOMPARE(watch.toldTexts, told);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < told.size(); ++i) {
            QCOMPARE(watch.toldNumbers[i], LineCount(i + 1));
            QCOMPARE(store[int(i) + 1], told[i]);
            // Past its LF, or its 0x1A, or the end of the file.
            const std::size_t lineFeed = watch.content.find('\n', lineStart);
            const std::size_t terminator = std::min(lineFeed, data.size());
            const std::size_t end = std::min(terminator + 1, watch.content.size());
            QCOMPARE(watch.toldBytesRead[i], std::uint64_t(end));
            lineStart = terminator + 1;
        }
    }

    void storeRefusesSlotsOutsideItsOwn()
    {
        arrstr store;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store[0]);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, store[kSlots + 1]);
    }

    // The store as the user meets it: five slots, and the message of a file
    // with more lines than that. The other tests follow the slot count; this
    // one fails, on purpose, when it changes.
    void storeHasFiveSlots()
    {
        QCOMPARE(arrstr::kLastSlot, 5);
        QCOMPARE(lines::tooManyLinesMessage(),
                 std::string("zorvi.txt has more than 5 lines; only the first 5 were read"));
    }
};

QTEST_GUILESS_MAIN(TestReadLines)
#include "tst_readlines.moc"
