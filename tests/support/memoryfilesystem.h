// SPDX-License-Identifier: MIT
#pragma once

#include "lines/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

// A data file held in memory that reads as a regular file does: every read
// is full but the one that reaches the end of its bytes. Past them a read
// answers the end, or fails with endErrno where one is given (a file that
// fails inside). The open reports sizeHint, which may differ from the bytes
// served (a file that grew or shrank since), 0 for a size it does not know.
// Counts the reads since the last open.
class MemoryFileSystem final : public lines::FileSystem {
public:
    static constexpr int kDescriptor = 1 << 21; // never a real one

    explicit MemoryFileSystem(std::string content = {}, int endError = 0)
        : bytes(std::move(content)), endErrno(endError)
    {}

    std::string bytes;
    int endErrno = 0;           // a read past the bytes fails with it; 0: none
    std::uint64_t sizeHint = 0; // what the open reports; 0: unknown
    int reads = 0;

    OpenFile openForReading(const char *) override
    {
        offset_ = 0;
        reads = 0;
        return {kDescriptor, sizeHint};
    }
    ssize_t read(int fd, void *buffer, std::size_t size) noexcept override
    {
        ++reads;
        if (fd != kDescriptor) {
            errno = EBADF;
            return -1;
        }
        if (offset_ == bytes.size() && endErrno != 0) {
            errno = endErrno;
            return -1;
        }
        const std::size_t count = std::min(size, bytes.size() - offset_);
        std::memcpy(buffer, bytes.data() + offset_, count);
        offset_ += count;
        return ssize_t(count);
    }
    int close(int) override { return 0; }

private:
    std::size_t offset_ = 0;
};
