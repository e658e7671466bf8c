#pragma once

#include "lines/textfile.h"

#include <cstddef>
#include <optional>

// While it lives, the pointer over the application's windows shows that the
// program is busy: a handler runs on the GUI thread, and the windows take no
// input until it returns.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();

    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

// The data file's system calls, showing the busy pointer once one file has
// given so many bytes that the read lasts long enough to be seen, until the
// file is closed. A read of a few lines costs an addition per read(2) and
// never talks to the display server. A display needs no such pointer: it
// converts no more than the view's capacity.
class BusyWhenLongFileSystem final : public FileSystem {
public:
    // About a hundredth of a second of reading through the 128-byte buffer.
    static constexpr std::size_t kBusyAfterBytes = 1024 * 1024;

    explicit BusyWhenLongFileSystem(FileSystem &system = FileSystem::posix());

    OpenFile openForReading(const char *path) override;
    ssize_t read(int fd, void *buffer, std::size_t size) override;
    int close(int fd) override;

private:
    FileSystem &system_;
    std::size_t bytesOfThisFile_ = 0;
    std::optional<BusyPointer> busy_;
};
