// SPDX-License-Identifier: MIT
#include "lineview/viewtext.h"

#include "lineview/linecharacters.h"

namespace lineview {

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kBeginningOfFrame = 0xFDD0;
constexpr char16_t kEndOfFrame = 0xFDD1;

bool needsChange(char16_t unit)
{
    return unit == u'\r' || unit == u'\n' || unit == kLineSeparator || unit == kBeginningOfFrame
           || unit == kEndOfFrame;
}

} // namespace

QString asViewText(QString text)
{
    const char16_t *const units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && !needsChange(units[first]))
        ++first;
    if (first == size)
        return text; // the common case: nothing to change, nothing copied

    // Changed in place: a CR LF pair becomes one break, so the text only
    // shrinks.
    char16_t *const out = reinterpret_cast<char16_t *>(text.data());
    qsizetype written = first;
    for (qsizetype at = first; at < size; ++at) {
        const char16_t unit = out[at];
        switch (unit) {
        case u'\r':
            if (at + 1 < size && out[at + 1] == u'\n')
                ++at;
            out[written++] = kParagraphSeparator;
            break;
        case u'\n':
        case kLineSeparator:
            out[written++] = kParagraphSeparator;
            break;
        case kBeginningOfFrame:
        case kEndOfFrame:
            out[written++] = QChar::ReplacementCharacter;
            break;
        default:
            out[written++] = unit;
        }
    }
    text.truncate(written);
    return text;
}

qint64 viewLength(QStringView text)
{
    return characterCount(text) + text.count(QChar(QChar::ParagraphSeparator));
}

} // namespace lineview
