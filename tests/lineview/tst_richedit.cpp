// SPDX-License-Identifier: MIT
#include "lines/exceptions.h"
#include "lineview/richedit.h"
#include "viewtesting.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

enum class InputWay { Keys, Paste, InputMethod };
Q_DECLARE_METATYPE(InputWay)

namespace {

const QByteArray kInsertionError = "RichEdit line insertion error";

// Appends line to the view; the text of the failure it raised, or nothing.
QByteArray insertionFailureOf(TRichEdit &view, const QByteArray &line)
{
    try {
        view.Lines().Add(toStd(line));
    } catch (const EOutOfResources &error) {
        return error.what();
    }
    return {};
}

// A view that takes part in focus changes: a window with a line edit above it.
struct ViewInWindow {
    QWidget window;
    QLineEdit *other = new QLineEdit(&window);
    TRichEdit *view = new TRichEdit(&window);

    explicit ViewInWindow(QSize size = {300, 200})
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(view);
        window.resize(size);
    }

    bool showActive()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class TestRichEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void add_data();
    void add();
    void addInTheUsersCodePage_data();
    void addInTheUsersCodePage();
    void addDropsTheSelection();
    void addedTextHasNoFormatting();
    void wrappedLineIsOneAddSpanningRows();
    void rightToLeftTextStaysLeftAligned();
    void clearEmptiesTheView();
    void newViewHoldsItsDocumentedCapacity_data();
    void newViewHoldsItsDocumentedCapacity();

    void userInputStaysWithinCapacity_data();
    void userInputStaysWithinCapacity();
    void shiftEnterStartsAnOrdinaryLine();
    void altLettersTypeNothing();
    void pasteTakesPlainText();

    void selectionHiddenWithoutFocus_data();
    void selectionHiddenWithoutFocus();
    void tabMovesTheFocusOut();
    void neverShowsScrollBars();
    void usesTheWindowFont();
};

void TestRichEdit::initTestCase()
{
    // A steady caret, so that two pictures of the view differ only by what
    // a test changed.
    QApplication::setCursorFlashTime(0);
}

void TestRichEdit::cleanup()
{
    QApplication::clipboard()->clear();
}

void TestRichEdit::add_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("selectedFrom"); // selected from here to the end; -1: nothing
    QTest::addColumn<QByteArrayList>("addedBefore");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fails");

    const int unlimited = TRichEdit::kDefaultCapacity;
    QTest::newRow("empty view") << QByteArray() << -1 << QByteArrayList{} << unlimited
                                << QByteArray("L1") << QByteArray("L1\r\n") << false;
    QTest::newRow("typed row without a final break")
        << QByteArray("typed") << -1 << QByteArrayList{} << unlimited << QByteArray("L1")
        << QByteArray("typed\r\nL1") << false;
    QTest::newRow("typed row with a final break")
        << QByteArray("typed\r\n") << -1 << QByteArrayList{} << unlimited << QByteArray("L1")
        << QByteArray("typed\r\nL1\r\n") << false;
    QTest::newRow("two typed rows")
        << QByteArray("one\r\ntwo") << -1 << QByteArrayList{} << unlimited << QByteArray("L1")
        << QByteArray("one\r\ntwo\r\nL1") << false;
    QTest::newRow("appended after appended")
        << QByteArray() << -1 << QByteArrayList{"L1", "L2"} << unlimited << QByteArray("L3")
        << QByteArray("L1\r\nL2\r\nL3\r\n") << false;
    QTest::newRow("UTF-8 line shows its characters")
        << QByteArray() << -1 << QByteArrayList{} << unlimited
        << QByteArray("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x98\x80")
        << QByteArray("Grüße € 😀\r\n") << false;
    QTest::newRow("other bytes show as Windows-1252")
        << QByteArray() << -1 << QByteArrayList{} << unlimited
        << QByteArray("caf\xe9 \xa0\x80\xff\x93") << QByteArray("café \u00a0€ÿ“\r\n") << false;

    // A character the text engine would make a break of its own shows as a
    // break, counted two, or as U+FFFD; the line still shows whole, and so
    // does the next.
    QTest::newRow("line separator shows as a break, and the next line follows")
        << QByteArray() << -1
        << QByteArrayList{"first", "a\xe2\x80\xa8"
                                   "b"}
        << unlimited << QByteArray("third") << QByteArray("first\r\na\r\nb\r\nthird\r\n") << false;
    QTest::newRow("paragraph separator shows as a break")
        << QByteArray() << -1 << QByteArrayList{} << unlimited
        << QByteArray("a\xe2\x80\xa9"
                      "b")
        << QByteArray("a\r\nb\r\n") << false;
    QTest::newRow("the engine's frame marks show as U+FFFD")
        << QByteArray() << -1 << QByteArrayList{} << unlimited
        << QByteArray("a\xef\xb7\x90"
                      "b\xef\xb7\x91")
        << QByteArray("a\xef\xbf\xbd"
                      "b\xef\xbf\xbd\r\n")
        << false;
    QTest::newRow("a break in the line counts two: exactly full")
        << QByteArray() << -1 << QByteArrayList{} << 6
        << QByteArray("a\xe2\x80\xa8"
                      "b")
        << QByteArray("a\r\nb\r\n") << false;
    QTest::newRow("a break in the line counts two: one over")
        << QByteArray() << -1 << QByteArrayList{} << 5
        << QByteArray("a\xe2\x80\xa8"
                      "b")
        << QByteArray("a\r\nb") << true;

    QTest::newRow("a second byte-order mark is a character of the line")
        << QByteArray() << -1 << QByteArrayList{} << unlimited
        << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                      "ab")
        << QByteArray("\xef\xbb\xbf"
                      "ab\r\n")
        << false;

    // A selection that reaches the end leaves the caret there: it is dropped
    // all the same, or the appended text would join it.
    QTest::newRow("typed rows selected to the end")
        << QByteArray("one\r\ntwo") << 1 << QByteArrayList{} << unlimited << QByteArray("L1")
        << QByteArray("one\r\ntwo\r\nL1") << false;
    QTest::newRow("whole text selected, final break included")
        << QByteArray("typed\r\n") << 0 << QByteArrayList{} << unlimited << QByteArray("L1")
        << QByteArray("typed\r\nL1\r\n") << false;

    QTest::newRow("empty slot, empty view") << QByteArray() << -1 << QByteArrayList{} << unlimited
                                            << QByteArray() << QByteArray("\r\n") << false;
    QTest::newRow("empty slot after a row without break")
        << QByteArray("typed") << -1 << QByteArrayList{} << unlimited << QByteArray()
        << QByteArray("typed\r\n") << false;
    QTest::newRow("empty slot after a final break")
        << QByteArray("typed\r\n") << -1 << QByteArrayList{} << unlimited << QByteArray()
        << QByteArray("typed\r\n\r\n") << false;
    QTest::newRow("line after an appended empty row")
        << QByteArray() << -1 << QByteArrayList{""} << unlimited << QByteArray("L1")
        << QByteArray("\r\nL1\r\n") << false;
    QTest::newRow("line after an empty slot that ended a typed row")
        << QByteArray("typed") << -1 << QByteArrayList{""} << unlimited << QByteArray("L1")
        << QByteArray("typed\r\nL1\r\n") << false;

    QTest::newRow("NUL first, empty view") << QByteArray() << -1 << QByteArrayList{} << unlimited
                                           << raw("\0cd") << QByteArray() << true;
    QTest::newRow("NUL inside, empty view") << QByteArray() << -1 << QByteArrayList{} << unlimited
                                            << raw("ab\0cd") << QByteArray("ab") << true;
    QTest::newRow("NUL first after a row without break")
        << QByteArray("typed") << -1 << QByteArrayList{} << unlimited << raw("\0cd")
        << QByteArray("typed\r\n") << true;
    QTest::newRow("NUL inside after a row without break")
        << QByteArray("typed") << -1 << QByteArrayList{} << unlimited << raw("ab\0cd")
        << QByteArray("typed\r\nab") << true;
    QTest::newRow("line after a line cut at a NUL starts with a break")
        << QByteArray() << -1 << QByteArrayList{raw("ab\0cd")} << unlimited << QByteArray("L2")
        << QByteArray("ab\r\nL2") << false;
    QTest::newRow("line after a NUL-first line into an empty view")
        << QByteArray() << -1 << QByteArrayList{raw("\0cd")} << unlimited << QByteArray("L2")
        << QByteArray("L2\r\n") << false;
    // The view judges the bytes it receives: what follows the NUL does not
    // make a UTF-8 line Windows-1252.
    QTest::newRow("NUL after UTF-8, other bytes behind it")
        << QByteArray() << -1 << QByteArrayList{} << unlimited << raw("K\xc3\xb6ln\0\xff")
        << QByteArray("Köln") << true;

    QTest::newRow("capacity exactly full") << QByteArray() << -1 << QByteArrayList{} << 6
                                           << QByteArray("abcd") << QByteArray("abcd\r\n") << false;
    QTest::newRow("one over: a break is not split")
        << QByteArray() << -1 << QByteArrayList{} << 5 << QByteArray("abcd") << QByteArray("abcd")
        << true;
    QTest::newRow("over inside the line") << QByteArray() << -1 << QByteArrayList{} << 3
                                          << QByteArray("abcd") << QByteArray("abc") << true;
    QTest::newRow("exactly full behind a typed row")
        << QByteArray("ab") << -1 << QByteArrayList{} << 5 << QByteArray("c")
        << QByteArray("ab\r\nc") << false;
    QTest::newRow("room for the break only") << QByteArray("ab") << -1 << QByteArrayList{} << 4
                                             << QByteArray("c") << QByteArray("ab\r\n") << true;
    QTest::newRow("one short of the break") << QByteArray("ab") << -1 << QByteArrayList{} << 3
                                            << QByteArray("c") << QByteArray("ab") << true;
    QTest::newRow("already full") << QByteArray("abc") << -1 << QByteArrayList{} << 3
                                  << QByteArray() << QByteArray("abc") << true;
    QTest::newRow("still full after a failed append")
        << QByteArray() << -1 << QByteArrayList{"abcdefgh"} << 6 << QByteArray("x")
        << QByteArray("abcdef") << true;

    // The capacity counts characters, not bytes nor UTF-16 units.
    const QByteArray twoByte("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f");               // äöüß
    const QByteArray emoji("\xf0\x9f\x98\x80\xf0\x9f\x98\x81\xf0\x9f\x98\x82"); // 😀😁😂
    QTest::newRow("two-byte characters fill it exactly")
        << QByteArray() << -1 << QByteArrayList{} << 6 << twoByte << QByteArray("äöüß\r\n")
        << false;
    QTest::newRow("two-byte characters, one over")
        << QByteArray() << -1 << QByteArrayList{} << 5 << twoByte << QByteArray("äöüß") << true;
    QTest::newRow("emoji fill it exactly, one each")
        << QByteArray() << -1 << QByteArrayList{} << 5 << emoji << QByteArray("😀😁😂\r\n") << false;
    QTest::newRow("emoji, one over inside the line: no half of one")
        << QByteArray() << -1 << QByteArrayList{} << 2 << emoji << QByteArray("😀😁") << true;
    QTest::newRow("emoji typed count one each")
        << QByteArray("😀😀") << -1 << QByteArrayList{} << 5 << QByteArray("x")
        << QByteArray("😀😀\r\nx") << false;
    QTest::newRow("Windows-1252 bytes fill it exactly")
        << QByteArray() << -1 << QByteArrayList{} << 6
        << QByteArray("\x93"
                      "ab\x94")
        << QByteArray("“ab”\r\n") << false;
}

void TestRichEdit::add()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, selectedFrom);
    QFETCH(QByteArrayList, addedBefore);
    QFETCH(int, capacity);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, text);
    QFETCH(bool, fails);

    TRichEdit view;
    typeText(view, typed);
    if (selectedFrom >= 0) {
        QTextCursor selection = view.textCursor();
        selection.setPosition(selectedFrom);
        selection.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
    }
    view.setCapacity(capacity);
    for (const QByteArray &earlier : addedBefore) {
        try {
            view.Lines().Add(toStd(earlier));
        } catch (const EOutOfResources &) {
            // the setup may fill the view or cut a line short
        }
    }

    const QByteArray failure = insertionFailureOf(view, line);

    QCOMPARE(textOf(view), text);
    QCOMPARE(failure, fails ? kInsertionError : QByteArray());
    QVERIFY(!view.textCursor().hasSelection());
    QCOMPARE(view.caretPosition(), charactersIn(text));
    QCOMPARE(view.textLength(), charactersIn(text));
}

void TestRichEdit::addInTheUsersCodePage_data()
{
    QTest::addColumn<QByteArray>("locale"); // LC_ALL when the view is made
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fails");

    const int unlimited = TRichEdit::kDefaultCapacity;
    const QByteArray privet("\xcf\xf0\xe8\xe2\xe5\xf2"); // "Привет" in cp1251
    const QByteArray konnichiwa("\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd"); // Shift_JIS
    QTest::newRow("cp1251 for a Russian user")
        << QByteArray("ru_RU.UTF-8") << unlimited << privet << QByteArray("Привет\r\n") << false;
    QTest::newRow("UTF-8 stays UTF-8 for a Russian user") << QByteArray("ru_RU.UTF-8") << unlimited
                                                          << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                                        "e")
                                                          << QByteArray("Grüße\r\n") << false;
    QTest::newRow("the same bytes in C: Windows-1252")
        << QByteArray("C") << unlimited << privet << QByteArray("Ïðèâåò\r\n") << false;
    QTest::newRow("the same bytes for a German user")
        << QByteArray("de_DE.UTF-8") << unlimited << privet << QByteArray("Ïðèâåò\r\n") << false;
    QTest::newRow("NUL in a cp1251 line") << QByteArray("ru_RU.UTF-8") << unlimited
                                          << raw("\xcf\xf0\0\xe8") << QByteArray("Пр") << true;
    QTest::newRow("Shift_JIS for a Japanese user")
        << QByteArray("ja_JP.UTF-8") << unlimited << konnichiwa << QByteArray("こんにちは\r\n")
        << false;

    // A pair of bytes is one character: at the capacity, whole or not at all.
    QTest::newRow("Shift_JIS fills it exactly")
        << QByteArray("ja_JP.UTF-8") << 7 << konnichiwa << QByteArray("こんにちは\r\n") << false;
    QTest::newRow("Shift_JIS, one over: the break is not split")
        << QByteArray("ja_JP.UTF-8") << 6 << konnichiwa << QByteArray("こんにちは") << true;
    QTest::newRow("Shift_JIS, over inside the line")
        << QByteArray("ja_JP.UTF-8") << 4 << konnichiwa << QByteArray("こんにち") << true;
    QTest::newRow("Shift_JIS with half-width letters, one over")
        << QByteArray("ja_JP.UTF-8") << 2 << QByteArray("\xb1\x82\xb1\xb2") << QByteArray("ｱこ")
        << true;
    QTest::newRow("GBK fills it exactly")
        << QByteArray("zh_CN.UTF-8") << 4 << QByteArray("\xc4\xe3\xba\xc3")
        << QByteArray("你好\r\n") << false;
    QTest::newRow("Big5, one over inside the line")
        << QByteArray("zh_TW.UTF-8") << 1 << QByteArray("\xa4\xa4\xa4\xe5") << QByteArray("中")
        << true;
    QTest::newRow("UHC behind a typed row, exactly full")
        << QByteArray("ko_KR.UTF-8") << 6 << QByteArray("\xbe\xc8\xb3\xe7")
        << QByteArray("안녕\r\n") << false;
}

void TestRichEdit::addInTheUsersCodePage()
{
    QFETCH(QByteArray, locale);
    QFETCH(int, capacity);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, text);
    QFETCH(bool, fails);

    const QByteArray before = qgetenv("LC_ALL");
    const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("LC_ALL", before);
        else
            qunsetenv("LC_ALL");
    });
    qputenv("LC_ALL", locale);
    TRichEdit view;
    view.setCapacity(capacity);

    const QByteArray failure = insertionFailureOf(view, line);

    QCOMPARE(textOf(view), text);
    QCOMPARE(failure, fails ? kInsertionError : QByteArray());
    QCOMPARE(view.caretPosition(), charactersIn(text));
    QCOMPARE(view.textLength(), charactersIn(text));
}

void TestRichEdit::addDropsTheSelection()
{
    TRichEdit view;
    typeTextAndSelectAcrossTheBreak(view);

    view.Lines().Add("L1");

    QCOMPARE(textOf(view), QByteArray("hello\r\nworld\r\nL1"));
    QVERIFY(!view.textCursor().hasSelection());
    QCOMPARE(view.caretPosition(), view.textLength());
}

void TestRichEdit::addedTextHasNoFormatting()
{
    TRichEdit view;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontItalic(true);
    view.setCurrentCharFormat(bold);
    typeText(view, "typed");

    view.Lines().Add("L1");

    QTextCursor appended(view.document()->lastBlock());
    appended.movePosition(QTextCursor::EndOfBlock);
    QCOMPARE(appended.block().text(), QStringLiteral("L1"));
    QVERIFY(!appended.charFormat().hasProperty(QTextFormat::FontWeight));
    QVERIFY(!appended.charFormat().hasProperty(QTextFormat::FontItalic));
}

void TestRichEdit::wrappedLineIsOneAddSpanningRows()
{
    ViewInWindow shown;
    QVERIFY(shown.showActive());
    TRichEdit &view = *shown.view;
    const QByteArray wide = QByteArray("several words ").repeated(20);

    view.Lines().Add(toStd(wide));
    QVERIFY2(view.document()->firstBlock().layout()->lineCount() > 1,
             "the line should be wider than the view");

    view.Lines().Add("next");
    QCOMPARE(textOf(view), wide + "\r\nnext\r\n");
    QCOMPARE(view.document()->blockCount(), 3);
}

void TestRichEdit::rightToLeftTextStaysLeftAligned()
{
    ViewInWindow shown;
    QVERIFY(shown.showActive());
    TRichEdit &view = *shown.view;
    view.Lines().Clear(); // as the window does when it is made
    QApplication::clipboard()->setText(QStringLiteral(u"\u05e9\u05dc\u05d5\u05dd"));
    QTest::keySequence(&view, QKeySequence::Paste);
    view.Lines().Add("L1");

    for (QTextBlock block = view.document()->begin(); block != view.document()->end();
         block = block.next()) {
        QVERIFY(block.layout()->lineCount() > 0);
        QCOMPARE(block.layout()->lineAt(0).naturalTextRect().left(), 0.0);
    }
}

void TestRichEdit::newViewHoldsItsDocumentedCapacity_data()
{
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("fails");

    // The README and the manual page give the view's capacity as 65,536
    // characters, a line break counting two: written out here, so that a
    // change of the capacity fails this test.
    QTest::newRow("a line and its break fill the view") << 65534 << 65536 << false;
    QTest::newRow("one character more leaves no room for the break") << 65535 << 65535 << true;
    QTest::newRow("a longer line is cut at the capacity") << 70000 << 65536 << true;
}

void TestRichEdit::newViewHoldsItsDocumentedCapacity()
{
    QFETCH(int, lineLength);
    QFETCH(int, shown);
    QFETCH(bool, fails);

    TRichEdit view;
    const QByteArray failure = insertionFailureOf(view, QByteArray(lineLength, 'x'));

    QCOMPARE(failure, fails ? kInsertionError : QByteArray());
    QCOMPARE(view.textLength(), shown);
}

void TestRichEdit::clearEmptiesTheView()
{
    TRichEdit view;
    typeText(view, "typed\r\nrows");
    view.Lines().Add("L1");

    view.Lines().Clear();
    QCOMPARE(textOf(view), QByteArray());

    view.Lines().Add("L2");
    QCOMPARE(textOf(view), QByteArray("L2\r\n"));
}

void TestRichEdit::userInputStaysWithinCapacity_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<InputWay>("way");
    QTest::addColumn<QString>("input"); // for keys, "\n" is the Enter key
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("typing stops at the capacity")
        << QByteArray() << false << 3 << InputWay::Keys << "abcd" << QByteArray("abc");
    QTest::newRow("Enter needs room for CR and LF")
        << QByteArray("abc") << false << 4 << InputWay::Keys << "\n"
        << QByteArray("abc");
    QTest::newRow("Enter that fits, then a refused key")
        << QByteArray("abc") << false << 5 << InputWay::Keys << "\nd" << QByteArray("abc\r\n");
    QTest::newRow("typing over a selection uses its room")
        << QByteArray("abc") << true << 3 << InputWay::Keys << "xy" << QByteArray("xy");
    QTest::newRow("a selected break frees two characters")
        << QByteArray("a\r\nb") << true << 4 << InputWay::Keys << "wxyz" << QByteArray("wxyz");
    QTest::newRow("deleting in a full view")
        << QByteArray("abc") << false << 3 << InputWay::Keys << "\bd" << QByteArray("abd");

    QTest::newRow("paste cut to fit")
        << QByteArray("ab") << false << 5 << InputWay::Paste << "cdefg" << QByteArray("abcde");
    QTest::newRow("pasted break counts two")
        << QByteArray() << false << 6 << InputWay::Paste << "ab\ncd" << QByteArray("ab\r\ncd");
    QTest::newRow("pasted break is not split")
        << QByteArray() << false << 3 << InputWay::Paste << "ab\ncd" << QByteArray("ab");
    QTest::newRow("pasted CR LF is one break")
        << QByteArray() << false << 10 << InputWay::Paste << "ab\r\ncd" << QByteArray("ab\r\ncd");
    QTest::newRow("paste over a selection")
        << QByteArray("abcdef") << true << 4 << InputWay::Paste << "123456" << QByteArray("1234");
    QTest::newRow("paste into a full view")
        << QByteArray("abc") << false << 3 << InputWay::Paste << "x" << QByteArray("abc");

    // The engine's frame marks count one each, as the U+FFFD they show as;
    // a pasted line or paragraph separator is a break of two.
    QTest::newRow("pasted frame marks count one each")
        << QByteArray() << false << 3 << InputWay::Paste << u"a\ufdd0\ufdd1\ufdd0"_s
        << QByteArray("a\xef\xbf\xbd\xef\xbf\xbd");
    QTest::newRow("pasted separators are breaks")
        << QByteArray() << false << 7 << InputWay::Paste << u"a\u2028b\u2029c"_s
        << QByteArray("a\r\nb\r\nc");
    QTest::newRow("pasted separator is not split") << QByteArray() << false << 5 << InputWay::Paste
                                                   << u"a\u2028b\u2029c"_s << QByteArray("a\r\nb");
    QTest::newRow("input method frame mark counts one")
        << QByteArray("ab") << false << 3 << InputWay::InputMethod << u"\ufdd1c"_s
        << QByteArray("ab\xef\xbf\xbd");

    QTest::newRow("input method commit cut to fit")
        << QByteArray("ab") << false << 4 << InputWay::InputMethod << "cdef" << QByteArray("abcd");

    // An emoji is one character however it comes, and never half of one.
    QTest::newRow("typed emoji count one each") << QByteArray() << false << 3 << InputWay::Keys
                                                << u"😀😁😂🙂"_s << QByteArray("😀😁😂");
    QTest::newRow("deleting an emoji frees one")
        << QByteArray("😀😁😂") << false << 3 << InputWay::Keys << "\bx" << QByteArray("😀😁x");
    QTest::newRow("pasted emoji cut to fit, never halved")
        << QByteArray("a") << false << 3 << InputWay::Paste << u"😀😁😂"_s << QByteArray("a😀😁");
    QTest::newRow("input method emoji cut to fit")
        << QByteArray() << false << 1 << InputWay::InputMethod << u"äö"_s << QByteArray("ä");
}

void TestRichEdit::userInputStaysWithinCapacity()
{
    QFETCH(QByteArray, typed);
    QFETCH(bool, selectAll);
    QFETCH(int, capacity);
    QFETCH(InputWay, way);
    QFETCH(QString, input);
    QFETCH(QByteArray, text);

    TRichEdit view;
    typeText(view, typed);
    view.setCapacity(capacity);
    if (selectAll)
        view.selectAll();

    switch (way) {
    case InputWay::Keys:
        for (qsizetype at = 0; at < input.size(); ++at) {
            if (input.at(at) == u'\n') {
                QTest::keyClick(&view, Qt::Key_Return);
            } else if (input.at(at) == u'\b') {
                QTest::keyClick(&view, Qt::Key_Backspace);
            } else {
                const qsizetype width = input.at(at).isHighSurrogate() ? 2 : 1;
                typeText(view, input.mid(at, width).toUtf8());
                at += width - 1;
            }
        }
        break;
    case InputWay::Paste:
        QApplication::clipboard()->setText(input);
        QTest::keySequence(&view, QKeySequence::Paste);
        break;
    case InputWay::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(&view, &commit);
        break;
    }
    }

    QCOMPARE(textOf(view), text);
    QVERIFY(view.textLength() <= capacity);
}

void TestRichEdit::altLettersTypeNothing()
{
    TRichEdit view;
    typeText(view, "ab");
    QTest::keyClick(&view, Qt::Key_R, Qt::AltModifier);
    QTest::keyClick(&view, Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier);
    QTest::keyClicks(&view, "c");
    QCOMPARE(textOf(view), QByteArray("abc"));
}

void TestRichEdit::shiftEnterStartsAnOrdinaryLine()
{
    TRichEdit view;
    typeText(view, "ab");
    QTest::keyClick(&view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&view, "c");

    QCOMPARE(textOf(view), QByteArray("ab\r\nc"));
    QCOMPARE(view.document()->blockCount(), 2);
}

void TestRichEdit::pasteTakesPlainText()
{
    TRichEdit view;
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>bold</b><table><tr><td>cell</td></tr></table>"));
    mime->setText(QStringLiteral("bold"));
    QApplication::clipboard()->setMimeData(mime);

    QTest::keySequence(&view, QKeySequence::Paste);

    QCOMPARE(textOf(view), QByteArray("bold"));
    QTextCursor pasted(view.document());
    pasted.setPosition(2);
    QVERIFY(!pasted.charFormat().hasProperty(QTextFormat::FontWeight));
}

void TestRichEdit::selectionHiddenWithoutFocus_data()
{
    QTest::addColumn<QColor>("windowBase");
    QTest::newRow("default colours") << QColor();
    QTest::newRow("window with its own background") << QColor(Qt::yellow);
}

void TestRichEdit::selectionHiddenWithoutFocus()
{
    QFETCH(QColor, windowBase);

    ViewInWindow shown;
    if (windowBase.isValid()) {
        QPalette colours = shown.window.palette();
        colours.setColor(QPalette::Base, windowBase);
        shown.window.setPalette(colours);
    }
    QVERIFY(shown.showActive());
    TRichEdit &view = *shown.view;
    typeText(view, "some text to select");

    const auto picture = [&view](int anchor, int position) {
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        return view.viewport()->grab().toImage();
    };

    shown.other->setFocus();
    QTRY_VERIFY(shown.other->hasFocus());
    // One after the other: the order in which a call's arguments are
    // evaluated differs between processors' compilers.
    const QImage unselected = picture(9, 9);
    QCOMPARE(picture(0, 9), unselected);
    QCOMPARE(view.textCursor().selectionStart(), 0); // hidden, not dropped
    QCOMPARE(view.textCursor().selectionEnd(), 9);

    view.setFocus();
    QTRY_VERIFY(view.hasFocus());
    QVERIFY(picture(0, 9) != picture(9, 9));
}

void TestRichEdit::tabMovesTheFocusOut()
{
    ViewInWindow shown;
    QVERIFY(shown.showActive());
    shown.view->setFocus();
    QTRY_VERIFY(shown.view->hasFocus());
    typeText(*shown.view, "ab");

    QTest::keyClick(shown.view, Qt::Key_Tab);

    QTRY_VERIFY(!shown.view->hasFocus());
    QCOMPARE(textOf(*shown.view), QByteArray("ab"));
}

void TestRichEdit::neverShowsScrollBars()
{
    ViewInWindow shown({200, 120});
    QVERIFY(shown.showActive());
    TRichEdit &view = *shown.view;
    for (int i = 0; i < 40; ++i)
        view.Lines().Add(toStd(QByteArray("a rather long line that wraps ").repeated(3)));

    QVERIFY(view.verticalScrollBar()->maximum() > 0); // there is something to scroll
    QVERIFY(!view.verticalScrollBar()->isVisible());
    QVERIFY(!view.horizontalScrollBar()->isVisible());
}

void TestRichEdit::usesTheWindowFont()
{
    QWidget window;
    window.setFont(QFont(QStringLiteral("Serif"), 17));
    TRichEdit view(&window);
    view.Lines().Add("L1");

    QCOMPARE(view.font(), window.font());
    QCOMPARE(view.document()->defaultFont(), window.font());
}

QTEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
