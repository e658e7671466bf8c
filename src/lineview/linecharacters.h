// SPDX-License-Identifier: MIT
#pragma once

#include "lineview/legacycodepage.h"

#include <QString>

#include <string_view>

// The characters the view shows for a stored line, whose bytes the store
// keeps as they were read:
// - a line whose bytes are well-formed UTF-8 (plain ASCII is) shows the
//   characters they encode, under every locale;
// - any other line shows in the legacy code page, the one of the user's
//   language (see usercodepage.h): Windows-1252 for a western user (0x80 as
//   "€", 0x93 as "“"), Windows-1251 for a Russian one. A line with one
//   broken sequence is in that code page throughout, never a mix.
// A UTF-8 byte-order mark (EF BB BF) at the start of a line is left out,
// and the line ends at its first NUL byte, as the view receives it.
namespace lineview {

struct LineCharacters {
    QString text;             // at most the limit's count of characters
    qsizetype characters = 0; // text's length in characters (code points)
    bool whole = false;       // text holds all of the line up to its NUL, if any
    bool endsAtNul = false;   // the line holds a NUL, where its text ends
};

// The first limit characters of the line, at most: a view with room for
// fewer need look at no more of a long line. The line is judged by the
// characters looked at: a line longer than limit, which cannot fit anyway,
// by its first limit characters.
LineCharacters charactersOf(std::string_view line, qsizetype limit, const LegacyCodePage &legacy);

// A character (code point) counted once: U+10000 and above are two UTF-16
// units to Qt, and one character to the view.
qsizetype characterCount(QStringView text);

} // namespace lineview
