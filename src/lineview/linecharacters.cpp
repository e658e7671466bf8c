// SPDX-License-Identifier: MIT
#include "lineview/linecharacters.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lineview {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The start of a line read as UTF-8: up to limit characters, its first NUL
// or its end, whichever comes first.
struct Utf8Start {
    bool wellFormed = true;
    std::size_t bytes = 0;    // the bytes of the characters read
    qsizetype characters = 0; // and how many they are
    bool atNul = false;       // a NUL ended it
};

// True when the eight bytes hold a byte above 0x7F or a NUL.
bool anyNotPlainAscii(std::uint64_t eight)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    return ((eight & highs) | ((eight - ones) & ~eight & highs)) != 0;
}

Utf8Start readUtf8(std::string_view line, qsizetype limit)
{
    Utf8Start start;
    const auto *const begin = reinterpret_cast<const unsigned char *>(line.data());
    const auto *at = begin;
    const auto *const end = begin + line.size();
    qsizetype characters = 0;
    while (at < end && characters < limit) {
        // Plain ASCII, the most common text, eight bytes at a time.
        while (end - at >= 8 && limit - characters >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, at, sizeof eight);
            if (anyNotPlainAscii(eight))
                break;
            at += 8;
            characters += 8;
        }
        if (at == end || characters == limit)
            break;
        const unsigned lead = *at;
        if (lead == 0) {
            start.atNul = true;
            break;
        }
        // The bytes that may follow each lead byte, as the Unicode standard
        // lists them: the narrow ranges after E0, ED, F0 and F4 leave out the
        // overlong forms, the surrogates and what lies above U+10FFFF.
        int following = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead < 0x80) {
            following = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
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
            start.wellFormed = false;
            return start;
        }
        if (end - at <= following) { // cut off by the line's end
            start.wellFormed = false;
            return start;
        }
        for (int i = 1; i <= following; ++i) {
            if (at[i] < low || at[i] > high) {
                start.wellFormed = false;
                return start;
            }
            low = 0x80;
            high = 0xBF;
        }
        at += 1 + following;
        ++characters;
    }
    start.bytes = std::size_t(at - begin);
    start.characters = characters;
    return start;
}

} // namespace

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

LineCharacters charactersOf(std::string_view line, qsizetype limit, const LegacyCodePage &legacy)
{
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    limit = std::max<qsizetype>(limit, 0);

    LineCharacters shown;
    const Utf8Start utf8 = readUtf8(line, limit);
    if (utf8.wellFormed) {
        // Only the first byte-order mark is left out: a second one is a
        // character of the line, which QString::fromUtf8 would drop too.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        shown.text = decoder.decode(QByteArrayView(line.data(), qsizetype(utf8.bytes)));
        shown.characters = utf8.characters;
        shown.endsAtNul = utf8.atNul;
        shown.whole = utf8.atNul || utf8.bytes == line.size();
        return shown;
    }
    // Of a long line, only the part that can show is looked at.
    const std::size_t nul = line.substr(0, legacy.bytesLookedAt(limit)).find('\0');
    if (nul != std::string_view::npos) {
        line = line.substr(0, nul);
        shown.endsAtNul = true;
    }
    LegacyCodePage::Decoded decoded = legacy.decode(line, limit);
    shown.text = std::move(decoded.text);
    shown.characters = decoded.characters;
    shown.whole = decoded.whole;
    return shown;
}

} // namespace lineview
