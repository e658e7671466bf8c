// SPDX-License-Identifier: MIT
#include "lines/textfile.h"

#include "lines/linebytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <utility>

namespace lines {
namespace {

// The first LF or 0x1A in [begin, stop), or stop; CRs are passed over.
const char *lineEndIn(const char *begin, const char *stop)
{
    const auto *lineFeed = static_cast<const char *>(
        std::memchr(begin, kLineFeed, static_cast<std::size_t>(stop - begin)));
    const char *const limit = lineFeed ? lineFeed : stop;
    const auto *endOfData = static_cast<const char *>(
        std::memchr(begin, kEndOfData, static_cast<std::size_t>(limit - begin)));
    return endOfData ? endOfData : limit;
}

// The first byte in [begin, stop) that is not a CR, or stop. A run of CRs
// is skipped eight bytes at a time: a file may hold nothing else.
const char *pastCarriageReturns(const char *begin, const char *stop)
{
    constexpr std::uint64_t kEightCarriageReturns = 0x0d0d0d0d0d0d0d0dull;
    while (stop - begin >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, begin, sizeof eight);
        if (eight != kEightCarriageReturns)
            break;
        begin += 8;
    }
    while (begin != stop && *begin == kCarriageReturn)
        ++begin;
    return begin;
}

// Keeps the text of the line that starts at begin in place, in one pass:
// its bytes up to its LF or 0x1A (or stop) move together over its CRs.
// Returns where the text now ends and where the line's bytes end.
std::pair<char *, char *> keepLineText(char *begin, char *stop)
{
    char *out = begin;
    const char *from = begin;
    for (;;) {
        const char *const found = firstLineByte(from, stop);
        const auto count = static_cast<std::size_t>(found - from);
        if (out != from)
            std::memmove(out, from, count);
        out += count;
        if (found == stop || *found != kCarriageReturn)
            return {out, begin + (found - begin)};
        from = pastCarriageReturns(found, stop);
    }
}

// Gives target room for exactly capacity bytes; target is unchanged when
// the memory is refused. std::string::reserve may double instead, past the
// bound on a line.
void reserveExactly(std::string &target, std::size_t capacity)
{
    std::string grown;
    grown.reserve(capacity);
    grown.append(target);
    target.swap(grown);
}

// Grows target to the first of the capacities that it has or the system
// grants, in the order given. Only the last is what the step needs: room
// asked beyond it is a saving, and its refusal is no failure of the read.
void reserveFirstGranted(std::string &target, std::initializer_list<std::size_t> capacities)
{
    const std::size_t least = *(capacities.end() - 1);
    std::size_t refused = SIZE_MAX;
    for (const std::size_t capacity : capacities) {
        if (capacity < least || capacity >= refused)
            continue;
        if (capacity <= target.capacity())
            return;
        try {
            reserveExactly(target, capacity);
            return;
        } catch (const std::bad_alloc &) {
            if (capacity == least)
                throw;
            refused = capacity;
        }
    }
}

// Memory for a buffer that is about to be written whole.
std::unique_ptr<char[]> bufferOf(std::size_t size)
{
    return std::unique_ptr<char[]>(new char[size]);
}

} // namespace

TextFile::TextFile(std::size_t bufferSize, FileSystem &fileSystem)
    : fileSystem_(fileSystem), bufferSize_(bufferSize),
      pieceSize_(std::min(bufferSize, kPieceOfALargeFile)),
      straightReadMost_(std::max(bufferSize, kStraightReadMost)), bufferCapacity_(bufferSize)
{
    if (bufferSize_ == 0)
        throw std::invalid_argument("a text file needs a buffer of at least one byte");
    buffer_ = bufferOf(bufferSize_);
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
    FileSystem::OpenFile file;
    do {
        file = fileSystem_.openForReading(name_.c_str());
    } while (file.fd < 0 && errno == EINTR);
    if (file.fd < 0) {
        recordErrno(errno);
        return;
    }
    fd_ = file.fd;
    sizeHint_ = file.sizeHint;
    bytesRead_ = 0;
    dataEnded_ = false;
}

std::uint64_t TextFile::unreadBytesKnown() const noexcept
{
    return sizeHint_ > bytesRead_ ? sizeHint_ - bytesRead_ : 0;
}

// A read that returns 0 is the end. So is a short read that reaches the size
// the open reported: the read that would only answer 0 is saved. A full
// read, or totals that differ (the file grew or shrank, or reports a size it
// does not hold), prove nothing, and reading goes on.
void TextFile::noteRead(std::size_t asked, std::size_t got) noexcept
{
    bytesRead_ += got;
    dataEnded_ = got == 0 || (got < asked && bytesRead_ == sizeHint_);
}

bool TextFile::fillBuffer()
{
    position_ = end_ = 0;
    if (!isOpen() || dataEnded_)
        return false;
    // The rest of a file that fits is asked for at once, with room to spare
    // for the short answer that proves the end; a larger file in pieces.
    const std::uint64_t unread = unreadBytesKnown();
    const std::size_t asked =
        unread != 0 && unread < bufferCapacity_ ? bufferCapacity_ : pieceSize_;
    ssize_t count;
    do {
        count = fileSystem_.read(fd_, buffer_.get(), asked);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        recordErrno(errno);
        return false;
    }
    end_ = static_cast<std::size_t>(count);
    noteRead(asked, end_);
    return count > 0;
}

// Puts the bytes that follow a line read straight into its slot back in
// front of the buffer, where the next steps look for them.
void TextFile::keepInBuffer(const char *begin, std::size_t count)
{
    if (count > bufferCapacity_) {
        buffer_ = bufferOf(count);
        bufferCapacity_ = count;
    }
    std::memcpy(buffer_.get(), begin, count);
    position_ = 0;
    end_ = count;
}

// Gives a line longer than a piece room for least bytes at the least,
// wanted if it can. It first asks for what the file's size says the line may
// still take, so that a long line of known size is never regrown (and the
// memory of a long read stays that of its line); but that is only a saving,
// and when it is refused the slot doubles. Never more than maxLength.
void TextFile::makeRoomForLongLine(std::string &target, std::size_t least, std::size_t wanted,
                                   std::size_t maxLength)
{
    if (wanted <= target.capacity())
        return;
    const std::size_t doubled = std::min(std::max(wanted, 2 * target.capacity()), maxLength);
    std::size_t ahead = 0;
    if (const std::uint64_t unreadInFile = unreadBytesKnown(); unreadInFile != 0) {
        const std::uint64_t unread = (end_ - position_) + unreadInFile;
        ahead = static_cast<std::size_t>(
            std::min<std::uint64_t>(target.size() + unread + 1, maxLength));
    }
    reserveFirstGranted(target, {ahead, doubled, wanted, least});
}

// Reads the next bytes of a long line straight into its slot, without a
// second buffer: they land after its text, lose their CRs in place, and
// whatever follows the line's end is put back in the buffer. No byte past
// the bound on a line is read into the slot. False when the read failed
// (recorded) or found the end.
bool TextFile::readStraightInto(std::string &target, std::size_t &lineBytes, std::size_t maxLength)
{
    // The rest of a file that a read of the most takes is asked for at once,
    // with the byte more that proves its end; more is read in reads of the
    // most, each scanned while it is still in the processor's cache.
    std::size_t asked = straightReadMost_;
    if (const std::uint64_t unread = unreadBytesKnown(); unread != 0 && unread < straightReadMost_)
        asked = static_cast<std::size_t>(unread + 1);
    asked = std::min(asked, maxLength - lineBytes);
    const std::size_t text = target.size();
    makeRoomForLongLine(target, text + std::min(asked, pieceSize_), text + asked, maxLength);
    asked = std::min(asked, target.capacity() - text);

    // The bytes land in the slot's memory as they are, never filled first.
    ssize_t count = 0;
    int error = 0;
    target.resize_and_overwrite(text + asked, [&](char *data, std::size_t) noexcept {
        do {
            count = fileSystem_.read(fd_, data + text, asked);
        } while (count < 0 && errno == EINTR);
        if (count < 0)
            error = errno;
        return count > 0 ? text + static_cast<std::size_t>(count) : text;
    });
    if (error != 0) {
        recordErrno(error);
        return false;
    }
    const auto got = static_cast<std::size_t>(count);
    noteRead(asked, got);

    char *const begin = target.data() + text;
    char *const stop = begin + got;
    const auto [textEnd, lineEnd] = keepLineText(begin, stop);
    lineBytes += static_cast<std::size_t>(lineEnd - begin);
    const auto textLength = static_cast<std::size_t>(textEnd - target.data());
    try {
        if (lineEnd != stop) // nothing after a 0x1A is ever needed
            keepInBuffer(lineEnd,
                         *lineEnd == kEndOfData ? 1 : static_cast<std::size_t>(stop - lineEnd));
    } catch (...) {
        target.resize(textLength);
        throw;
    }
    target.resize(textLength);
    return got != 0;
}

bool TextFile::atEnd()
{
    if (position_ == end_ && !fillBuffer())
        return true;
    return buffer_[position_] == kEndOfData;
}

bool TextFile::readLineText(std::string &target, std::size_t maxLength)
{
    target.clear();
    std::size_t lineBytes = 0; // every byte of the line so far, CRs included
    for (;;) {
        if (position_ == end_) {
            if (lineBytes >= pieceSize_ && lineBytes < maxLength && isOpen() && !dataEnded_) {
                if (!readStraightInto(target, lineBytes, maxLength))
                    return true;
                continue;
            }
            if (!fillBuffer())
                return true;
        }
        // The line's bytes in the buffer, a run of text and a run of CRs at a
        // time, until its LF or 0x1A, which stay unread.
        const char *const stop = buffer_.get() + end_;
        while (position_ != end_) {
            const char *const begin = buffer_.get() + position_;
            const char *const found = firstLineByte(begin, stop);
            const auto count = static_cast<std::size_t>(found - begin);
            if (count > maxLength - lineBytes) { // the first byte past the bound stays unread
                const std::size_t room = maxLength - lineBytes;
                target.append(begin, room);
                position_ += room;
                return false;
            }
            if (found == stop && lineBytes + count >= pieceSize_)
                makeRoomForLongLine(target, target.size() + count, target.size() + count,
                                    maxLength);
            target.append(begin, count);
            position_ += count;
            lineBytes += count;
            if (found == stop)
                break;
            if (*found != kCarriageReturn)
                return true;
            const auto carriageReturns =
                static_cast<std::size_t>(pastCarriageReturns(found, stop) - found);
            if (carriageReturns > maxLength - lineBytes) { // every CR counts toward the bound
                position_ += maxLength - lineBytes;
                return false;
            }
            position_ += carriageReturns;
            lineBytes += carriageReturns;
        }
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
        if (lineEnd != stop)
            break;
    }
    if (buffer_[position_] == kLineFeed)
        ++position_;
}

int TextFile::closeDescriptor() noexcept
{
    position_ = end_ = 0;
    // A buffer grown for the lines after a long one goes back to its size.
    if (bufferCapacity_ > bufferSize_) {
        if (auto *smaller = new (std::nothrow) char[bufferSize_]) {
            buffer_.reset(smaller);
            bufferCapacity_ = bufferSize_;
        }
    }
    if (!isOpen())
        return 0;
    const int fd = fd_;
    fd_ = -1;
    // An interrupted close has closed the descriptor all the same (Linux).
    if (fileSystem_.close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

void TextFile::close()
{
    if (const int error = closeDescriptor())
        recordErrno(error);
}

void TextFile::closeQuietly() noexcept
{
    closeDescriptor();
    failed_ = false;
}

void TextFile::check()
{
    if (!std::exchange(failed_, false))
        return;
    throw EInOutError::fromErrno(failedErrno_);
}

void TextFile::recordErrno(int errnoValue)
{
    failed_ = true;
    failedErrno_ = errnoValue;
}

} // namespace lines
