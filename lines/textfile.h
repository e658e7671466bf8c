#pragma once

#include "lines/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

// The operating-system calls behind a text file. Tests put a failing one in
// place of the real one: as root, mode bits alone cannot make a read fail.
class FileSystem {
public:
    // An open file: its descriptor, or -1 with errno set, and its size when
    // the open learnt it (0 when unknown: pipes, devices and /proc files
    // report no size). The size is a hint: the file may grow or shrink after
    // the open, and a full read that reaches it is not the end. But a short
    // read that reaches it is the end of the data, and no read follows: a
    // regular file reads short only at its end. A read that stops short
    // exactly at the reported size must therefore be the last one.
    struct OpenFile {
        int fd = -1;
        std::uint64_t sizeHint = 0;
    };

    virtual ~FileSystem() = default;

    // Opens a regular file for reading only. Anything else is refused without
    // blocking and without a read: a directory with EISDIR (Linux would open
    // it, but it holds no text), a FIFO, socket or device with EACCES.
    virtual OpenFile openForReading(const char *path) = 0;
    // As read(2): the bytes read, 0 at the end, or -1 with errno set.
    virtual ssize_t read(int fd, void *buffer, std::size_t size) = 0;
    // As close(2): 0, or -1 with errno set; the descriptor is gone either way.
    virtual int close(int fd) = 0;

    static FileSystem &posix();
};

// A text file read line by line through a buffer of its own. Operations do not
// raise: they record the failure, and check() raises it, so that a caller
// can run two steps before it checks. Positions never depend on the buffer's
// size.
class TextFile {
public:
    static constexpr std::size_t kDefaultBufferSize = 128;
    // Past this length a growing line reserves room for the rest of the file
    // at once, instead of doubling, so each page of it is brought in once.
    static constexpr std::size_t kReserveRestOfFileFrom = 32 * 1024;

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
    // 0x1A, which stay unread; every CR is dropped. At most maxLength bytes are
    // stored: false when the line holds more, and the first byte that did not
    // fit stays unread.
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

private:
    // What recorded_ holds: an errno, or a code of EInOutError.
    enum class Recorded { Nothing, Errno, Code };

    bool fillBuffer();
    template <typename Take>
    void scanLine(Take take);
    const char *appendText(std::string &target, const char *begin, const char *stop,
                           std::size_t maxLength);
    void makeRoom(std::string &target, std::size_t needed, std::size_t maxLength);
    void record(Recorded kind, int value);
    void recordErrno(int errnoValue);

    FileSystem &fileSystem_;
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferSize_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    int fd_ = -1;
    std::uint64_t sizeHint_ = 0;
    std::uint64_t bytesRead_ = 0;
    bool dataEnded_ = false; // the last read proved the end: no read follows
    std::string name_;
    // The failure recorded since the last check, as numbers: its exception
    // is made only when check() raises it.
    Recorded recorded_ = Recorded::Nothing;
    int recordedValue_ = 0;
};
