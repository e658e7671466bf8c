// SPDX-License-Identifier: MIT
#pragma once

#include "lines/linestore.h"
#include "lines/textfile.h"

namespace lines {

// The data file, resolved against the working directory at each read.
inline constexpr const char *kDataFileName = "zorvi.txt";

// The store's text for the data file having more lines than slots.
inline constexpr const char *kTooManyLinesMessage =
    "zorvi.txt has more than 5 lines; only the first 5 were read";

// The message for a line longer than a slot may hold. Failures are rare:
// their code is built small and kept away from the read loop (cold).
[[gnu::cold]] std::string lineTooLongMessage(LineCount line, std::size_t maxLength);

// Refills the line store from the data file: lineCount restarts at 0 and
// counts each line before its slot is filled, so after a failure it still
// counts the line that was being read. Raises EInOutError for a failure of the
// file; ETooManyLines, with five lines stored, when a sixth follows; and
// ELineTooLong, with the line counted and the text of its first maxLength
// bytes stored, when a line holds more bytes (CRs count, though they are
// dropped). The file is closed on every way out, and a large slot above the
// count, whose text is never shown, gives its memory back.
void ReadLines(TextFile &dataFile, arrstr &lines, LineCount &lineCount,
               std::size_t maxLength = kMaxLineLength);

} // namespace lines
