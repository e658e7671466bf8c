#include "textfile.h"

#include <algorithm>
#include <cerrno>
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
        const char *cursor = begin;
        while (cursor != stop && *cursor != kLineFeed && *cursor != kEndOfData
               && *cursor != kCarriageReturn)
            ++cursor;
        target.append(begin, cursor);
        position_ += static_cast<std::size_t>(cursor - begin);
        if (cursor == stop)
            continue;
        if (*cursor != kCarriageReturn)
            return; // LF or 0x1A: the line ends here, the byte stays unread
        ++position_;
    }
}

void TextFile::skipLineEnd()
{
    for (;;) {
        if (position_ == end_ && !fillBuffer())
            return;
        const char *const begin = buffer_.get() + position_;
        const char *const stop = buffer_.get() + end_;
        const char *const found = std::find_if(begin, stop, [](char byte) {
            return byte == kLineFeed || byte == kEndOfData;
        });
        position_ += static_cast<std::size_t>(found - begin);
        if (found == stop)
            continue;
        if (*found == kLineFeed)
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
