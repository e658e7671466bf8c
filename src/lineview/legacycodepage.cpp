// SPDX-License-Identifier: MIT
#include "lineview/legacycodepage.h"

#include "lineview/linecharacters.h"

#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace lineview {

namespace {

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

struct DecoderOfPage {
    int codePage;
    const char *name; // as Qt's decoder (ICU) knows it on Qt 6.4 and later
    int maxBytesPerCharacter;
};

constexpr DecoderOfPage kDecoders[] = {
    {1250, "windows-1250", 1}, {1251, "windows-1251", 1}, {1253, "windows-1253", 1},
    {1254, "windows-1254", 1}, {1255, "windows-1255", 1}, {1256, "windows-1256", 1},
    {1257, "windows-1257", 1}, {1258, "windows-1258", 1}, {874, "windows-874", 1},
    {932, "Shift_JIS", 2},     {936, "GBK", 2},           {949, "windows-949", 2},
    {950, "Big5", 2},
};

// Where the first count code points of text end, in UTF-16 units.
qsizetype unitsOfCharacters(const QString &text, qsizetype count)
{
    qsizetype at = 0;
    for (; count > 0 && at < text.size(); --count)
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return at;
}

} // namespace

LegacyCodePage::LegacyCodePage(int windowsCodePage)
{
    const auto *decoder = std::find_if(
        std::begin(kDecoders), std::end(kDecoders),
        [windowsCodePage](const DecoderOfPage &page) { return page.codePage == windowsCodePage; });
    if (decoder == std::end(kDecoders) || !QStringDecoder(decoder->name).isValid())
        return;
    number_ = decoder->codePage;
    decoderName_ = decoder->name;
    maxBytesPerCharacter_ = decoder->maxBytesPerCharacter;
}

std::size_t LegacyCodePage::bytesLookedAt(qsizetype limit) const
{
    // limit characters take at most this many bytes; one byte more tells
    // whether the line goes on.
    return std::size_t(std::max<qsizetype>(limit, 0)) * std::size_t(maxBytesPerCharacter_) + 1;
}

LegacyCodePage::Decoded LegacyCodePage::decode(std::string_view bytes, qsizetype limit) const
{
    limit = std::max<qsizetype>(limit, 0);
    Decoded shown;
    if (!decoderName_) {
        const std::size_t taken = std::min(bytes.size(), std::size_t(limit));
        shown.text = fromWindows1252(bytes.substr(0, taken));
        shown.characters = qsizetype(taken);
        shown.whole = taken == bytes.size();
        return shown;
    }

    // Cut where limit characters end at the latest, the line has more than
    // limit characters, and those limit are whole ones.
    const std::string_view taken = bytes.substr(0, bytesLookedAt(limit));
    // The line holds no NUL, so a NUL that the decoder gives stands for a
    // byte it rejects.
    QStringDecoder decoder(decoderName_, QStringDecoder::Flag::ConvertInvalidToNull);
    QString text = decoder.decode(QByteArrayView(taken.data(), qsizetype(taken.size())));
    if (taken.size() == bytes.size()) {
        // A lead byte at the line's end waits in the decoder for its second
        // byte; an LF, which no page takes as one, shows it as rejected.
        text += decoder.decode(QByteArrayView("\n", 1));
        if (text.endsWith(u'\n'))
            text.chop(1);
    }
    text.replace(QChar(0), QChar(QChar::ReplacementCharacter));

    const qsizetype characters = characterCount(text);
    if (characters > limit) {
        text.truncate(unitsOfCharacters(text, limit));
        shown.characters = limit;
    } else {
        shown.characters = characters;
        shown.whole = taken.size() == bytes.size();
    }
    shown.text = std::move(text);
    return shown;
}

} // namespace lineview
