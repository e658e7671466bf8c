// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace lines {

// The operating-system calls behind the data file: the one seam between the
// reader and the system. Tests put a failing or generated file in place of
// the real one (as root, mode bits alone cannot make a read fail), and the
// window wraps it to watch a read's progress or to end it early.
//
// A plain interface of three calls, each as its system call answers (a read
// never raises: it lands straight in a line's memory, where nothing may
// unwind):
//   - openForReading: the open file, or fd -1 with errno set;
//   - read: the bytes read, 0 at the end, or -1 with errno set;
//   - close: 0, or -1 with errno set; the descriptor is gone either way.
// EINTR from any of them is not a failure of the file: the reader asks again
// (open, read) or takes the file as closed (close). Any other errno ends the
// read with that error, so a wrapper that ends a read early answers -1 with
// an errno of its own choosing (ECANCELED, for instance), never EINTR.
class FileSystem {
public:
    // An open file: its descriptor, or -1 with errno set, and its size when
    // the open learnt it (0 when unknown: /proc files report no size). The
    // size is a hint: the file may grow or shrink after the open, and a full
    // read that reaches it is not the end. But a short read that reaches it
    // is the end of the data, and no read follows: a regular file reads short
    // only at its end. A read that stops short exactly at the reported size
    // must therefore be the last one.
    struct OpenFile {
        int fd = -1;
        std::uint64_t sizeHint = 0;
    };

    virtual ~FileSystem() = default;

    // Opens a regular file for reading only; never creates, truncates or
    // writes it. Anything else is refused before it is opened, so that
    // refusing it has no effect on it: a directory with EISDIR (Linux would
    // open it, but it holds no text); a FIFO, socket or device with EACCES.
    virtual OpenFile openForReading(const char *path) = 0;
    virtual ssize_t read(int fd, void *buffer, std::size_t size) noexcept = 0;
    virtual int close(int fd) = 0;

    // The system's own calls.
    static FileSystem &posix();
};

} // namespace lines
