// SPDX-License-Identifier: MIT
#pragma once

namespace lines {

// The bytes that end a line's text: LF ends the line, 0x1A the data; a CR is
// left out of the text.
inline constexpr char kLineFeed = '\n';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEndOfData = '\x1a';

// The first LF, CR or 0x1A in [begin, stop), or stop: the bytes at which a
// line's text ends or leaves a byte out.
const char *firstLineByte(const char *begin, const char *stop);

} // namespace lines
