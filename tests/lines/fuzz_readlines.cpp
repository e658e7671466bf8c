// libFuzzer target: ReadLines over an in-memory file, against the reference
// split. The first bytes of an input choose how the file is read (buffer
// size, bound on a line, sizes of the reads, interrupted reads, the size the
// open reports); the rest is the file.

#include "lines/readlines.h"
#include "referencesplit.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kDescriptor = 1000;
constexpr std::size_t kSettingsBytes = 5;

// A file held in memory, read in pieces of varying size; a read now and then
// is interrupted (EINTR), as a signal would.
class MemoryFileSystem final : public FileSystem {
public:
    std::string bytes;
    std::uint8_t readPattern = 0;
    std::uint8_t interruptEvery = 0;
    std::uint64_t sizeHint = 0;
    std::size_t offset = 0;
    unsigned reads = 0;
    bool open = false;

    OpenFile openForReading(const char *) override
    {
        open = true;
        offset = 0;
        return {kDescriptor, sizeHint};
    }
    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        if (fd != kDescriptor || !open)
            std::abort();
        ++reads;
        if (interruptEvery != 0 && reads % (interruptEvery + 1u) == 0) {
            errno = EINTR;
            return -1;
        }
        // A short read of 1 to 8 bytes when the pattern's bit for this read
        // is set, a full one otherwise.
        std::size_t count = std::min(size, bytes.size() - offset);
        if (readPattern & (1u << (reads % 8)))
            count = std::min<std::size_t>(count, 1 + reads % 8);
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
        return 0;
    }
};

void fail(const char *what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < kSettingsBytes)
        return 0;
    const std::size_t bufferSize = 1 + data[0] % 130;
    const std::size_t maxLength = data[1] < 128 ? data[1] % 24 : kMaxLineLength;
    MemoryFileSystem fileSystem;
    fileSystem.readPattern = data[2];
    fileSystem.interruptEvery = data[3] % 8;
    fileSystem.bytes.assign(reinterpret_cast<const char *>(data) + kSettingsBytes,
                            size - kSettingsBytes);
    switch (data[4] % 4) {
    case 0: fileSystem.sizeHint = fileSystem.bytes.size(); break;
    case 1: fileSystem.sizeHint = 0; break; // a pipe or a /proc file
    case 2: fileSystem.sizeHint = fileSystem.bytes.size() / 2; break; // grew since
    case 3: fileSystem.sizeHint = fileSystem.bytes.size() * 2 + 100; break; // shrank since
    }

    // What the reader should give: up to five lines, each within the bound.
    const std::vector<std::string> lines = referenceSplit(fileSystem.bytes);
    LineCount expectedCount = 0;
    std::string expectedMessage;
    for (const std::string &line : lines) {
        if (expectedCount == arrstr::kLastSlot) {
            expectedMessage = kTooManyLinesMessage;
            break;
        }
        ++expectedCount;
        if (line.size() > maxLength) {
            expectedMessage = lineTooLongMessage(expectedCount, maxLength);
            break;
        }
    }

    TextFile dataFile(bufferSize, fileSystem);
    arrstr store;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        store[slot] = "old" + std::to_string(slot);
    LineCount count = -1;
    std::string message;
    try {
        ReadLines(dataFile, store, count, maxLength);
    } catch (const Exception &e) {
        message = e.message();
    }

    if (message != expectedMessage)
        fail("message");
    if (count != expectedCount)
        fail("line count");
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot) {
        const std::string expected = slot <= count
            ? lines[std::size_t(slot - 1)].substr(0, maxLength)
            : "old" + std::to_string(slot);
        if (store[slot] != expected)
            fail("slot text");
    }
    if (fileSystem.open || dataFile.isOpen())
        fail("the file was left open");
    return 0;
}
