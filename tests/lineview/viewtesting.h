#pragma once

// Helpers shared by the tests of the text view and the line display.

#include "lineview/richedit.h"

#include <QByteArray>
#include <QSet>
#include <QTest>
#include <QTextBlock>

#include <cstddef>
#include <string>

// A byte string from a literal, NULs included.
template <std::size_t N>
QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

inline std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

inline QByteArray textOf(const TRichEdit &view)
{
    const std::string text = view.Lines().Text();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Types text as the user would: each CR LF with the Enter key.
inline void typeText(TRichEdit &view, const QByteArray &text)
{
    const QByteArrayList rows = text.split('\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            QTest::keyClick(&view, Qt::Key_Return);
        QByteArray row = rows.at(i);
        if (row.endsWith('\r'))
            row.chop(1);
        QTest::keyClicks(&view, QString::fromLatin1(row));
    }
}

// The user's own text in the view, "hello" CR LF "world", with a selection
// across the break: from 2 (after "he") to 8 (after "w").
inline void typeTextAndSelectAcrossTheBreak(TRichEdit &view)
{
    typeText(view, "hello\r\nworld");
    QTextCursor selection = view.textCursor();
    selection.setPosition(2);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
}

// The rows the view shows, measured from where the caret would be drawn at
// each position, the empty last row left out.
inline int rowsOnScreen(const TRichEdit &view)
{
    QSet<int> tops;
    QTextCursor cursor(view.document());
    for (int position = 0; position < view.document()->characterCount(); ++position) {
        cursor.setPosition(position);
        tops.insert(view.cursorRect(cursor).top());
    }
    const bool lastRowEmpty = view.document()->lastBlock().length() == 1;
    return int(tops.size()) - (lastRowEmpty ? 1 : 0);
}
