// SPDX-License-Identifier: MIT
#include "lines/linebytes.h"

#include <cstring>
#include <initializer_list>

namespace lines {

// One pass of the C library's memchr per byte, each up to the first found so
// far: memchr is vectorised for every processor, at its widest, and three of
// its passes over bytes still in the cache cost about what one pass of
// hand-written vector compares does (docs/benchmarks.md weighs them).
const char *firstLineByte(const char *begin, const char *stop)
{
    const char *found = stop;
    for (const char byte : {kLineFeed, kCarriageReturn, kEndOfData}) {
        if (const void *at = std::memchr(begin, byte, static_cast<std::size_t>(found - begin)))
            found = static_cast<const char *>(at);
    }
    return found;
}

} // namespace lines
