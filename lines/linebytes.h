// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

namespace lines {

// The bytes that end a line's text: LF ends the line, 0x1A the data; a CR is
// left out of the text.
inline constexpr char kLineFeed = '\n';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEndOfData = '\x1a';

// The first LF, CR or 0x1A in [begin, stop), or stop: the bytes at which a
// line's text ends or leaves a byte out. Vectorised, at the widest the
// processor has.
const char *firstLineByte(const char *begin, const char *stop);

// Every width of that scan that this processor runs, narrowest first, so
// that a test checks each of them, not only the one chosen here.
using LineByteScan = const char *(*)(const char *, const char *);
std::vector<LineByteScan> lineByteScansOfThisProcessor();

} // namespace lines
