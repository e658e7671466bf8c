#pragma once

#include "lines/linestore.h"
#include "lines/textfile.h"

// The data file, resolved against the working directory at each read.
inline constexpr const char *kDataFileName = "zorvi.txt";

// The store's text for the data file having more lines than slots.
inline constexpr const char *kTooManyLinesMessage =
    "zorvi.txt has more than 5 lines; only the first 5 were read";

// Refills the line store from the data file: lineCount restarts at 0 and
// counts each line before its slot is filled, so after a failure it still
// counts the line that was being read. Raises EInOutError for a failure of the
// file, and ETooManyLines, with five lines stored, when a sixth follows. The
// file is closed on every way out.
void ReadLines(TextFile &dataFile, arrstr &lines, LineCount &lineCount);
