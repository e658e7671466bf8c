#include "lines/readlines.h"

namespace {

// Reads the lines of an open file into the store; raises on the first failure.
void readOpenFile(TextFile &dataFile, arrstr &lines, LineCount &lineCount)
{
    for (;;) {
        const bool atEnd = dataFile.atEnd();
        dataFile.check();
        if (atEnd)
            return;
        if (lineCount == arrstr::kLastSlot)
            throw ETooManyLines(kTooManyLinesMessage);
        ++lineCount;
        dataFile.readLineText(lines[lineCount]);
        dataFile.skipLineEnd(); // runs even after a failed read, before the check
        dataFile.check();
    }
}

} // namespace

void ReadLines(TextFile &dataFile, arrstr &lines, LineCount &lineCount)
{
    lineCount = 0;
    dataFile.bind(kDataFileName);
    dataFile.openForReading();
    dataFile.check();
    try {
        readOpenFile(dataFile, lines, lineCount);
    } catch (...) {
        // The failure already on its way is the one to report, not the close's.
        dataFile.closeQuietly();
        throw;
    }
    dataFile.close();
    dataFile.check();
}
