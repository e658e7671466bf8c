// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaObject>

#include <memory>

class QTextDocument;

// How many characters above U+FFFF (an emoji, say) a document holds: two
// UTF-16 units each to Qt, one character each to the view. The count follows
// every edit, the program's and the user's, at the cost of the paragraphs
// the edit touched: each paragraph keeps its own count, and a paragraph that
// Qt deletes takes its count with it.
class SurrogatePairCount {
public:
    explicit SurrogatePairCount(QTextDocument &document);
    ~SurrogatePairCount();
    SurrogatePairCount(const SurrogatePairCount &) = delete;
    SurrogatePairCount &operator=(const SurrogatePairCount &) = delete;

    qint64 total() const { return *total_; }
    // Between two document positions, from inclusive, to exclusive.
    qint64 between(int from, int to) const;

private:
    void recount(int position, int added);

    QTextDocument &document_;
    std::shared_ptr<qint64> total_ = std::make_shared<qint64>(0);
    QMetaObject::Connection changes_;
};
