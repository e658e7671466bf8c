// SPDX-License-Identifier: MIT
#pragma once

#include "lines/linestore.h"
#include "lineview/richedit.h"

// Appends slots 1 to lineCount, in order, each a separate append, to the end
// of the view. A count of 0 or less leaves the view untouched. The first
// append that fails ends the display; the lines before it stay. Either way
// the view then scrolls to bring its end, where the caret stands, into sight.
namespace lineview {

void ShowLines(RichEditStrings &view, const arrstr &lines, LineCount lineCount);

} // namespace lineview
