// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Text on its way into the view, from a stored line, the clipboard, a key or
// an input method, as the view holds and counts it. Qt's text engine turns a
// few characters into paragraph breaks of its own; left as they are, such a
// character would count one where the view shows a break of two, and the
// view would lose count of its text.
namespace lineview {

// text with every line break (CR LF, CR, LF, U+2028, U+2029) as one paragraph
// break, the view's CR LF, and each character the text engine keeps for
// itself (U+FDD0 and U+FDD1, the marks of its frames) as U+FFFD. Every other
// character stays as it is.
QString asViewText(QString text);

// The length of text that asViewText gave, in the view's characters: a
// paragraph break counts two, a character above U+FFFF one.
qint64 viewLength(QStringView text);

} // namespace lineview
