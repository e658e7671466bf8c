#pragma once

#include "lines/exceptions.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

// The operating-system calls behind a text file. Tests put a failing one in
// place of the real one: as root, mode bits alone cannot make a read fail.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // A descriptor open for reading only, or -1 with errno set. A directory is
    // refused with EISDIR: Linux would open it, but it holds no text.
    virtual int openForReading(const char *path) = 0;
    // As read(2): the bytes read, 0 at the end, or -1 with errno set.
    virtual ssize_t read(int fd, void *buffer, std::size_t size) = 0;
    // As close(2): 0, or -1 with errno set; the descriptor is gone either way.
    virtual int close(int fd) = 0;

    static FileSystem &posix();
};

// A text file read line by line through a buffer of its own. Operations do not
// raise: like the run-time's text files they record the failure, and check()
// raises it. Positions never depend on the buffer's size.
class TextFile {
public:
    static constexpr std::size_t kDefaultBufferSize = 128;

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
    // 0x1A, which stay unread; every CR is dropped.
    void readLineText(std::string &target);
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
    const std::string &name() const noexcept { return name_; }

private:
    bool fillBuffer();
    void recordErrno(int errnoValue);

    FileSystem &fileSystem_;
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferSize_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    int fd_ = -1;
    std::string name_;
    std::optional<EInOutError> recorded_;
};
