#include "lineview/showlines.h"

// lineCount comes by value: it is taken once, before the first append.
void ShowLines(RichEditStrings &view, const arrstr &lines, LineCount lineCount)
{
    for (LineCount slot = arrstr::kFirstSlot; slot <= lineCount; ++slot)
        view.Add(lines[slot]);
}
