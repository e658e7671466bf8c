// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Windows code page in which the view shows a line that is not UTF-8:
// the one Windows gives the language of the user's character locale, so
// that a legacy file shows alike for every user of one language (cp1251
// Cyrillic for a Russian user, Shift_JIS for a Japanese one).
namespace lineview {

// The variables that name the character locale, each unset or its value.
struct LocaleVariables {
    std::optional<std::string> lcAll;
    std::optional<std::string> lcCtype;
    std::optional<std::string> lang;

    static LocaleVariables ofThisProcess();
};

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty, the
// order in which POSIX looks for the character category; empty when none is.
std::string_view characterLocale(const LocaleVariables &variables);

// Windows' ANSI code page for the language of a locale name such as
// "ru_RU.UTF-8" or "sr_RS@latin", taken from the name itself: the locale
// need not be installed. 1252 for C, POSIX, a western language, and a name
// that cannot be read.
int windowsCodePageOfLocale(std::string_view locale);

inline int windowsCodePageFor(const LocaleVariables &variables)
{
    return windowsCodePageOfLocale(characterLocale(variables));
}

} // namespace lineview
