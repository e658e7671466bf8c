// SPDX-License-Identifier: MIT
#include "lines/filesystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lines {
namespace {

// Why a file of this kind is not read: only a regular file holds text that
// ends. A FIFO or device could block or never end, and even opening one can
// have effects of its own (a FIFO's waiting writer is let go).
int refusal(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : EACCES;
}

class PosixFileSystem final : public FileSystem {
public:
    OpenFile openForReading(const char *path) override
    {
        // What the name stands for is known before anything opens it.
        struct stat named {};
        if (::stat(path, &named) != 0)
            return {};
        if (const int refused = refusal(named.st_mode)) {
            errno = refused;
            return {};
        }
        // The name may point elsewhere by the time of the open: O_NONBLOCK
        // keeps a FIFO put there from blocking the open, and the open file
        // must be the very file the stat saw.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return {};
        struct stat opened {};
        int error = 0;
        if (::fstat(fd, &opened) != 0)
            error = errno;
        else if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
            error = S_ISDIR(opened.st_mode) ? EISDIR : EACCES;
        else
            error = refusal(opened.st_mode);
        if (error != 0) {
            ::close(fd);
            errno = error;
            return {};
        }
        return {fd, static_cast<std::uint64_t>(opened.st_size)};
    }

    ssize_t read(int fd, void *buffer, std::size_t size) noexcept override
    {
        return ::read(fd, buffer, size);
    }

    int close(int fd) override { return ::close(fd); }
};

} // namespace

FileSystem &FileSystem::posix()
{
    static PosixFileSystem instance;
    return instance;
}

} // namespace lines
