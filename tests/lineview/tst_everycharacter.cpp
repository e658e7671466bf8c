// SPDX-License-Identifier: MIT
// Every Unicode scalar value in the view, displayed in a UTF-8 line and
// pasted: nothing makes an append fail or the view lose count of its text.
// The reference for which characters can show as themselves is Qt's text
// engine itself: a bare document tells which ones it keeps as they are.
#include "lines/exceptions.h"
#include "lineview/richedit.h"
#include "viewtesting.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

constexpr char32_t kLastScalarValue = 0x10FFFF;
constexpr qsizetype kCharactersPerLine = 4096;

QByteArray hex(char32_t c)
{
    return QByteArray::number(uint(c), 16).toUpper();
}

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Every scalar value but NUL, which ends what the view takes of a line.
std::vector<char32_t> everyScalarValue()
{
    std::vector<char32_t> all;
    for (char32_t c = 1; c <= kLastScalarValue; ++c)
        if (!isSurrogate(c))
            all.push_back(c);
    return all;
}

// Whether Qt's text engine keeps the character as itself, inserted alone
// into a bare document: one paragraph that holds just that character.
std::vector<bool> keptByTheEngine()
{
    std::vector<bool> kept(kLastScalarValue + 1, false);
    QTextDocument document;
    for (char32_t c = 1; c <= kLastScalarValue; ++c) {
        if (isSurrogate(c))
            continue;
        const QString alone = QString::fromUcs4(&c, 1);
        document.clear();
        QTextCursor(&document).insertText(alone);
        kept[c] = document.blockCount() == 1 && document.toRawText() == alone;
    }
    return kept;
}

// The line and paragraph separators show as the view's one kind of break,
// CR LF, although the engine would keep U+2028 as a break inside a row.
bool isLineBreak(char32_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

// Checks that each of the characters shows in shown, in order: a line break
// as a paragraph break, a character the engine keeps as itself, any other as
// itself, a paragraph break or U+FFFD.
bool showsEachCharacter(const char32_t *characters, qsizetype count, const QString &shown,
                        const std::vector<bool> &kept, QByteArray &complaint)
{
    const QList<uint> shownCharacters = shown.toUcs4();
    if (shownCharacters.size() != count) {
        complaint = "the view shows " + QByteArray::number(shownCharacters.size())
                    + " characters for " + QByteArray::number(count);
        return false;
    }
    for (qsizetype at = 0; at < count; ++at) {
        const char32_t c = characters[at];
        const uint as = shownCharacters.at(at);
        bool right = as == c && !isLineBreak(c);
        if (isLineBreak(c))
            right = as == QChar::ParagraphSeparator;
        else if (!kept[c])
            right = as == c || as == QChar::ReplacementCharacter || as == QChar::ParagraphSeparator;
        if (!right) {
            complaint = "U+" + hex(c) + " shows as U+" + hex(as);
            return false;
        }
    }
    return true;
}

QString rawText(const TRichEdit &view)
{
    return view.document()->toRawText();
}

} // namespace

class TestEveryCharacter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void displayedLineShowsWhole();
    void pastedTextStaysWithinCapacity();

private:
    std::vector<char32_t> all_ = everyScalarValue();
    std::vector<bool> kept_;
};

void TestEveryCharacter::initTestCase()
{
    kept_ = keptByTheEngine();
}

void TestEveryCharacter::displayedLineShowsWhole()
{
    TRichEdit view;
    view.setCapacity(1 << 20);
    for (std::size_t first = 0; first < all_.size(); first += kCharactersPerLine) {
        const qsizetype count =
            std::min<qsizetype>(kCharactersPerLine, qsizetype(all_.size() - first));
        const char32_t *characters = all_.data() + first;
        const QByteArray line = QString::fromUcs4(characters, count).toUtf8();

        view.Lines().Clear();
        QByteArray failure;
        try {
            view.Lines().Add(toStd(line));
        } catch (const EOutOfResources &error) {
            failure = error.what();
        }
        const QByteArray where = "line from U+" + hex(characters[0]);
        QVERIFY2(failure.isEmpty(), where + ": " + failure);

        QString shown = rawText(view);
        QVERIFY2(shown.endsWith(QChar::ParagraphSeparator), where);
        shown.chop(1);
        QByteArray complaint;
        QVERIFY2(showsEachCharacter(characters, count, shown, kept_, complaint),
                 where + ": " + complaint);
        QCOMPARE(view.textLength(), charactersIn(textOf(view)));
        QCOMPARE(view.caretPosition(), view.textLength());
    }
}

void TestEveryCharacter::pastedTextStaysWithinCapacity()
{
    // Half a line's characters fit: the paste is cut, by the view's count.
    const int capacity = int(kCharactersPerLine / 2);
    TRichEdit view;
    view.setCapacity(capacity);
    for (std::size_t first = 0; first < all_.size(); first += kCharactersPerLine) {
        const qsizetype count =
            std::min<qsizetype>(kCharactersPerLine, qsizetype(all_.size() - first));
        const char32_t *characters = all_.data() + first;
        view.Lines().Clear();
        QApplication::clipboard()->setText(QString::fromUcs4(characters, count));
        QTest::keySequence(&view, QKeySequence::Paste);

        const QByteArray where = "paste from U+" + hex(characters[0]);
        const QString shown = rawText(view);
        const qsizetype pasted = shown.toUcs4().size();
        QVERIFY2(pasted > 0, where);
        QByteArray complaint;
        QVERIFY2(showsEachCharacter(characters, pasted, shown, kept_, complaint),
                 where + ": " + complaint);
        QCOMPARE(view.textLength(), charactersIn(textOf(view)));
        QVERIFY2(view.textLength() <= capacity, where);
    }
    QApplication::clipboard()->clear();
}

QTEST_MAIN(TestEveryCharacter)
#include "tst_everycharacter.moc"
