// SPDX-License-Identifier: MIT
#include "lineview/showlines.h"

// lineCount comes by value: it is taken once, before the first append.
namespace lineview {

void ShowLines(RichEditStrings &view, const arrstr &lines, LineCount lineCount)
{
    if (lineCount < arrstr::kFirstSlot)
        return;
    // Add does not scroll: the view scrolls once, after the last append,
    // whether the display ends or fails.
    try {
        for (LineCount slot = arrstr::kFirstSlot; slot <= lineCount; ++slot)
            view.Add(lines[slot]);
    } catch (...) {
        view.BringEndIntoSight();
        throw;
    }
    view.BringEndIntoSight();
}

} // namespace lineview
