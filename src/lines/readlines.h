// SPDX-License-Identifier: MIT
#pragma once

#include "lines/linestore.h"
#include "lines/textfile.h"

#include <cstdint>
#include <string>

namespace lines {

// Told by ReadLines of each line the moment it is finished, on the thread
// that reads: the line's text is whole in its slot and the reader never
// touches that slot again in this read, so the receiver may take the text
// (move it out). A line cut short by a failure, a cancelled read or the
// length bound is never told. bytesRead counts the file's bytes read so far,
// past the line's end where a read brought more.
class LineSink {
public:
    virtual void lineFinished(LineCount line, std::string &text, std::uint64_t bytesRead) = 0;

protected:
    ~LineSink() = default;
};

// The data file, resolved against the working directory at each read.
inline constexpr const char *kDataFileName = "zorvi.txt";

// The store's text for the data file having more lines than slots; with five
// slots "zorvi.txt has more than 5 lines; only the first 5 were read".
inline std::string tooManyLinesMessage()
{
    const std::string slotCount = std::to_string(arrstr::kLastSlot);
    return std::string(kDataFileName) + " has more than " + slotCount + " lines; only the first "
           + slotCount + " were read";
}

// A number as every message of the program writes it, the same in every
// locale: 268435456 -> "268,435,456".
std::string withThousandsSeparators(std::uint64_t value);

// The message for a line longer than a slot may hold. Failures are rare:
// their code is built small and kept away from the read loop (cold).
[[gnu::cold]] std::string lineTooLongMessage(LineCount line, std::size_t maxLength);

// Refills the line store from the data file: lineCount restarts at 0 and
// counts each line before its slot is filled, so after a failure it still
// counts the line that was being read. Raises EInOutError for a failure of the
// file; ETooManyLines, with every slot filled, when one more line follows; and
// ELineTooLong, with the line counted and the text of its first maxLength
// bytes stored, when a line holds more bytes (CRs count, though they are
// dropped). The file is closed on every way out, and a large slot above the
// count, whose text is never shown, gives its memory back. A sink, if given,
// is told of each finished line.
void ReadLines(TextFile &dataFile, arrstr &lines, LineCount &lineCount,
               std::size_t maxLength = kMaxLineLength, LineSink *sink = nullptr);

} // namespace lines
