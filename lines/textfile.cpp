#include "lines/textfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfData = '\x1a';

class PosixFileSystem final : public FileSystem {
public:
    int openForReading(const char *path) override
    {
        // Non-blocking only for the open itself, so that a FIFO without a
        // writer cannot hang the program; reads block as usual afterwards.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return -1;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)
            || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }

    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        return ::read(fd, buffer, size);
    }

    int close(int fd) override { return ::close(fd); }
};

// The first LF or 0x1A in [begin, stop), or stop. memchr keeps the scan as
// fast as the copy, so a long line costs little more than its reads.
const char *lineEndIn(const char *begin, const char *stop)
{
    const auto *lineFeed = static_cast<const char *>(
        std::memchr(begin, kLineFeed, static_cast<std::size_t>(stop - begin)));
    const char *const limit = lineFeed ? lineFeed : stop;
    const auto *endOfData = static_cast<const char *>(
        std::memchr(begin, kEndOfData, static_cast<std::size_t>(limit - begin)));
    return endOfData ? endOfData : limit;
}

// Appends [begin, stop) to target, leaving out every CR.
void appendWithoutCarriageReturns(std::string &target, const char *begin, const char *stop)
{
    while (begin != stop) {
        const auto *carriageReturn = static_cast<const char *>(
            std::memchr(begin, kCarriageReturn, static_cast<std::size_t>(stop - begin)));
        const char *const pieceEnd = carriageReturn ? carriageReturn : stop;
        target.append(begin, pieceEnd);
        begin = carriageReturn ? carriageReturn + 1 : stop;
    }
}

// True when the directory part of path names no existing directory.
bool directoryMissing(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return ::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

} // namespace

FileSystem &FileSystem::posix()
{
    static PosixFileSystem instance;
    return instance;
}

TextFile::TextFile(std::size_t bufferSize, FileSystem &fileSystem)
    : fileSystem_(fileSystem), bufferSize_(bufferSize)
{
    if (bufferSize_ == 0)
        throw std::invalid_argument("a text file needs a buffer of at least one byte");
    buffer_ = std::make_unique<char[]>(bufferSize_);
}

TextFile::~TextFile()
{
    closeQuietly();
}

void TextFile::bind(std::string name)
{
    closeQuietly();
    name_ = std::move(name);
}

void TextFile::openForReading()
{
    closeQuietly();
    const int fd = fileSystem_.openForReading(name_.c_str());
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && directoryMissing(name_))
            recorded_ = EInOutError::fromCode(InOutCode::InvalidFilename);
        else
            recordErrno(error);
        return;
    }
    fd_ = fd;
}

bool TextFile::fillBuffer()
{
    position_ = end_ = 0;
    if (!isOpen())
        return false;
    ssize_t count;
    do {
        count = fileSystem_.read(fd_, buffer_.get(), bufferSize_);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        recordErrno(errno);
        return false;
    }
    end_ = static_cast<std::size_t>(count);
    return count > 0;
}

bool TextFile::atEnd()
{
    if (position_ == end_ && !fillBuffer())
        return true;
    return buffer_[position_] == kEndOfData;
}

void TextFile::readLineText(std::string &target)
{
    target.clear();
    for (;;) {
        if (position_ == end_ && !fillBuffer())
            return;
        const char *const begin = buffer_.get() + position_;
        const char *const stop = buffer_.get() + end_;
        const char *const lineEnd = lineEndIn(begin, stop);
        appendWithoutCarriageReturns(target, begin, lineEnd);
        position_ += static_cast<std::size_t>(lineEnd - begin);
        if (lineEnd != stop)
            return; // an LF or the 0x1A ends the line and stays unread
    }
}

void TextFile::skipLineEnd()
{
    for (;;) {
        if (position_ == end_ && !fillBuffer())
            return;
        const char *const begin = buffer_.get() + position_;
        const char *const stop = buffer_.get() + end_;
        const char *const lineEnd = lineEndIn(begin, stop);
        position_ += static_cast<std::size_t>(lineEnd - begin);
        if (lineEnd == stop)
            continue;
        if (*lineEnd == kLineFeed)
            ++position_;
        return;
    }
}

void TextFile::close()
{
    position_ = end_ = 0;
    if (!isOpen())
        return;
    const int fd = fd_;
    fd_ = -1;
    if (fileSystem_.close(fd) != 0)
        recordErrno(errno);
}

void TextFile::closeQuietly() noexcept
{
    close();
    recorded_.reset();
}

void TextFile::check()
{
    if (!recorded_)
        return;
    const EInOutError failure = *recorded_;
    recorded_.reset();
    throw failure;
}

void TextFile::recordErrno(int errnoValue)
{
    recorded_ = EInOutError::fromErrno(errnoValue);
}
