// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string_view>

// A Windows code page that shows the bytes of a line that is not UTF-8.
// 1252 is the program's own table: its five undefined bytes (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) show as the control characters of the same number.
// Every other page comes from Qt's decoder of that name, through the ICU
// that Qt links; a byte or pair that the page leaves undefined shows as
// U+FFFD, one for each byte or pair the decoder rejects. A double-byte page
// (932, 936, 949, 950) never shows half of a pair: a lead byte without its
// second byte, at the line's end too, is one U+FFFD.
namespace lineview {

class LegacyCodePage {
public:
    // A page whose decoder this system lacks falls back to 1252, so that a
    // line always shows.
    explicit LegacyCodePage(int windowsCodePage);

    int number() const { return number_; }

    // How many bytes of a line decode looks at, at most, for limit characters.
    std::size_t bytesLookedAt(qsizetype limit) const;

    struct Decoded {
        QString text;
        qsizetype characters = 0; // text's length in code points
        bool whole = false;       // all of the bytes shown
    };
    // The first limit characters of bytes, whole characters only; bytes hold
    // no NUL. No more of bytes is decoded than limit characters can take.
    Decoded decode(std::string_view bytes, qsizetype limit) const;

private:
    int number_ = 1252;
    const char *decoderName_ = nullptr; // none: the program's own 1252
    int maxBytesPerCharacter_ = 1;
};

} // namespace lineview
