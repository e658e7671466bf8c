#include "showlines.h"

void ShowLines(RichEditStrings &view, const arrstr &lines, LineCount lineCount)
{
    for (int slot = arrstr::kFirstSlot; slot <= lineCount; ++slot)
        view.Add(lines[slot]);
}
