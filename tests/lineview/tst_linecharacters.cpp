// SPDX-License-Identifier: MIT
// The characters a stored line shows as: UTF-8 where its bytes are
// well-formed UTF-8, otherwise the user's legacy code page: Windows-1252
// byte for byte in the first table, each other page in the second.
#include "lineview/linecharacters.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::string_view viewOf(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

constexpr qsizetype kNoLimit = 1 << 20;
constexpr int kWestern = 1252;

} // namespace

class TestLineCharacters : public QObject {
    Q_OBJECT

private slots:
    void charactersOf_data();
    void charactersOf();
    void inTheLegacyCodePage_data();
    void inTheLegacyCodePage();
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
    QTest::newRow("two-byte characters") << "Gr\xc3\xbc\xc3\x9f"
                                            "e aus K\xc3\xb6ln"_ba
                                         << kNoLimit << u"Grüße aus Köln"_s << true << false;
    QTest::newRow("Cyrillic") << "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"_ba << kNoLimit
                              << u"Привет"_s << true << false;
    QTest::newRow("three-byte characters")
        << "\xe2\x82\xac 5 \xe2\x98\x83"_ba << kNoLimit << u"€ 5 ☃"_s << true << false;
    QTest::newRow("four-byte character")
        << "\xf0\x9f\x98\x80"_ba << kNoLimit << u"😀"_s << true << false;
    QTest::newRow("highest character, U+10FFFF")
        << "\xf4\x8f\xbf\xbf"_ba << kNoLimit << QString::fromUcs4(U"\U0010FFFF") << true << false;

    // Anything else: one Windows-1252 character per byte.
    QTest::newRow("Latin-1 letters")
        << "caf\xe9 \xff"_ba << kNoLimit << u"café ÿ"_s << true << false;
    QTest::newRow("euro sign and curly quotes") << "\x80 \x93"
                                                   "quoted\x94 \x85"_ba
                                                << kNoLimit << u"€ “quoted” …"_s << true << false;
    QTest::newRow("the bytes Windows-1252 leaves undefined")
        << "\x81\x8d\x8f\x90\x9d"_ba << kNoLimit << u"\u0081\u008d\u008f\u0090\u009d"_s << true
        << false;
    QTest::newRow("the letters and signs among 0x80-0x9F")
        << "\x8a\x8c\x8e\x9a\x9c\x9e\x9f\x83\x88\x98\x99"_ba << kNoLimit << u"ŠŒŽšœžŸƒˆ˜™"_s << true
        << false;
    QTest::newRow("no-break space and soft hyphen")
        << "a\xa0"
           "b\xad"_ba
        << kNoLimit << u"a\u00a0b\u00ad"_s << true << false;

    // One broken sequence makes the whole line Windows-1252, never a mix.
    QTest::newRow("UTF-8 with one Latin-1 byte") << "Gr\xc3\xbc\xc3\x9f"
                                                    "e \xe9t\xe9"_ba
                                                 << kNoLimit << u"GrÃ¼ÃŸe été"_s << true << false;
    QTest::newRow("lone continuation byte") << "a\x80z"_ba << kNoLimit << u"a€z"_s << true << false;
    QTest::newRow("sequence cut off at the line's end")
        << "caf\xc3"_ba << kNoLimit << u"cafÃ"_s << true << false;
    QTest::newRow("lead byte before ASCII")
        << "\xe2\x82("_ba << kNoLimit << u"â‚("_s << true << false;
    QTest::newRow("overlong two-byte slash")
        << "\xc0\xaf"_ba << kNoLimit << u"À¯"_s << true << false;
    QTest::newRow("overlong three-byte slash")
        << "\xe0\x80\xaf"_ba << kNoLimit << u"à€¯"_s << true << false;
    QTest::newRow("overlong four-byte")
        << "\xf0\x8f\xbf\xbf"_ba << kNoLimit << u"ð\u008f¿¿"_s << true << false;
    QTest::newRow("encoded surrogate")
        << "\xed\xa0\x80"_ba << kNoLimit << u"í\u00a0€"_s << true << false;
    QTest::newRow("above U+10FFFF")
        << "\xf4\x90\x80\x80"_ba << kNoLimit << u"ô\u0090€€"_s << true << false;
    QTest::newRow("lead byte F5") << "\xf5\x80\x80\x80"_ba << kNoLimit << u"õ€€€"_s << true
                                  << false;

    // The byte-order mark is left out; inside a line it is a character.
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf"
                                        "abc"_ba
                                     << kNoLimit << u"abc"_s << true << false;
    QTest::newRow("byte-order mark before Windows-1252") << "\xef\xbb\xbf"
                                                            "caf\xe9"_ba
                                                         << kNoLimit << u"café"_s << true << false;
    QTest::newRow("byte-order mark alone")
        << "\xef\xbb\xbf"_ba << kNoLimit << QString() << true << false;
    QTest::newRow("second byte-order mark is a character")
        << "\xef\xbb\xbf\xef\xbb\xbf"
           "abc"_ba
        << kNoLimit << u"\ufeffabc"_s << true << false;
    QTest::newRow("two byte-order marks alone")
        << "\xef\xbb\xbf\xef\xbb\xbf"_ba << kNoLimit << u"\ufeff"_s << true << false;
    QTest::newRow("U+FEFF inside a line") << "a\xef\xbb\xbf"
                                             "b"_ba
                                          << kNoLimit << u"a\ufeffb"_s << true << false;

    // The view receives a line up to its first NUL, and judges that part.
    QTest::newRow("NUL ends the line") << "ab\0cd"_ba << kNoLimit << u"ab"_s << true << true;
    QTest::newRow("NUL first") << "\0cd"_ba << kNoLimit << QString() << true << true;
    QTest::newRow("NUL after a long run of ASCII")
        << "0123456789\0abcdefgh"_ba << kNoLimit << u"0123456789"_s << true << true;
    QTest::newRow("Latin-1 letter after a long run of ASCII")
        << "plain words, then caf\xe9"_ba << kNoLimit << u"plain words, then café"_s << true
        << false;
    QTest::newRow("NUL in a Windows-1252 line")
        << "caf\xe9\0x"_ba << kNoLimit << u"café"_s << true << true;
    QTest::newRow("NUL right after a Windows-1252 byte")
        << "\x93\0"_ba << kNoLimit << u"“"_s << true << true;
    QTest::newRow("NUL in a Windows-1252 line, right at the limit")
        << "caf\xe9\0x"_ba << qsizetype(4) << u"café"_s << true << true;
    QTest::newRow("UTF-8 before a NUL, other bytes after it")
        << "K\xc3\xb6ln\0\xff"_ba << kNoLimit << u"Köln"_s << true << true;

    // A limit takes whole characters; a line longer than the limit's bytes
    // can hold is judged by its start.
    QTest::newRow("limit in ASCII") << "abcdef"_ba << qsizetype(4) << u"abcd"_s << false << false;
    QTest::newRow("limit inside a long run of ASCII")
        << QByteArray(20, 'a') << qsizetype(11) << QString(11, u'a') << false << false;
    QTest::newRow("limit exactly the line")
        << "abcd"_ba << qsizetype(4) << u"abcd"_s << true << false;
    QTest::newRow("limit in emoji") << "\xf0\x9f\x98\x80\xf0\x9f\x98\x81\xf0\x9f\x98\x82"_ba
                                    << qsizetype(2) << u"😀😁"_s << false << false;
    QTest::newRow("limit in Windows-1252") << "\x93"
                                              "abc\x94"_ba
                                           << qsizetype(3) << u"“ab"_s << false << false;
    QTest::newRow("broken past the characters the limit takes")
        << QByteArray("\xc3\xbc").repeated(8) + "\xff" << qsizetype(3) << u"üüü"_s << false
        << false;
    QTest::newRow("broken within the characters the limit takes")
        << QByteArray("\xc3\xbc").repeated(2) + "\xff" << qsizetype(3) << u"Ã¼Ã"_s << false
        << false;
}

void TestLineCharacters::charactersOf()
{
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, limit);
    QFETCH(QString, shown);
    QFETCH(bool, whole);
    QFETCH(bool, endsAtNul);

    const lineview::LineCharacters characters =
        lineview::charactersOf(viewOf(line), limit, lineview::LegacyCodePage(kWestern));
    QCOMPARE(characters.text, shown);
    QCOMPARE(characters.characters, qsizetype(shown.toUcs4().size()));
    QCOMPARE(characters.whole, whole);
    QCOMPARE(characters.endsAtNul, endsAtNul);
}

void TestLineCharacters::inTheLegacyCodePage_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("whole");

    // One line in each page, in its language. The Windows forms of the pages
    // show in their own characters: 0x80 as the euro sign in 936, A3 E1 in
    // 950, 0x5C as a backslash and the NEC and IBM rows in 932, the extended
    // syllables in 949.
    QTest::newRow("1250 Polish") << 1250 << "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1"_ba
                                 << kNoLimit << u"Zażółć gęślą jaźń"_s << true;
    QTest::newRow("1251 Russian") << 1251 << "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!"_ba
                                  << kNoLimit << u"Привет, мир!"_s << true;
    QTest::newRow("1251 Ukrainian and Serbian letters")
        << 1251 << "\xb2\xbf\xaa\xa5 \x80\x8c\x9a"_ba << kNoLimit << u"ІїЄҐ ЂЊљ"_s << true;
    QTest::newRow("1253 Greek") << 1253 << "\xc1\xe8\xde\xed\xe1"_ba << kNoLimit << u"Αθήνα"_s
                                << true;
    QTest::newRow("1254 Turkish") << 1254 << "\xddyi g\xfcnler \xfe\xf0"_ba << kNoLimit
                                  << u"İyi günler şğ"_s << true;
    QTest::newRow("1255 Hebrew") << 1255 << "\xf9\xec\xe5\xed"_ba << kNoLimit << u"שלום"_s << true;
    QTest::newRow("1256 Arabic") << 1256 << "\xe3\xd1\xcd\xc8\xc7"_ba << kNoLimit << u"مرحبا"_s
                                 << true;
    QTest::newRow("1257 Lithuanian") << 1257 << "A\xe8i\xfb"_ba << kNoLimit << u"Ačiū"_s << true;
    QTest::newRow("1258 Vietnamese")
        << 1258 << "Vi\xea\xf2t"_ba << kNoLimit << u"Vi\u00ea\u0323t"_s << true;
    QTest::newRow("874 Thai") << 874 << "\xca\xc7\xd1\xca\xb4\xd5"_ba << kNoLimit << u"สวัสดี"_s
                              << true;
    QTest::newRow("932 Japanese") << 932 << "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd"_ba
                                  << kNoLimit << u"こんにちは"_s << true;
    QTest::newRow("932 Windows forms")
        << 932 << "\x5c\x87\x40\xfa\x40\xb1"_ba << kNoLimit << u"\\①ⅰｱ"_s << true;
    QTest::newRow("936 Simplified Chinese")
        << 936 << "\xc4\xe3\xba\xc3 \x80"_ba << kNoLimit << u"你好 €"_s << true;
    QTest::newRow("949 Korean") << 949 << "\xbe\xc8\xb3\xe7 \x81\x41"_ba << kNoLimit << u"안녕 갂"_s
                                << true;
    QTest::newRow("950 Traditional Chinese")
        << 950 << "\xa4\xa4\xa4\xe5 \xa3\xe1"_ba << kNoLimit << u"中文 €"_s << true;
    QTest::newRow("unknown page is 1252") << 12345 << "caf\xe9"_ba << kNoLimit << u"café"_s << true;

    // A byte that is no character of the page shows as U+FFFD; a lead byte
    // without its second byte is one U+FFFD, never half a character, and
    // the byte after it shows as itself.
    QTest::newRow("1253 undefined byte")
        << 1253 << "\xc1\xd2"_ba << kNoLimit << u"Α\ufffd"_s << true;
    QTest::newRow("932 lead byte before a space")
        << 932 << "a\x81 b"_ba << kNoLimit << u"a\ufffd b"_s << true;
    QTest::newRow("932 lead byte at the line's end")
        << 932 << "\x82\xb1\x82"_ba << kNoLimit << u"こ\ufffd"_s << true;
    QTest::newRow("932 bytes no page character")
        << 932 << "\xa0\xfd"_ba << kNoLimit << u"\ufffd\ufffd"_s << true;
    QTest::newRow("936 lead byte before a space")
        << 936 << "\x81 \xc4"_ba << kNoLimit << u"\ufffd \ufffd"_s << true;
    QTest::newRow("949 lead byte at the line's end")
        << 949 << "\xbe\xc8\xb0"_ba << kNoLimit << u"안\ufffd"_s << true;
    QTest::newRow("950 lead byte at the line's end")
        << 950 << "\xa4\xa4\xa4"_ba << kNoLimit << u"中\ufffd"_s << true;

    // A limit takes whole characters: a pair is one character, taken whole
    // or not at all.
    QTest::newRow("932 limit in pairs")
        << 932 << "\x82\xb1\x82\xf1\x82\xc9"_ba << qsizetype(2) << u"こん"_s << false;
    QTest::newRow("932 limit exactly the line")
        << 932 << "\x82\xb1\x82\xf1\x82\xc9"_ba << qsizetype(3) << u"こんに"_s << true;
    QTest::newRow("932 limit after a single byte") << 932
                                                   << "a\x82\xb1"
                                                      "b"_ba
                                                   << qsizetype(2) << u"aこ"_s << false;
    QTest::newRow("932 limit one short of a pair")
        << 932 << "a\x82\xb1"_ba << qsizetype(1) << u"a"_s << false;
    QTest::newRow("932 limit where the bytes looked at end in a lead byte")
        << 932 << "\x82\xb1\x82\xf1"_ba << qsizetype(1) << u"こ"_s << false;
    QTest::newRow("936 limit in pairs")
        << 936 << "\xc4\xe3\xba\xc3"_ba << qsizetype(1) << u"你"_s << false;
    QTest::newRow("1251 limit") << 1251 << "\xcf\xf0\xe8"_ba << qsizetype(2) << u"Пр"_s << false;
}

void TestLineCharacters::inTheLegacyCodePage()
{
    QFETCH(int, codePage);
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, limit);
    QFETCH(QString, shown);
    QFETCH(bool, whole);

    const lineview::LegacyCodePage legacy(codePage);
    QCOMPARE(legacy.number(), codePage == 12345 ? kWestern : codePage);
    const lineview::LineCharacters characters = lineview::charactersOf(viewOf(line), limit, legacy);
    QCOMPARE(characters.text, shown);
    QCOMPARE(characters.characters, qsizetype(shown.toUcs4().size()));
    QCOMPARE(characters.whole, whole);
    QVERIFY(!characters.endsAtNul);
}

QTEST_APPLESS_MAIN(TestLineCharacters)
#include "tst_linecharacters.moc"
