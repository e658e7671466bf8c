#include "lines/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfData = '\x1a';

class PosixFileSystem final : public FileSystem {
public:
    OpenFile openForReading(const char *path) override
    {
        // O_NONBLOCK lets the open of a FIFO without a writer return at once;
        // the FIFO is then refused before any read. For a regular file the
        // flag changes nothing, so it is left set.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            // A socket cannot be opened at all (ENXIO): name it for what it is.
            const int error = errno;
            struct stat info {};
            errno = ::stat(path, &info) == 0 ? refusal(info.st_mode, error) : error;
            return {};
        }
        struct stat info {};
        const int error = ::fstat(fd, &info) != 0 ? errno : refusal(info.st_mode, 0);
        if (error != 0) {
            ::close(fd);
            errno = error;
            return {};
        }
        return {fd, static_cast<std::uint64_t>(info.st_size)};
    }

    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        return ::read(fd, buffer, size);
    }

    int close(int fd) override { return ::close(fd); }

private:
    // Why a file of this kind is not read, or otherwise: only a regular file
    // holds text that ends; a FIFO or device could block or never end.
    static int refusal(mode_t mode, int otherwise)
    {
        if (S_ISREG(mode))
            return otherwise;
        return S_ISDIR(mode) ? EISDIR : EACCES;
    }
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

// Asks for 2 MiB pages over the whole 2 MiB blocks of a large buffer that is
// about to be filled: on a virtual machine each page fault is dear, and a
// 64 MiB line otherwise takes 16,384 of them. Only advice; pages that are
// never written stay out of memory either way.
void preferHugePages(char *buffer, std::size_t size)
{
    constexpr std::uintptr_t kHugePage = 2u << 20;
    if (size < 2 * kHugePage)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t begin = (address + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (address + size) & ~(kHugePage - 1);
    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// Gives target room for exactly capacity bytes. std::string::reserve may
// double instead, past the bound on a line.
void reserveExactly(std::string &target, std::size_t capacity)
{
    std::string grown;
    grown.reserve(capacity);
    preferHugePages(grown.data(), grown.capacity());
    grown.append(target);
    target.swap(grown);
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
    const FileSystem::OpenFile file = fileSystem_.openForReading(name_.c_str());
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT && directoryMissing(name_))
            record(Recorded::Code, InOutCode::InvalidFilename);
        else
            recordErrno(error);
        return;
    }
    fd_ = file.fd;
    sizeHint_ = file.sizeHint;
    bytesRead_ = 0;
    dataEnded_ = false;
}

bool TextFile::fillBuffer()
{
    position_ = end_ = 0;
    if (!isOpen() || dataEnded_)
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
    bytesRead_ += end_;
    // A short read that reaches the size the open reported is the end: the
    // read that would only answer 0 is saved. A full read, or totals that
    // differ (the file grew or shrank, or reports a size it does not hold),
    // prove nothing, and reading goes on until a read returns 0.
    dataEnded_ = count > 0 && end_ < bufferSize_ && bytesRead_ == sizeHint_;
    return count > 0;
}

bool TextFile::atEnd()
{
    if (position_ == end_ && !fillBuffer())
        return true;
    return buffer_[position_] == kEndOfData;
}

// Walks the current line up to its LF or 0x1A, which stay unread, or to the
// end of the data, refilling the buffer as needed. take(begin, stop) gets each
// piece of the line and returns where it stopped: before stop ends the walk
// there.
template <typename Take>
void TextFile::scanLine(Take take)
{
    for (;;) {
        if (position_ == end_ && !fillBuffer())
            return;
        const char *const begin = buffer_.get() + position_;
        const char *const stop = buffer_.get() + end_;
        const char *const lineEnd = lineEndIn(begin, stop);
        const char *const taken = take(begin, lineEnd);
        position_ += static_cast<std::size_t>(taken - begin);
        if (taken != lineEnd || lineEnd != stop)
            return;
    }
}

bool TextFile::readLineText(std::string &target, std::size_t maxLength)
{
    target.clear();
    bool whole = true;
    scanLine([&](const char *begin, const char *stop) {
        const char *const taken = appendText(target, begin, stop, maxLength);
        whole = taken == stop;
        return taken;
    });
    return whole;
}

void TextFile::skipLineEnd()
{
    // After a whole line the LF is next in the buffer: nothing to scan.
    if (position_ == end_ || buffer_[position_] != kLineFeed)
        scanLine([](const char *, const char *stop) { return stop; });
    if (position_ < end_ && buffer_[position_] == kLineFeed)
        ++position_;
}

// Appends the bytes of [begin, stop) to target, leaving out every CR, while
// target is shorter than maxLength. Returns stop, or the first byte of text
// that did not fit (a CR after a full line still vanishes).
const char *TextFile::appendText(std::string &target, const char *begin, const char *stop,
                                 std::size_t maxLength)
{
    while (begin != stop) {
        if (*begin == kCarriageReturn) {
            ++begin;
            continue;
        }
        const auto *carriageReturn = static_cast<const char *>(
            std::memchr(begin, kCarriageReturn, static_cast<std::size_t>(stop - begin)));
        const char *const pieceEnd = carriageReturn ? carriageReturn : stop;
        const std::size_t room = maxLength - target.size();
        if (room == 0)
            return begin;
        const std::size_t count = std::min(static_cast<std::size_t>(pieceEnd - begin), room);
        makeRoom(target, target.size() + count, maxLength);
        target.append(begin, count);
        begin += count;
    }
    return stop;
}

// Makes room in target for needed bytes. Doubling a string on its way to a
// long line touches about twice the line's memory; so once the line is past a
// few tens of KiB and the file's size is known, room for all the file's unread
// bytes is taken at once. Past the known size (a file that grew, or one that
// reports no size) the string doubles. Never more than maxLength.
void TextFile::makeRoom(std::string &target, std::size_t needed, std::size_t maxLength)
{
    if (needed <= target.capacity())
        return;
    if (needed > kReserveRestOfFileFrom && bytesRead_ < sizeHint_) {
        const std::uint64_t unread = (end_ - position_) + (sizeHint_ - bytesRead_);
        const std::uint64_t wanted = std::min<std::uint64_t>(target.size() + unread, maxLength);
        if (wanted >= needed) {
            reserveExactly(target, static_cast<std::size_t>(wanted));
            return;
        }
    }
    reserveExactly(target, std::min(std::max(needed, 2 * target.capacity()), maxLength));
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
    recorded_ = Recorded::Nothing;
}

void TextFile::check()
{
    const Recorded kind = std::exchange(recorded_, Recorded::Nothing);
    if (kind == Recorded::Errno)
        throw EInOutError::fromErrno(recordedValue_);
    if (kind == Recorded::Code)
        throw EInOutError::fromCode(recordedValue_);
}

void TextFile::record(Recorded kind, int value)
{
    recorded_ = kind;
    recordedValue_ = value;
}

void TextFile::recordErrno(int errnoValue)
{
    record(Recorded::Errno, errnoValue);
}
