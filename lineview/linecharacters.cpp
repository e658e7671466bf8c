// SPDX-License-Identifier: MIT
#include "lineview/linecharacters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lineview {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// No character takes more than four bytes of UTF-8.
constexpr std::size_t kLongestSequence = 4;

// Windows-1252 from 0x80 to 0x9F; every other byte is its Latin-1
// character. The five bytes that code page leaves undefined stay the
// control characters of their number, as its own conversion gives them.
constexpr char16_t kWindows1252From0x80[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

QString fromWindows1252(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = value >= 0x80 && value < 0xA0 ? kWindows1252From0x80[value - 0x80] : value;
    }
    return text;
}

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where the character after the first count characters of well-formed
// UTF-8 starts: the length of those count characters in bytes.
std::size_t lengthOfCharacters(std::string_view bytes, qsizetype count)
{
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (!isContinuation(bytes[at]) && count-- == 0)
            return at;
    }
    return bytes.size();
}

} // namespace

bool isWellFormedUtf8(std::string_view bytes, bool endCut)
{
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = at + bytes.size();
    while (at < end) {
        // Plain ASCII, the most common text, eight bytes at a time.
        while (end - at >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, at, sizeof eight);
            if (eight & 0x8080808080808080u)
                break;
            at += 8;
        }
        if (at == end)
            break;
        const unsigned lead = *at++;
        if (lead < 0x80)
            continue;
        // The bytes that may follow each lead byte, as the Unicode standard
        // lists them: the narrow ranges after E0, ED, F0 and F4 leave out the
        // overlong forms, the surrogates and what lies above U+10FFFF.
        int following = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        for (; following > 0; --following) {
            if (at == end)
                return endCut;
            if (*at < low || *at > high)
                return false;
            ++at;
            low = 0x80;
            high = 0xBF;
        }
    }
    return true;
}

qsizetype characterCount(QStringView text)
{
    qsizetype pairs = 0;
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at].isHighSurrogate() && text[at + 1].isLowSurrogate()) {
            ++pairs;
            ++at;
        }
    }
    return text.size() - pairs;
}

LineCharacters charactersOf(std::string_view line, qsizetype limit)
{
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    const auto wanted = std::size_t(std::max<qsizetype>(limit, 0));

    LineCharacters shown;
    // limit characters of UTF-8 lie within this many bytes: past them the
    // line cannot fit anyway, and is not looked at, not even for a NUL.
    const std::size_t lookedAt = wanted * kLongestSequence;
    const std::size_t nul = line.substr(0, lookedAt).find('\0');
    if (nul != std::string_view::npos) {
        line = line.substr(0, nul);
        shown.endsAtNul = true;
    }
    const std::string_view judged = line.substr(0, lookedAt);
    if (isWellFormedUtf8(judged, judged.size() < line.size())) {
        const std::size_t taken = lengthOfCharacters(judged, qsizetype(wanted));
        shown.text = QString::fromUtf8(judged.data(), qsizetype(taken));
        shown.characters = characterCount(shown.text);
        shown.whole = taken == line.size();
    } else {
        const std::size_t taken = std::min(line.size(), wanted);
        shown.text = fromWindows1252(line.substr(0, taken));
        shown.characters = qsizetype(taken);
        shown.whole = taken == line.size();
    }
    return shown;
}

} // namespace lineview
