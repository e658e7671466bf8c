#include "richedit.h"

#include "exceptions.h"

// Placeholder until the view is built.
TRichEdit::TRichEdit(QWidget *parent) : QTextEdit(parent) {}

int RichEditStrings::Add(const std::string &line)
{
    view_.append(QString::fromLatin1(line.data(), qsizetype(line.size())));
    return 0;
}

void RichEditStrings::Clear()
{
    view_.clear();
}
