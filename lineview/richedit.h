#pragma once

#include <QFont>
#include <QSizeF>
#include <QTextEdit>
#include <QTextOption>

#include <string>

class QTextDocument;
class TRichEdit;

// The view's text as a list of lines, in the model the program works in: 8-bit
// characters and CR LF line breaks, a break counting two characters.
class RichEditStrings {
public:
    explicit RichEditStrings(TRichEdit &view) : view_(view) {}

    // Appends line on a row of its own at the very end and returns the view's
    // line count before the append. Raises EOutOfResources when the view does
    // not take the text whole.
    int Add(const std::string &line);
    // Makes the whole text empty.
    void Clear();
    // Scrolls the view so that the caret, which Add leaves at the end, is in
    // sight. Add itself does not scroll: a display scrolls once, at its end.
    void BringEndIntoSight();

    // The whole text, a paragraph break as CR LF and each character as its
    // byte; a pasted character above U+00FF, which no byte stands for, reads
    // as '?'. Copies the whole text: not for use on every append.
    std::string Text() const;

private:
    TRichEdit &view_;
};

// Exists so that Add can return the view's line count, wrapped rows included,
// as the text view's contract promises, without walking the whole text.
// Keeps each paragraph's row count (QTextBlock::lineCount) equal to the rows
// its layout shows, so that QTextDocument::lineCount() adds them up at once.
// Qt's rich-text layout leaves every paragraph at one row, so the tally
// refreshes only the paragraphs changed since it last counted, and all of them
// when the layout's width, font or wrapping changed.
class RowTally {
public:
    explicit RowTally(QTextDocument &document) : document_(document) {}

    // Records an edit of the text, as QTextDocument::contentsChange reports it.
    void noteChange(int from, int removed, int added);
    // The rows of the whole text at the current width, an empty last
    // paragraph included. Lays out what Qt has not laid out yet.
    int rows();

private:
    // What the wrapping of every paragraph depends on.
    struct LayoutSettings {
        QSizeF pageSize;
        QFont font;
        QTextOption::WrapMode wrapMode = QTextOption::NoWrap;
        qreal tabStopDistance = 0;
        qreal documentMargin = 0;
        bool operator==(const LayoutSettings &) const = default;
    };
    LayoutSettings currentSettings() const;
    void recount(int from, int to);

    QTextDocument &document_;
    LayoutSettings countedWith_;
    bool allStale_ = true;
    bool changed_ = false;
    int changedFrom_ = 0; // positions of the text changed since the last count
    int changedTo_ = 0;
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
    const RichEditStrings &Lines() const { return lines_; }

    // How many characters the view holds at most, CR and LF one each.
    void setCapacity(int characters) { capacity_ = characters; }

    // The text's length, CR and LF one character each.
    int textLength() const;
    // Where the caret stands, counted in the same characters.
    int caretPosition() const;
    // The rows the view shows, wrapped rows included, leaving out an empty
    // last row: 0 for an empty view.
    int rowCount();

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
    // an undo step. A U+2029 in text is a paragraph break.
    void insertAtEnd(const QString &text);
    // Room left at the end of the text; less than 0 when the text is longer
    // than a capacity set after it was typed.
    qint64 room() const;
    // Room left for text that replaces the selection.
    qint64 roomForSelectionReplacement() const;
    // The length of the text between two document positions.
    int lengthBetween(int from, int to) const;
    void hideSelectionWithoutFocus();

    RichEditStrings lines_{*this};
    RowTally rows_;
    int capacity_ = kDefaultCapacity;
    bool updatingPalette_ = false;
};
