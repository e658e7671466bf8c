// SPDX-License-Identifier: MIT
// libFuzzer target: ReadLines over an in-memory file, against the reference
// walk of the reader's steps. The first bytes of an input choose how the file
// is read: the buffer's size (from a byte to past the default), the bound on
// a line, the sizes of the reads, interrupted calls (EINTR), the size the open
// reports, a failing open, read or close with any errno, a large stale slot.
// The rest is the file.

#include "lines/linebytes.h"
#include "lines/readlines.h"
#include "faultyfilesystem.h"
#include "referencesplit.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace lines;

namespace {

constexpr int kDescriptor = 1000;
constexpr std::size_t kSettingsBytes = 10;
constexpr std::size_t kNever = SIZE_MAX;

// Failures of any kind, and some errno without a message of its own.
constexpr int kErrnos[] = {EIO,    EACCES, EPERM,  ENOENT,    ENOTDIR, EMFILE,
                           ENFILE, EISDIR, ENOSPC, ECANCELED, ELOOP,   1234};

// A file held in memory, read in pieces of varying size. Any call may fail:
// the open and every read from a given byte on with an errno, the close
// after it closed; and the open and reads are now and then interrupted.
class MemoryFileSystem final : public FaultyFileSystem {
public:
    std::string bytes;
    std::uint64_t sizeHint = 0;
    std::uint8_t readPattern = 0;
    std::size_t failReadsFrom = kNever; // reads that start at or past this byte fail
    int readErrno = EIO;

    std::size_t failedAt = kNever; // where a failing read was asked for
    std::size_t offset = 0;
    bool open = false;

    OpenFile openForReading(const char *path) override
    {
        if (std::strcmp(path, kDataFileName) != 0)
            std::abort();
        if (openFails())
            return {};
        open = true;
        offset = 0;
        return {kDescriptor, sizeHint};
    }
    ssize_t read(int fd, void *buffer, std::size_t size) noexcept override
    {
        if (fd != kDescriptor || !open || size == 0)
            std::abort();
        if (readInterrupted())
            return -1;
        if (offset >= failReadsFrom) {
            failedAt = std::min(failedAt, offset);
            errno = readErrno;
            return -1;
        }
        // A short read of 1 to 8 bytes when the pattern's bit for this read
        // is set, a full one otherwise; none reaches past the failing byte.
        std::size_t count = std::min(size, bytes.size() - offset);
        if (readPattern & (1u << (reads % 8)))
            count = std::min<std::size_t>(count, 1 + reads % 8);
        if (failReadsFrom != kNever)
            count = std::min(count, failReadsFrom - offset);
        // As a regular file: a short read stops at the reported size only
        // where the data really ends there, so give one byte more.
        if (count < size && offset + count == sizeHint && offset + count < bytes.size())
            ++count;
        std::memcpy(buffer, bytes.data() + offset, count);
        offset += count;
        return static_cast<ssize_t>(count);
    }
    int close(int fd) override
    {
        if (fd != kDescriptor || !open)
            std::abort();
        open = false;
        return closed(0);
    }
};

void fail(const char *what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

std::size_t bufferSizeOf(unsigned choice)
{
    if (choice < 0x8000)
        return 1 + choice % 200;
    constexpr std::size_t kSizes[] = {
        TextFile::kPieceOfALargeFile,     TextFile::kPieceOfALargeFile + 1,
        TextFile::kDefaultBufferSize - 1, TextFile::kDefaultBufferSize,
        TextFile::kDefaultBufferSize + 1, 3 * TextFile::kDefaultBufferSize};
    return kSizes[choice % std::size(kSizes)];
}

// The scan for LF, CR and 0x1A finds what a loop finds, from each of the
// first bytes of the input.
void checkLineByteScan(const char *begin, const char *stop)
{
    for (const char *from = begin; from != stop && from - begin < 64; ++from) {
        if (firstLineByte(from, stop) != referenceFirstLineByte(from, stop))
            fail("scan for LF, CR and 0x1A");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkLineByteScan(reinterpret_cast<const char *>(data),
                      reinterpret_cast<const char *>(data) + size);
    if (size < kSettingsBytes)
        return 0;
    const std::size_t bufferSize = bufferSizeOf(data[0] | unsigned(data[1]) << 8);
    const std::size_t maxLength = data[2] < 128 ? data[2] % 24 : kMaxLineLength;
    MemoryFileSystem fileSystem;
    fileSystem.readPattern = data[3];
    fileSystem.interruptReadsEvery = data[4] % 8 == 0 ? 0 : 1 + data[4] % 8;
    fileSystem.openInterruptions = (data[4] >> 6) & 3;
    const bool largeStaleSlot = data[4] & 0x20;
    if (data[5] != 0)
        fileSystem.failReadsFrom = data[5] - 1u;
    fileSystem.readErrno = kErrnos[data[6] % std::size(kErrnos)];
    if (data[7] % 4 == 0) // one input in four fails its open
        fileSystem.openErrno = kErrnos[data[7] / 4 % std::size(kErrnos)];
    if (data[8] % 4 == 0) // and one in four its close, an interruption among them
        fileSystem.closeErrno =
            data[8] / 4 % 8 == 0 ? EINTR : kErrnos[data[8] / 4 % std::size(kErrnos)];
    fileSystem.bytes.assign(reinterpret_cast<const char *>(data) + kSettingsBytes,
                            size - kSettingsBytes);
    const std::uint64_t length = fileSystem.bytes.size();
    switch (data[9] % 5) {
    case 0:
        fileSystem.sizeHint = length;
        break;
    case 1:
        fileSystem.sizeHint = 0;
        break; // a /proc file
    case 2:
        fileSystem.sizeHint = length / 2;
        break; // grew since the open
    case 3:
        fileSystem.sizeHint = length * 2 + 100;
        break; // shrank since
    case 4:    // reports far more: room for it is only ever reserved up to the bound
        fileSystem.sizeHint = maxLength < kMaxLineLength ? std::uint64_t(1) << 40 : length;
        break;
    }

    TextFile dataFile(bufferSize, fileSystem);
    arrstr store;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        store[slot] = "old" + std::to_string(slot);
    if (largeStaleSlot)
        store[arrstr::kLastSlot].reserve(kSmallSlotCapacity + 1);
    LineCount count = -1;
    std::string message;
    int code = 0;
    try {
        ReadLines(dataFile, store, count, maxLength);
    } catch (const EInOutError &e) {
        message = e.message();
        code = e.errorCode();
    } catch (const Exception &e) {
        message = e.message();
    }

    // What the reader should have left, given where a read failed, if one did.
    ReferenceRead expected;
    std::string expectedMessage;
    int expectedCode = 0;
    if (fileSystem.openErrno != 0) {
        const EInOutError failure = EInOutError::fromErrno(fileSystem.openErrno);
        expectedMessage = failure.message();
        expectedCode = failure.errorCode();
    } else {
        expected = referenceRead(fileSystem.bytes, fileSystem.failedAt, maxLength);
        using Ending = ReferenceRead::Ending;
        const auto lineCount = LineCount(expected.lines.size());
        if (expected.ending == Ending::ReadFailed) {
            const EInOutError failure = EInOutError::fromErrno(fileSystem.readErrno);
            expectedMessage = failure.message();
            expectedCode = failure.errorCode();
        } else if (expected.ending == Ending::TooManyLines) {
            expectedMessage = tooManyLinesMessage();
        } else if (expected.ending == Ending::LineTooLong) {
            expectedMessage = lineTooLongMessage(lineCount, maxLength);
        } else if (fileSystem.closeErrno != 0 && fileSystem.closeErrno != EINTR) {
            const EInOutError failure = EInOutError::fromErrno(fileSystem.closeErrno);
            expectedMessage = failure.message();
            expectedCode = failure.errorCode();
        }
    }

    if (message != expectedMessage || code != expectedCode)
        fail("message");
    if (count != LineCount(expected.lines.size()))
        fail("line count");
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot) {
        std::string wanted = "old" + std::to_string(slot);
        if (slot <= count)
            wanted = expected.lines[std::size_t(slot - 1)];
        else if (slot == arrstr::kLastSlot && largeStaleSlot)
            wanted.clear(); // never shown: its memory went back
        if (store[slot] != wanted)
            fail("slot text");
    }
    if (largeStaleSlot && count < arrstr::kLastSlot
        && store[arrstr::kLastSlot].capacity() > kSmallSlotCapacity)
        fail("a large slot above the count kept its memory");
    if (fileSystem.open || dataFile.isOpen())
        fail("the file was left open");
    if (fileSystem.closes != (fileSystem.openErrno == 0 ? 1 : 0))
        fail("closes");
    return 0;
}
