// SPDX-License-Identifier: MIT
#include "lines/readlines.h"

namespace lines {
namespace {

// Why the reading of an open file stopped, short of a failure of the file.
enum class Stop { AtEnd, LineAfterTheLastSlot, LineTooLong };

// Reads the lines of an open file into the store; raises a failure of the
// file at once. A line after the last slot or past the bound is only said:
// ReadLines raises it once the file is closed and nothing is left to undo.
Stop readOpenFile(TextFile &dataFile, arrstr &lines, LineCount &lineCount, std::size_t maxLength,
                  LineSink *sink)
{
    for (;;) {
        const bool atEnd = dataFile.atEnd();
        dataFile.check();
        if (atEnd)
            return Stop::AtEnd;
        if (lineCount == arrstr::kLastSlot)
            return Stop::LineAfterTheLastSlot;
        ++lineCount;
        std::string &slot = lines[lineCount];
        const bool whole = dataFile.readLineText(slot, maxLength);
        releaseSpareRoom(slot);
        if (!whole) // the rest of the line is never read: it may not end
            return Stop::LineTooLong;
        dataFile.skipLineEnd(); // runs even after a failed read, before the check
        dataFile.check();
        // Its LF, the 0x1A or the end of the file has been read: it is whole.
        if (sink)
            sink->lineFinished(lineCount, slot, dataFile.bytesRead());
    }
}

// However a read ends, the slots above its count are never shown: a large
// one gives its memory back.
class StaleSlotsRelease {
public:
    StaleSlotsRelease(arrstr &lines, const LineCount &lineCount)
        : lines_(lines), lineCount_(lineCount)
    {}
    ~StaleSlotsRelease() { releaseSlotsAbove(lines_, lineCount_); }

    StaleSlotsRelease(const StaleSlotsRelease &) = delete;
    StaleSlotsRelease &operator=(const StaleSlotsRelease &) = delete;

private:
    arrstr &lines_;
    const LineCount &lineCount_;
};

// Reads the file into the store and closes it on every way out. A failure of
// the file is raised; the stops short of one are returned.
Stop readAndClose(TextFile &dataFile, arrstr &lines, LineCount &lineCount, std::size_t maxLength,
                  LineSink *sink)
{
    lineCount = 0;
    const StaleSlotsRelease release(lines, lineCount);
    dataFile.bind(kDataFileName);
    dataFile.openForReading();
    dataFile.check();
    Stop stop = Stop::AtEnd;
    try {
        stop = readOpenFile(dataFile, lines, lineCount, maxLength, sink);
    } catch (...) {
        // The failure already on its way is the one to report, not the close's.
        dataFile.closeQuietly();
        throw;
    }
    if (stop == Stop::AtEnd) {
        dataFile.close();
        dataFile.check();
    } else {
        dataFile.closeQuietly();
    }
    return stop;
}

} // namespace

std::string withThousandsSeparators(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (auto at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

std::string lineTooLongMessage(LineCount line, std::size_t maxLength)
{
    const std::string bytes = withThousandsSeparators(maxLength);
    return std::string(kDataFileName) + " line " + std::to_string(line) + " is longer than " + bytes
           + " bytes; only its first " + bytes + " were read";
}

void ReadLines(TextFile &dataFile, arrstr &lines, LineCount &lineCount, std::size_t maxLength,
               LineSink *sink)
{
    // Raised here, where nothing is left to undo on the way out: an exception
    // that passes a frame with a cleanup costs more than the read it ends.
    switch (readAndClose(dataFile, lines, lineCount, maxLength, sink)) {
    case Stop::AtEnd:
        return;
    case Stop::LineAfterTheLastSlot:
        throw ETooManyLines(tooManyLinesMessage());
    case Stop::LineTooLong:
        throw ELineTooLong(lineTooLongMessage(lineCount, maxLength));
    }
}

} // namespace lines
