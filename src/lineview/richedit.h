// SPDX-License-Identifier: MIT
#pragma once

#include "lineview/legacycodepage.h"
#include "lineview/surrogatepaircount.h"

#include <QTextEdit>

#include <string>

class TRichEdit;

// The view's text as a list of lines, in the model the program works in:
// characters as a user counts them (one each, whatever their code) and CR LF
// line breaks, a break counting two characters.
class RichEditStrings {
public:
    explicit RichEditStrings(TRichEdit &view) : view_(view) {}

    // Appends line, the bytes of a stored line, on a row of its own at the
    // very end, shown as the characters lineview::charactersOf gives. Raises
    // EOutOfResources when the view does not take the text whole.
    void Add(const std::string &line);
    // Makes the whole text empty.
    void Clear();
    // Scrolls the view so that the caret, which Add leaves at the end, is in
    // sight. Add itself does not scroll: a display scrolls once, at its end.
    void BringEndIntoSight();

private:
    TRichEdit &view_;
};

// The editable rich-text view that shows the lines. It wraps at its width, has
// no scroll bars, hides its selection while it lacks the focus, passes Tab on
// to the next control, and keeps its text within its capacity, whether the
// text comes from the program or from the user's typing and pasting.
class TRichEdit : public QTextEdit {
    Q_OBJECT

public:
    static constexpr int kDefaultCapacity = 65536;

    explicit TRichEdit(QWidget *parent = nullptr);

    RichEditStrings &Lines() { return lines_; }

    // How many characters the view holds at most, CR and LF one each, and a
    // character above U+FFFF (an emoji) one.
    void setCapacity(int characters) { capacity_ = characters; }

    // The text's length, CR and LF one character each.
    int textLength() const;
    // Where the caret stands, counted in the same characters.
    int caretPosition() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void changeEvent(QEvent *event) override;

private:
    friend class RichEditStrings;

    // Puts the caret at the end, dropping any selection, and inserts as much
    // of text as the capacity leaves room for, without formatting and without
    // an undo step. text is as lineview::asViewText gives it.
    void insertAtEnd(const QString &text);
    // Room left at the end of the text; less than 0 when the text is longer
    // than a capacity set after it was typed.
    qint64 room() const;
    // Room left for text that replaces the selection.
    qint64 roomForSelectionReplacement() const;
    // The length of the text between two document positions.
    int lengthBetween(int from, int to) const;
    // A document position in the view's characters.
    int viewPosition(int position) const;
    void hideSelectionWithoutFocus();

    RichEditStrings lines_{*this};
    // Chosen once, when the view is made: the user's locale does not change.
    const lineview::LegacyCodePage legacy_;
    int capacity_ = kDefaultCapacity;
    SurrogatePairCount pairs_{*document()};
    bool updatingPalette_ = false;
};
