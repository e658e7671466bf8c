// SPDX-License-Identifier: MIT
#include "lineview/usercodepage.h"

#include <algorithm>
#include <cstdlib>

namespace lineview {

namespace {

constexpr int kWestern = 1252;

std::optional<std::string> variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

// A locale name's parts: language[_territory][.codeset][@modifier].
struct LocaleName {
    std::string language;  // lower case; empty when the name is no locale name
    std::string territory; // lower case
    std::string modifier;
};

LocaleName partsOf(std::string_view name)
{
    LocaleName parts;
    const std::size_t languageEnd = std::min(name.find_first_of("_.@"), name.size());
    const std::string_view language = name.substr(0, languageEnd);
    if (language.size() < 2 || language.size() > 3
        || !std::all_of(language.begin(), language.end(), isAsciiLetter))
        return parts; // C, POSIX, a path, or no name at all
    parts.language = lowerAscii(language);
    if (languageEnd < name.size() && name[languageEnd] == '_') {
        const std::string_view rest = name.substr(languageEnd + 1);
        parts.territory =
            lowerAscii(rest.substr(0, std::min(rest.find_first_of(".@"), rest.size())));
    }
    if (const std::size_t at = name.find('@'); at != std::string_view::npos)
        parts.modifier = lowerAscii(name.substr(at + 1));
    return parts;
}

struct LanguagePage {
    const char *language;
    int codePage;
};

// The ANSI code page Windows gives each language whose page is not 1252.
// Serbian and Chinese depend on more than the language; see below.
constexpr LanguagePage kLanguagePages[] = {
    {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250},
    {"ro", 1250}, {"sq", 1250}, {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251},
    {"bg", 1251}, {"mk", 1251}, {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251},
    {"ba", 1251}, {"tg", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254},
    {"he", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"ps", 1256},
    {"ug", 1256}, {"lt", 1257}, {"lv", 1257}, {"et", 1257}, {"vi", 1258}, {"th", 874},
    {"ja", 932},  {"ko", 949},
};

} // namespace

LocaleVariables LocaleVariables::ofThisProcess()
{
    return {variable("LC_ALL"), variable("LC_CTYPE"), variable("LANG")};
}

std::string_view characterLocale(const LocaleVariables &variables)
{
    for (const std::optional<std::string> *value :
         {&variables.lcAll, &variables.lcCtype, &variables.lang}) {
        if (*value && !(*value)->empty())
            return **value;
    }
    return {};
}

int windowsCodePageOfLocale(std::string_view locale)
{
    const LocaleName name = partsOf(locale);
    if (name.language == "sr") // Serbian: Cyrillic, unless written in Latin
        return name.modifier == "latin" ? 1250 : 1251;
    if (name.language == "zh") // Traditional where it is written so
        return name.territory == "tw" || name.territory == "hk" || name.territory == "mo" ? 950
                                                                                          : 936;
    for (const LanguagePage &entry : kLanguagePages)
        if (name.language == entry.language)
            return entry.codePage;
    return kWestern;
}

} // namespace lineview
