// SPDX-License-Identifier: MIT
#include "lineview/richedit.h"

#include "lines/exceptions.h"
#include "lineview/linecharacters.h"
#include "lineview/usercodepage.h"
#include "lineview/viewtext.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr char kInsertionError[] = "RichEdit line insertion error";

// The longest start of text whose length is at most room: a paragraph break
// takes both its characters or none, and a character above U+FFFF, two
// UTF-16 units, is taken whole or not at all.
QString fittingStart(const QString &text, qint64 room)
{
    qsizetype taken = 0;
    qint64 used = 0;
    while (taken < text.size()) {
        const QChar unit = text.at(taken);
        const bool pair = unit.isHighSurrogate() && taken + 1 < text.size()
                          && text.at(taken + 1).isLowSurrogate();
        const int width = unit == QChar::ParagraphSeparator ? 2 : 1;
        if (used + width > room)
            break;
        used += width;
        taken += pair ? 2 : 1;
    }
    return text.left(taken);
}

// The text that a key press types, as the text control would insert it.
bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first.isPrint() || first == u'\t' || first.category() == QChar::Other_Format
           || first.category() == QChar::Other_PrivateUse || first.isHighSurrogate();
}

} // namespace

// ---------------------------------------------------------------------------
// RichEditStrings

void RichEditStrings::Add(const std::string &line)
{
    // The line goes on a row of its own: after the break that ends the text,
    // or behind a break of its own when the last row holds text.
    const bool lastRowEmpty = view_.document()->lastBlock().length() == 1;
    const qint64 start = view_.textLength();

    // One character more than the view has room for tells that the text goes
    // on: nothing past that is converted, however long the line.
    const qint64 room = std::max<qint64>(view_.room(), 0);
    const lineview::LineCharacters shown = lineview::charactersOf(line, room + 1, view_.legacy_);

    // The view receives the text as a zero-terminated string: nothing of the
    // line from its first NUL on, nor the break that would follow the line.
    const QString lineText = lineview::asViewText(shown.text);
    if (lastRowEmpty)
        view_.insertAtEnd(shown.endsAtNul ? lineText : lineText + QChar::ParagraphSeparator);
    else
        view_.insertAtEnd(QChar::ParagraphSeparator + lineText);

    // The append took the whole text when the caret moved by its length, as
    // the view counts what it shows: a break in the line counts two.
    const qint64 expectedEnd = start + lineview::viewLength(lineText) + 2;
    if (shown.endsAtNul || !shown.whole || view_.caretPosition() != expectedEnd)
        throw EOutOfResources(kInsertionError);
}

void RichEditStrings::BringEndIntoSight()
{
    view_.ensureCursorVisible();
}

void RichEditStrings::Clear()
{
    view_.clear();
}

// ---------------------------------------------------------------------------
// TRichEdit

namespace {

// The view never shows its scroll bars, yet each sits in a frame widget that
// Qt makes for it inside the view, and screen readers would list both bars
// among the view's controls. No setting of Qt's leaves them out: the
// accessible tree lists a widget's child widgets but not its child windows,
// so each frame is made a window, still owned by the view and never shown.
void keepHiddenScrollBarsFromScreenReaders(QAbstractScrollArea &view)
{
    for (QScrollBar *bar : {view.horizontalScrollBar(), view.verticalScrollBar()}) {
        QWidget *frame = bar->parentWidget();
        if (frame && frame != &view)
            frame->setWindowFlag(Qt::Window);
    }
}

} // namespace

TRichEdit::TRichEdit(QWidget *parent)
    : QTextEdit(parent),
      legacy_(lineview::windowsCodePageFor(lineview::LocaleVariables::ofThisProcess()))
{
    setReadOnly(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keepHiddenScrollBarsFromScreenReaders(*this);
    setTabChangesFocus(true);
    // Pasted and dropped text comes in as plain characters (see
    // insertFromMimeData): the view's text is lines of characters, and
    // formatting, tables or images would have no place in it.
    setAcceptRichText(false);
    QTextOption layout = document()->defaultTextOption();
    layout.setAlignment(Qt::AlignLeft);
    // Every paragraph runs left to right, as the view's 8-bit text always
    // does: a pasted right-to-left paragraph stays left-aligned too, and Qt
    // need not scan each paragraph for its direction whenever it lays out.
    layout.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(layout);
    hideSelectionWithoutFocus();
}

int TRichEdit::viewPosition(int position) const
{
    // Each paragraph break is one character to Qt and CR LF to the view; a
    // character above U+FFFF is two to Qt and one to the view.
    return position + document()->findBlock(position).blockNumber()
           - int(pairs_.between(0, position));
}

int TRichEdit::textLength() const
{
    const QTextDocument &text = *document();
    return text.characterCount() - 1 + text.blockCount() - 1 - int(pairs_.total());
}

int TRichEdit::caretPosition() const
{
    return viewPosition(textCursor().position());
}

int TRichEdit::lengthBetween(int from, int to) const
{
    const QTextDocument &text = *document();
    return to - from + text.findBlock(to).blockNumber() - text.findBlock(from).blockNumber()
           - int(pairs_.between(from, to));
}

qint64 TRichEdit::room() const
{
    return qint64(capacity_) - textLength();
}

qint64 TRichEdit::roomForSelectionReplacement() const
{
    const QTextCursor caret = textCursor();
    const int selected = lengthBetween(caret.selectionStart(), caret.selectionEnd());
    return qint64(capacity_) - (qint64(textLength()) - selected);
}

void TRichEdit::insertAtEnd(const QString &text)
{
    QTextCursor caret = textCursor();
    if (caret.hasSelection() || !caret.atEnd()) {
        caret.movePosition(QTextCursor::End);
        setTextCursor(caret);
    }
    const QString taken = fittingStart(text, room());
    if (!taken.isEmpty()) {
        // Inserted through a cursor of its own, the text pushes the caret
        // along: the view's cursor is not set again, which would scroll the
        // view once for every line of a display.
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.beginEditBlock();
        end.insertText(taken, QTextCharFormat());
        end.endEditBlock();
        // Qt has no public way to leave one edit out of the undo history, so
        // the history ends here: Ctrl+Z can never take an appended line away,
        // at the price of the user's own earlier steps.
        document()->clearUndoRedoStacks();
    }
}

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter would insert Qt's line separator, a break inside a
    // paragraph that the view's CR LF text cannot stand for: make it an
    // ordinary new line.
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent newLine(event->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                          event->isAutoRepeat(), ushort(event->count()));
        keyPressEvent(&newLine);
        event->setAccepted(newLine.isAccepted());
        return;
    }

    // Alt with a letter is a command key on the desktop, never typing; Qt on
    // Linux would type the letter.
    if ((event->modifiers() & Qt::AltModifier) && typesText(event)) {
        event->ignore();
        return;
    }

    qint64 typed = 0;
    if (event->matches(QKeySequence::InsertParagraphSeparator))
        typed = 2;
    else if (typesText(event))
        typed = lineview::viewLength(lineview::asViewText(event->text()));
    if (typed > roomForSelectionReplacement()) {
        event->accept(); // refused: the view is full
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = lineview::asViewText(event->commitString());
    const QString fitting = fittingStart(commit, roomForSelectionReplacement());
    if (fitting == event->commitString()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fitting, event->replacementStart(), event->replacementLength());
    QTextEdit::inputMethodEvent(&cut);
    event->setAccepted(cut.isAccepted());
}

bool TRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    const QString text = lineview::asViewText(source->text());
    const QString fitting = fittingStart(text, roomForSelectionReplacement());
    if (fitting.isEmpty())
        return;
    QTextCursor caret = textCursor();
    caret.insertText(fitting);
    setTextCursor(caret);
    ensureCursorVisible();
}

void TRichEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !updatingPalette_)
        hideSelectionWithoutFocus();
}

void TRichEdit::hideSelectionWithoutFocus()
{
    // The text control paints the selection in the Inactive colours while
    // the view lacks the focus. Background and text colours there keep the
    // selection (the caret and the range stay) but leave it unseen; they are
    // taken again whenever the palette changes, so they follow the window's.
    QPalette colours = palette();
    colours.setBrush(QPalette::Inactive, QPalette::Highlight,
                     colours.brush(QPalette::Inactive, QPalette::Base));
    colours.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     colours.brush(QPalette::Inactive, QPalette::Text));
    updatingPalette_ = true;
    setPalette(colours);
    updatingPalette_ = false;
}
