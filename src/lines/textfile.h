// SPDX-License-Identifier: MIT
#pragma once

#include "lines/exceptions.h"
#include "lines/filesystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lines {

// A text file read line by line. Operations do not raise: they record the
// failure, and check() raises it, so that a caller can run two steps before
// it checks. No result depends on the sizes of the reads.
//
// How much each read asks for follows the work:
//   - A file that fits the buffer is read with one read, which asks for more
//     than the file's size so that its short answer proves the end.
//   - A larger file is read in pieces of at most kPieceOfALargeFile, so that
//     five short lines of a long file cost little more than their bytes.
//   - A line longer than a piece is read straight into its slot's own
//     memory, in reads of kStraightReadMost, and each is scanned while it
//     is still in the processor's cache.
class TextFile {
public:
    // The buffer: a file smaller than this takes one read.
    static constexpr std::size_t kDefaultBufferSize = 64 * 1024;
    static constexpr std::size_t kPieceOfALargeFile = 4 * 1024;
    static constexpr std::size_t kStraightReadMost = 256 * 1024;

    // bufferSize 0 is refused. A test gives a few bytes, so that every kind
    // of line end falls on the edge of a read somewhere.
    explicit TextFile(std::size_t bufferSize = kDefaultBufferSize,
                      FileSystem &fileSystem = FileSystem::posix());
    ~TextFile();

    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;

    // Closes the file if open (quietly) and names the file the next open takes.
    void bind(std::string name);
    // Opens the bound file for reading; never creates, truncates or writes it.
    void openForReading();
    // True when no byte of the data remains: at the physical end or at a 0x1A.
    // May read ahead; a failed read is recorded and answers true.
    bool atEnd();
    // Empties target, then fills it with the current line up to its LF or the
    // 0x1A, which stay unread; every CR is dropped. At most maxLength bytes of
    // the line are taken, CRs included: false when the line holds more, and
    // the first byte that did not fit stays unread.
    bool readLineText(std::string &target, std::size_t maxLength = SIZE_MAX);
    // Consumes everything up to and including the next LF; stops at a 0x1A.
    void skipLineEnd();
    // Closes the file; the file is closed afterwards whatever the outcome.
    void close();
    // Closes the file if it is open and forgets any failure: for leaving on an
    // error that is already on its way.
    void closeQuietly() noexcept;
    // Raises the failure recorded since the last check, and clears it.
    void check();

    bool isOpen() const noexcept { return fd_ >= 0; }
    // The bytes the reads of the file open last have brought so far.
    std::uint64_t bytesRead() const noexcept { return bytesRead_; }

private:
    bool fillBuffer();
    bool readStraightInto(std::string &target, std::size_t &lineBytes, std::size_t maxLength);
    void keepInBuffer(const char *begin, std::size_t count);
    void makeRoomForLongLine(std::string &target, std::size_t least, std::size_t wanted,
                             std::size_t maxLength);
    std::uint64_t unreadBytesKnown() const noexcept;
    void noteRead(std::size_t asked, std::size_t got) noexcept;
    int closeDescriptor() noexcept;
    void recordErrno(int errnoValue);

    FileSystem &fileSystem_;
    const std::size_t bufferSize_;
    const std::size_t pieceSize_;
    const std::size_t straightReadMost_;
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferCapacity_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    int fd_ = -1;
    std::uint64_t sizeHint_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool dataEnded_ = false; // a read proved the end: no read follows
    std::string name_;
    // The failure recorded since the last check, kept as its errno: the
    // exception is made only when check() raises it.
    bool failed_ = false;
    int failedErrno_ = 0;
};

} // namespace lines
