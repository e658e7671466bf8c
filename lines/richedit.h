#pragma once

#include <QTextEdit>

#include <string>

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

private:
    TRichEdit &view_;
};

// The editable rich-text view that shows the lines.
class TRichEdit : public QTextEdit {
    Q_OBJECT

public:
    static constexpr int kDefaultCapacity = 65536;

    explicit TRichEdit(QWidget *parent = nullptr);

    RichEditStrings &Lines() { return lines_; }

    // How many characters the view holds at most, CR and LF one each.
    int capacity() const { return capacity_; }
    void setCapacity(int characters) { capacity_ = characters; }

private:
    RichEditStrings lines_{*this};
    int capacity_ = kDefaultCapacity;
};
