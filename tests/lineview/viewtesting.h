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

// The view's text in UTF-8, each paragraph break as CR LF.
inline QByteArray textOf(const TRichEdit &view)
{
    QString text = view.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text.toUtf8();
}

// The length of UTF-8 text in the view's characters: one each, whatever
// their code, CR and LF one each; a leading U+FEFF too, which
// QString::fromUtf8 would drop. Each byte that is no continuation byte
// starts a character.
inline int charactersIn(const QByteArray &utf8)
{
    int characters = 0;
    for (const char byte : utf8)
        characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return characters;
}

// Types UTF-8 text as the user would: each CR LF with the Enter key, each
// character with a key press of its own.
inline void typeText(TRichEdit &view, const QByteArray &text)
{
    const QByteArrayList rows = text.split('\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            QTest::keyClick(&view, Qt::Key_Return);
        QByteArray row = rows.at(i);
        if (row.endsWith('\r'))
            row.chop(1);
        const QString characters = QString::fromUtf8(row);
        for (qsizetype at = 0; at < characters.size(); ++at) {
            const qsizetype width = characters.at(at).isHighSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, characters.mid(at, width),
                                Qt::NoModifier);
            at += width - 1;
        }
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
