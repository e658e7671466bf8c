// SPDX-License-Identifier: MIT
// The characters of many generated lines, checked against references made
// without the program's own code: Qt's strict UTF-8 decoder judges whether a
// line is UTF-8, ICU's Windows-1252 checks the program's own table, and the
// whole line decoded at once checks what the view takes of it at a limit.
#include "lineview/linecharacters.h"

#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <random>
#include <string>

namespace {

constexpr int kLinesPerPage = 4000;
constexpr int kPages[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256,
                          1257, 1258, 874,  932,  936,  949,  950};

const char *referenceDecoderOf(int codePage)
{
    switch (codePage) {
    case 1252:
        return "windows-1252";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 874:
        return "windows-874";
    case 932:
        return "windows-31j";
    case 936:
        return "windows-936";
    case 949:
        return "windows-949";
    default:
        return "windows-950";
    }
}

// Lines of pieces that tell the rules apart: plain ASCII, UTF-8 characters
// of every length, bytes above 0x7F alone, pairs and lone lead bytes of the
// double-byte pages, a NUL now and then, and a byte-order mark or two at the
// start.
class LineGenerator {
public:
    std::string next(bool legacyForSure)
    {
        std::string line;
        if (legacyForSure) {
            line += char(0xC0); // never a byte of UTF-8
        } else {
            if (oneIn(8))
                line += "\xEF\xBB\xBF";
            if (oneIn(16))
                line += "\xEF\xBB\xBF";
        }
        const int pieces = int(between(0, 12));
        for (int piece = 0; piece < pieces; ++piece) {
            switch (between(0, 6)) {
            case 0:
                line += std::string(std::size_t(between(1, 12)), char(between(0x20, 0x7E)));
                break;
            case 1:
                line += utf8Of(char32_t(between(0x80, 0x7FF)));
                break;
            case 2:
                line += utf8Of(nonSurrogate(between(0x800, 0xFFFF)));
                break;
            case 3:
                line += utf8Of(char32_t(between(0x10000, 0x10FFFF)));
                break;
            case 4:
                line += char(between(0x80, 0xFF));
                break;
            case 5: // a double-byte pair, or a lead byte before ASCII
                line += char(between(0x81, 0xFE));
                line += oneIn(4) ? char(between(0x20, 0x3F)) : char(between(0x40, 0xFE));
                break;
            default:
                if (oneIn(6))
                    line += '\0';
                else
                    line += char(between(0x20, 0x7E));
            }
        }
        return line;
    }

    qsizetype limitFor(const std::string &line)
    {
        return qsizetype(between(0, int(line.size()) + 2));
    }

private:
    bool oneIn(int n) { return between(0, n - 1) == 0; }
    int between(int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    static char32_t nonSurrogate(int value)
    {
        return value >= 0xD800 && value <= 0xDFFF ? char32_t(value - 0x800) : char32_t(value);
    }
    static std::string utf8Of(char32_t c)
    {
        return QString::fromUcs4(&c, 1).toUtf8().toStdString();
    }

    std::mt19937 random_{20270102};
};

struct Reference {
    QString text;
    bool endsAtNul = false;
};

// The line as a whole: one byte-order mark off, cut at its first NUL, then
// UTF-8 if Qt's strict decoder takes it, else the page's decoder, which is
// given an LF to end a lead byte at the line's end. A character the page
// lacks is U+FFFD; ICU's Windows-1252 keeps its undefined bytes as the
// control characters of their number.
Reference referenceOf(std::string line, int codePage)
{
    Reference reference;
    if (line.starts_with("\xEF\xBB\xBF"))
        line.erase(0, 3);
    if (const std::size_t nul = line.find('\0'); nul != std::string::npos) {
        line.resize(nul);
        reference.endsAtNul = true;
    }
    const QByteArrayView bytes(line.data(), qsizetype(line.size()));
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    reference.text = utf8.decode(bytes);
    if (!utf8.hasError())
        return reference;
    QStringDecoder page(referenceDecoderOf(codePage), QStringDecoder::Flag::ConvertInvalidToNull);
    reference.text = page.decode(bytes);
    reference.text += page.decode(QByteArrayView("\n", 1));
    reference.text.chop(1);
    reference.text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    return reference;
}

QString firstCharacters(const QString &text, qsizetype count)
{
    const QList<uint> all = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(all.constData()),
                             std::min(count, all.size()));
}

QByteArray describe(const std::string &line, qsizetype limit)
{
    return "line " + QByteArray(line.data(), qsizetype(line.size())).toHex(' ') + ", limit "
           + QByteArray::number(limit);
}

} // namespace

class TestGeneratedLines : public QObject {
    Q_OBJECT

private slots:
    void wholeLines_data();
    void wholeLines();
    void legacyLinesAtALimit_data() { wholeLines_data(); }
    void legacyLinesAtALimit();
};

void TestGeneratedLines::wholeLines_data()
{
    QTest::addColumn<int>("codePage");
    for (const int codePage : kPages)
        QTest::addRow("%d", codePage) << codePage;
}

void TestGeneratedLines::wholeLines()
{
    QFETCH(int, codePage);
    const lineview::LegacyCodePage legacy(codePage);
    QCOMPARE(legacy.number(), codePage);
    LineGenerator lines;
    for (int i = 0; i < kLinesPerPage; ++i) {
        const std::string line = lines.next(false);
        const Reference reference = referenceOf(line, codePage);
        const lineview::LineCharacters shown =
            lineview::charactersOf(line, qsizetype(line.size()) + 1, legacy);
        QVERIFY2(shown.text == reference.text, describe(line, -1));
        QCOMPARE(shown.characters, reference.text.toUcs4().size());
        QVERIFY2(shown.whole, describe(line, -1));
        QVERIFY2(shown.endsAtNul == reference.endsAtNul, describe(line, -1));
    }
}

// Of a line that is not UTF-8 from its first byte on (0xC0), a limit takes the
// first characters of the whole line's decoding, whole ones only.
void TestGeneratedLines::legacyLinesAtALimit()
{
    QFETCH(int, codePage);
    const lineview::LegacyCodePage legacy(codePage);
    LineGenerator lines;
    for (int i = 0; i < kLinesPerPage; ++i) {
        std::string line = lines.next(true);
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        const qsizetype limit = lines.limitFor(line);
        const Reference reference = referenceOf(line, codePage);
        const lineview::LineCharacters shown = lineview::charactersOf(line, limit, legacy);
        QVERIFY2(shown.text == firstCharacters(reference.text, limit), describe(line, limit));
        QCOMPARE(shown.characters, shown.text.toUcs4().size());
        QVERIFY2(shown.whole == (reference.text.toUcs4().size() <= limit), describe(line, limit));
    }
}

QTEST_APPLESS_MAIN(TestGeneratedLines)
#include "tst_generatedlines.moc"
