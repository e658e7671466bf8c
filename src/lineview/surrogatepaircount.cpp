// SPDX-License-Identifier: MIT
#include "lineview/surrogatepaircount.h"

#include "lineview/linecharacters.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

qint64 pairsIn(QStringView text)
{
    return text.size() - lineview::characterCount(text);
}

// A paragraph's own count. Qt deletes it with its paragraph (when text is
// removed across a break, or the document is cleared), and it then takes
// its pairs off the total, which it shares with the count.
class PairsInBlock : public QTextBlockUserData {
public:
    explicit PairsInBlock(std::shared_ptr<qint64> total) : total_(std::move(total)) {}
    ~PairsInBlock() override { *total_ -= pairs_; }

    qint64 pairs() const { return pairs_; }
    void setPairs(qint64 pairs)
    {
        *total_ += pairs - pairs_;
        pairs_ = pairs;
    }

private:
    std::shared_ptr<qint64> total_;
    qint64 pairs_ = 0;
};

} // namespace

SurrogatePairCount::SurrogatePairCount(QTextDocument &document) : document_(document)
{
    // Qt reports changes only of a document that has a layout; a text
    // edit's has one already.
    document.documentLayout();
    changes_ = QObject::connect(&document, &QTextDocument::contentsChange, &document,
                                [this](int position, int, int added) { recount(position, added); });
    recount(0, document.characterCount());
}

SurrogatePairCount::~SurrogatePairCount()
{
    QObject::disconnect(changes_);
}

void SurrogatePairCount::recount(int position, int added)
{
    // The paragraphs that now hold the added text, or that text was removed
    // from; a paragraph whose break was removed is gone, and its count with it.
    for (QTextBlock block = document_.findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next()) {
        const qint64 pairs = pairsIn(block.text());
        auto *own = static_cast<PairsInBlock *>(block.userData());
        if (!own) {
            if (pairs == 0)
                continue;
            own = new PairsInBlock(total_);
            block.setUserData(own);
        }
        own->setPairs(pairs);
    }
}

qint64 SurrogatePairCount::between(int from, int to) const
{
    if (*total_ == 0 || from >= to)
        return 0;
    qint64 pairs = 0;
    for (QTextBlock block = document_.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        const int start = block.position();
        const int end = start + block.length() - 1; // before the paragraph break
        if (from <= start && end <= to) {
            const auto *own = static_cast<const PairsInBlock *>(block.userData());
            pairs += own ? own->pairs() : 0;
        } else {
            const QString text = block.text();
            const int first = std::max(from, start) - start;
            const int last = std::min(to, end) - start;
            if (last > first)
                pairs += pairsIn(QStringView(text).mid(first, last - first));
        }
    }
    return pairs;
}
