// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string_view>

// The characters the view shows for a stored line, whose bytes the store
// keeps as they were read. The rule is the same under every locale, so a
// file shows alike for every user:
// - a line whose bytes are well-formed UTF-8 (plain ASCII is) shows the
//   characters they encode;
// - any other line shows each byte as its Windows-1252 character (0x80 as
//   "€", 0x93 as "“"); the five bytes that code page leaves undefined show
//   as the control characters of the same number. A line with one broken
//   sequence is Windows-1252 throughout, never a mix.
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
LineCharacters charactersOf(std::string_view line, qsizetype limit);

// A character (code point) counted once: U+10000 and above are two UTF-16
// units to Qt, and one character to the view.
qsizetype characterCount(QStringView text);

} // namespace lineview
