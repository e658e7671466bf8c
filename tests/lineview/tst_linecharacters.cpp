// SPDX-License-Identifier: MIT
// The characters a stored line shows as: UTF-8 where its bytes are
// well-formed UTF-8, Windows-1252 byte for byte otherwise.
#include "lineview/linecharacters.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::string_view viewOf(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

constexpr qsizetype kNoLimit = 1 << 20;

} // namespace

class TestLineCharacters : public QObject {
    Q_OBJECT

private slots:
    void charactersOf_data();
    void charactersOf();
};

void TestLineCharacters::charactersOf_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("endsAtNul");

    // Well-formed UTF-8: the characters it encodes.
    QTest::newRow("ASCII") << "plain text"_ba << kNoLimit << u"plain text"_s << true << false;
    QTest::newRow("empty") << QByteArray() << kNoLimit << QString() << true << false;
    QTest::newRow("two-byte characters")
        << "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln"_ba << kNoLimit << u"Grüße aus Köln"_s << true << false;
    QTest::newRow("Cyrillic") << "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"_ba << kNoLimit
                              << u"Привет"_s << true << false;
    QTest::newRow("three-byte characters") << "\xe2\x82\xac 5 \xe2\x98\x83"_ba << kNoLimit
                                           << u"€ 5 ☃"_s << true << false;
    QTest::newRow("four-byte character") << "\xf0\x9f\x98\x80"_ba << kNoLimit << u"😀"_s << true << false;
    QTest::newRow("highest character, U+10FFFF") << "\xf4\x8f\xbf\xbf"_ba << kNoLimit
                                                 << QString::fromUcs4(U"\U0010FFFF") << true << false;

    // Anything else: one Windows-1252 character per byte.
    QTest::newRow("Latin-1 letters") << "caf\xe9 \xff"_ba << kNoLimit << u"café ÿ"_s << true << false;
    QTest::newRow("euro sign and curly quotes")
        << "\x80 \x93" "quoted\x94 \x85"_ba << kNoLimit << u"€ “quoted” …"_s << true << false;
    QTest::newRow("the bytes Windows-1252 leaves undefined")
        << "\x81\x8d\x8f\x90\x9d"_ba << kNoLimit << u"\u0081\u008d\u008f\u0090\u009d"_s << true << false;
    QTest::newRow("the letters and signs among 0x80-0x9F")
        << "\x8a\x8c\x8e\x9a\x9c\x9e\x9f\x83\x88\x98\x99"_ba << kNoLimit << u"ŠŒŽšœžŸƒˆ˜™"_s
        << true << false;
    QTest::newRow("no-break space and soft hyphen") << "a\xa0" "b\xad"_ba << kNoLimit
                                                    << u"a\u00a0b\u00ad"_s << true << false;

    // One broken sequence makes the whole line Windows-1252, never a mix.
    QTest::newRow("UTF-8 with one Latin-1 byte")
        << "Gr\xc3\xbc\xc3\x9f" "e \xe9t\xe9"_ba << kNoLimit << u"GrÃ¼ÃŸe été"_s << true << false;
    QTest::newRow("lone continuation byte") << "a\x80z"_ba << kNoLimit << u"a€z"_s << true << false;
    QTest::newRow("sequence cut off at the line's end") << "caf\xc3"_ba << kNoLimit << u"cafÃ"_s
                                                        << true << false;
    QTest::newRow("lead byte before ASCII") << "\xe2\x82("_ba << kNoLimit << u"â‚("_s << true << false;
    QTest::newRow("overlong two-byte slash") << "\xc0\xaf"_ba << kNoLimit << u"À¯"_s << true << false;
    QTest::newRow("overlong three-byte slash") << "\xe0\x80\xaf"_ba << kNoLimit << u"à€¯"_s
                                               << true << false;
    QTest::newRow("overlong four-byte") << "\xf0\x8f\xbf\xbf"_ba << kNoLimit << u"ð\u008f¿¿"_s
                                        << true << false;
    QTest::newRow("encoded surrogate") << "\xed\xa0\x80"_ba << kNoLimit << u"í\u00a0€"_s << true << false;
    QTest::newRow("above U+10FFFF") << "\xf4\x90\x80\x80"_ba << kNoLimit << u"ô\u0090€€"_s
                                    << true << false;
    QTest::newRow("lead byte F5") << "\xf5\x80\x80\x80"_ba << kNoLimit << u"õ€€€"_s << true << false;

    // The byte-order mark is left out; inside a line it is a character.
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf" "abc"_ba << kNoLimit << u"abc"_s << true << false;
    QTest::newRow("byte-order mark before Windows-1252")
        << "\xef\xbb\xbf" "caf\xe9"_ba << kNoLimit << u"café"_s << true << false;
    QTest::newRow("byte-order mark alone") << "\xef\xbb\xbf"_ba << kNoLimit << QString() << true << false;
    QTest::newRow("U+FEFF inside a line") << "a\xef\xbb\xbf" "b"_ba << kNoLimit << u"a\ufeffb"_s
                                          << true << false;

    // The view receives a line up to its first NUL, and judges that part.
    QTest::newRow("NUL ends the line") << "ab\0cd"_ba << kNoLimit << u"ab"_s << true << true;
    QTest::newRow("NUL first") << "\0cd"_ba << kNoLimit << QString() << true << true;
    QTest::newRow("NUL after a long run of ASCII") << "0123456789\0abcdefgh"_ba << kNoLimit
                                                   << u"0123456789"_s << true << true;
    QTest::newRow("Latin-1 letter after a long run of ASCII")
        << "plain words, then caf\xe9"_ba << kNoLimit << u"plain words, then café"_s << true
        << false;
    QTest::newRow("UTF-8 before a NUL, other bytes after it")
        << "K\xc3\xb6ln\0\xff"_ba << kNoLimit << u"Köln"_s << true << true;

    // A limit takes whole characters; a line longer than the limit's bytes
    // can hold is judged by its start.
    QTest::newRow("limit in ASCII") << "abcdef"_ba << qsizetype(4) << u"abcd"_s << false << false;
    QTest::newRow("limit inside a long run of ASCII") << QByteArray(20, 'a') << qsizetype(11)
                                                      << QString(11, u'a') << false << false;
    QTest::newRow("limit exactly the line") << "abcd"_ba << qsizetype(4) << u"abcd"_s << true << false;
    QTest::newRow("limit in emoji") << "\xf0\x9f\x98\x80\xf0\x9f\x98\x81\xf0\x9f\x98\x82"_ba
                                    << qsizetype(2) << u"😀😁"_s << false << false;
    QTest::newRow("limit in Windows-1252") << "\x93" "abc\x94"_ba << qsizetype(3) << u"“ab"_s
                                           << false << false;
    QTest::newRow("broken past the characters the limit takes")
        << QByteArray("\xc3\xbc").repeated(8) + "\xff" << qsizetype(3) << u"üüü"_s << false << false;
    QTest::newRow("broken within the characters the limit takes")
        << QByteArray("\xc3\xbc").repeated(2) + "\xff" << qsizetype(3) << u"Ã¼Ã"_s << false << false;
}

void TestLineCharacters::charactersOf()
{
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, limit);
    QFETCH(QString, shown);
    QFETCH(bool, whole);
    QFETCH(bool, endsAtNul);

    const lineview::LineCharacters characters = lineview::charactersOf(viewOf(line), limit);
    QCOMPARE(characters.text, shown);
    QCOMPARE(characters.characters, qsizetype(shown.toUcs4().size()));
    QCOMPARE(characters.whole, whole);
    QCOMPARE(characters.endsAtNul, endsAtNul);
}

QTEST_APPLESS_MAIN(TestLineCharacters)
#include "tst_linecharacters.moc"
