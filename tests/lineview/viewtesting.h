// SPDX-License-Identifier: MIT
#pragma once

// Helpers shared by the tests of the text view and the line display.

#include "lineview/richedit.h"

#include <QByteArray>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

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

// The view's text as the program counts it: each paragraph break as CR LF
// and each character as its byte; a pasted character above U+00FF, which no
// byte stands for, reads as '?'.
inline QByteArray textOf(const TRichEdit &view)
{
    QByteArray text;
    for (const QChar character : view.document()->toRawText()) {
        if (character == QChar::ParagraphSeparator)
            text += "\r\n";
        else
            text += character.unicode() <= 0xff ? char(character.unicode()) : '?';
    }
    return text;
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
