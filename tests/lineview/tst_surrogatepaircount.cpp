// SPDX-License-Identifier: MIT
// The count of characters above U+FFFF follows every kind of edit.
#include "lineview/surrogatepaircount.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

qint64 countedByHand(const QTextDocument &document, int from, int to)
{
    const QString text = document.toRawText().mid(from, to - from);
    return text.size() - qint64(text.toUcs4().size());
}

enum class Edit { InsertInside, SplitParagraph, JoinParagraphs, RemoveAcrossBreaks, Undo, Clear };

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestSurrogatePairCount : public QObject {
    Q_OBJECT

private slots:
    void followsEachEdit_data();
    void followsEachEdit();
    void followsManyRandomEdits();
    void betweenTwoPositions();
};

void TestSurrogatePairCount::followsEachEdit_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<qint64>("total");
    // Before each edit: "a😀b" / "😁😂" / "c🙂" (four pairs in three paragraphs).
    QTest::newRow("insert inside a paragraph") << Edit::InsertInside << qint64(5);
    QTest::newRow("split a paragraph between its pairs") << Edit::SplitParagraph << qint64(4);
    QTest::newRow("join two paragraphs") << Edit::JoinParagraphs << qint64(4);
    QTest::newRow("remove across two breaks") << Edit::RemoveAcrossBreaks << qint64(1);
    QTest::newRow("undo the text's insertion") << Edit::Undo << qint64(0);
    QTest::newRow("clear") << Edit::Clear << qint64(0);
}

void TestSurrogatePairCount::followsEachEdit()
{
    QFETCH(Edit, edit);
    QFETCH(qint64, total);

    QTextDocument document;
    SurrogatePairCount pairs(document);
    QTextCursor cursor(&document);
    cursor.insertText(u"a😀b\u2029😁😂\u2029c🙂"_s);
    QCOMPARE(pairs.total(), qint64(4));

    const int secondParagraph = document.findBlockByNumber(1).position();
    switch (edit) {
    case Edit::InsertInside:
        cursor.setPosition(1);
        cursor.insertText(u"x👍y"_s);
        break;
    case Edit::SplitParagraph:
        cursor.setPosition(secondParagraph + 2);
        cursor.insertBlock();
        break;
    case Edit::JoinParagraphs:
        cursor.setPosition(secondParagraph - 1);
        cursor.deleteChar();
        break;
    case Edit::RemoveAcrossBreaks:
        cursor.setPosition(2);
        cursor.setPosition(document.lastBlock().position() + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        break;
    case Edit::Undo:
        document.undo();
        break;
    case Edit::Clear:
        document.clear();
        break;
    }

    QCOMPARE(pairs.total(), total);
    QCOMPARE(pairs.total(), countedByHand(document, 0, document.characterCount()));
}

// Inserts, removals, undo and redo at random places, with pairs and breaks
// on both sides of each edit: the count always agrees with one made anew.
void TestSurrogatePairCount::followsManyRandomEdits()
{
    QTextDocument document;
    SurrogatePairCount pairs(document);
    QRandomGenerator random(20261216);
    const QString pieces[] = {u"😀"_s, u"a"_s, u"\u2029"_s, u"é😁\u2029😂"_s, u"plain words"_s};
    for (int step = 0; step < 2000; ++step) {
        QTextCursor cursor(&document);
        const int end = document.characterCount() - 1;
        const auto at = [&] {
            // Never between the two halves of a pair.
            int position = random.bounded(end + 1);
            cursor.setPosition(position);
            return cursor.position();
        };
        switch (random.bounded(5)) {
        case 0:
        case 1:
            cursor.setPosition(at());
            cursor.insertText(pieces[random.bounded(int(std::size(pieces)))]);
            break;
        case 2: {
            const int from = at();
            cursor.setPosition(from);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor,
                                random.bounded(8));
            cursor.removeSelectedText();
            break;
        }
        case 3:
            document.undo();
            break;
        case 4:
            document.redo();
            break;
        }
        QCOMPARE(pairs.total(), countedByHand(document, 0, document.characterCount()));
    }
}

void TestSurrogatePairCount::betweenTwoPositions()
{
    QTextDocument document;
    SurrogatePairCount pairs(document);
    QTextCursor(&document).insertText(u"a😀b\u2029😁😂\u2029c🙂"_s);
    const int end = document.characterCount() - 1;
    for (int from = 0; from <= end; ++from) {
        for (int to = from; to <= end; ++to) {
            if (document.toRawText().at(qMin(from, end - 1)).isLowSurrogate()
                || (to < end && document.toRawText().at(to).isLowSurrogate()))
                continue; // no cursor stands between the halves of a pair
            QCOMPARE(pairs.between(from, to), countedByHand(document, from, to));
        }
    }
}

QTEST_MAIN(TestSurrogatePairCount)
#include "tst_surrogatepaircount.moc"
