// SPDX-License-Identifier: MIT
#pragma once

#include "lines/linestore.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// The first LF, CR or 0x1A in [begin, stop), or stop, a byte at a time.
inline const char *referenceFirstLineByte(const char *begin, const char *stop)
{
    while (begin != stop && *begin != '\n' && *begin != '\r' && *begin != '\x1a')
        ++begin;
    return begin;
}

// The reader's rules, written as plainly as possible: data ends at the first
// 0x1A, CRs vanish, LF ends a line, and a last line needs at least one byte.
inline std::vector<std::string> referenceSplit(const std::string &bytes)
{
    const std::string data = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        const std::size_t lf = data.find('\n', start);
        std::string line =
            data.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        std::erase(line, '\r');
        lines.push_back(line);
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    return lines;
}

// What a read of the data file should leave, found by walking the file one
// byte at a time through the reader's steps: the end test, the line's text,
// the skip of its end, and the check after each.
struct ReferenceRead {
    enum class Ending { Done, ReadFailed, TooManyLines, LineTooLong };
    Ending ending = Ending::Done;
    std::vector<std::string> lines; // the texts of slots 1 to the count
};

// bytes: the file; every read from byte failAt on fails; at most maxLength
// bytes of a line, CRs included; at most one line per slot.
inline ReferenceRead referenceRead(const std::string &bytes, std::size_t failAt,
                                   std::size_t maxLength)
{
    constexpr int kEnd = -1;
    constexpr int kFailure = -2;
    const auto byteAt = [&](std::size_t at) {
        if (at >= failAt)
            return kFailure;
        if (at >= bytes.size())
            return kEnd;
        return int(static_cast<unsigned char>(bytes[at]));
    };
    ReferenceRead read;
    std::size_t at = 0;
    for (;;) {
        int byte = byteAt(at);
        if (byte == kFailure) {
            read.ending = ReferenceRead::Ending::ReadFailed;
            return read;
        }
        if (byte == kEnd || byte == 0x1a)
            return read;
        if (read.lines.size() == std::size_t(arrstr::kLastSlot)) {
            read.ending = ReferenceRead::Ending::TooManyLines;
            return read;
        }
        std::string &line = read.lines.emplace_back();
        bool failed = false;
        for (std::size_t lineBytes = 0;; ++lineBytes, ++at) {
            byte = byteAt(at);
            if (byte == kFailure) {
                failed = true;
                break;
            }
            if (byte == kEnd || byte == '\n' || byte == 0x1a)
                break;
            if (lineBytes == maxLength) {
                read.ending = ReferenceRead::Ending::LineTooLong;
                return read;
            }
            if (byte != '\r')
                line += char(byte);
        }
        for (;;) { // the skip runs even after a failed read
            byte = byteAt(at);
            if (byte == kFailure) {
                failed = true;
                break;
            }
            if (byte == kEnd || byte == 0x1a)
                break;
            ++at;
            if (byte == '\n')
                break;
        }
        if (failed) {
            read.ending = ReferenceRead::Ending::ReadFailed;
            return read;
        }
    }
}
