// SPDX-License-Identifier: MIT
// One display of five 80-character lines, against its floor: a bare QTextEdit
// of the same size in the same process doing the same five appends at the end
// (one edit each) and one scroll to the new end; what either leaves queued
// for the event loop is counted with it. Both views hold the same
// text before each display, for every size of a band; their displays are
// timed in turn, in this thread's CPU time, and the text is put back after
// each. A single size says little: Qt's layout keeps a checkpoint every few
// thousand pixels of height and repositions the paragraphs since the last one
// after each edit, so the cost is a sawtooth over the size; a band of sizes
// averages it out. Prints, for each band, the mean of its sizes' medians and
// the ratio of their sums.
//
// Then a display of one line longer than the view holds into an empty view,
// for lines of 65,537 bytes, 10 MiB and 64 MiB: the view converts no more of
// a line than it has room for, so the three should cost the same.
//
//     bench_richedit [ROUNDS [floor|long]]     (default 9 rounds, both parts)

#include "lines/exceptions.h"
#include "lineview/richedit.h"
#include "lineview/showlines.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kLineLength = 80;

// The time this thread has run: the figures hold on a busy machine too.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string wordsOfLength(const std::string &words, int length)
{
    std::string line;
    while (int(line.size()) < length)
        line += words;
    line.resize(std::size_t(length));
    return line;
}

arrstr fiveLines()
{
    arrstr lines;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        lines[slot] = wordsOfLength("line " + std::to_string(slot) + " of the data file, ", kLineLength);
    return lines;
}

// The text length as the program counts it: a paragraph break is CR LF.
int lengthOf(const QTextDocument &document)
{
    return document.characterCount() - 1 + document.blockCount() - 1;
}

// Appends rows of 80 characters, the last one shorter, until the text is the
// given length or one character short of it (a row and its break need two).
void fillTo(QTextDocument &document, int length)
{
    const std::string row = wordsOfLength("text shown before, ", kLineLength);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    for (int room = length - lengthOf(document) - 2; room >= 0;
         room = length - lengthOf(document) - 2) {
        const int taken = std::min(room, kLineLength);
        end.insertText(QString::fromLatin1(row.data(), taken) + QChar::ParagraphSeparator);
    }
    document.clearUndoRedoStacks();
}

// Removes everything after the first characterCount - 1 positions, then lets
// the layout finish, so that every display starts from the same state.
void truncateTo(QTextDocument &document, int characterCount)
{
    QTextCursor cursor(&document);
    cursor.setPosition(characterCount - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    document.clearUndoRedoStacks();
    document.documentLayout()->blockBoundingRect(document.lastBlock());
}

// The floor: what any program showing lines in a QTextEdit does at least.
// The two displays stay out of line, so that a profiler can tell them apart
// (valgrind --tool=callgrind --toggle-collect='*Display*').
[[gnu::noinline]] void bareDisplay(QTextEdit &edit, const arrstr &lines)
{
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot) {
        const std::string &line = lines[slot];
        QTextCursor end(edit.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromLatin1(line.data(), qsizetype(line.size()))
                       + QChar::ParagraphSeparator);
    }
    edit.moveCursor(QTextCursor::End);
    edit.ensureCursorVisible();
    // What the edits leave for the event loop (the text control's queued
    // calls) belongs to the display, as it does in ourDisplay.
    QCoreApplication::sendPostedEvents(&edit, QEvent::MetaCall);
}

[[gnu::noinline]] void ourDisplay(TRichEdit &view, const arrstr &lines)
{
    lineview::ShowLines(view.Lines(), lines, arrstr::kLastSlot);
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Band {
    const char *name;
    int from; // sizes from, to and step, in characters shown
    int to;
    int step;
};

struct Views {
    QWidget oursWindow;
    QWidget bareWindow;
    TRichEdit *ours = new TRichEdit(&oursWindow);
    QTextEdit *bare = new QTextEdit(&bareWindow);

    explicit Views(int capacity)
    {
        for (QWidget *window : {&oursWindow, &bareWindow}) {
            window->resize(640, 480);
            window->show();
        }
        ours->setCapacity(capacity);
        ours->setGeometry(160, 24, 449, 337); // the size the main window gives it
        bare->setGeometry(160, 24, 449, 337);
        QApplication::processEvents();
    }
};

// Medians, in microseconds, of each size of the band: ours, then the floor.
struct BandResult {
    std::vector<double> ours;
    std::vector<double> bare;
};

BandResult runBand(const Band &band, int rounds, const arrstr &lines)
{
    // A band of one size gets as many displays as a band of 32.
    const int sizes = (band.to - band.from) / band.step + 1;
    rounds *= std::max(1, 32 / sizes);

    Views views(std::max(band.to + 1000, TRichEdit::kDefaultCapacity));
    QTextDocument &oursText = *views.ours->document();
    QTextDocument &bareText = *views.bare->document();

    BandResult result;
    for (int size = band.from; size <= band.to; size += band.step) {
        fillTo(oursText, size);
        fillTo(bareText, size);
        const int oursStart = oursText.characterCount();
        const int bareStart = bareText.characterCount();
        truncateTo(oursText, oursStart);
        truncateTo(bareText, bareStart);

        std::vector<double> ours;
        std::vector<double> bare;
        // Each display starts with no queued call left from the one before,
        // and the text is put back after it.
        const auto timed = [](std::vector<double> &samples, const auto &display) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            const double start = threadSeconds();
            display();
            samples.push_back((threadSeconds() - start) * 1e6);
        };
        const auto timeOurs = [&] {
            timed(ours, [&] { ourDisplay(*views.ours, lines); });
            truncateTo(oursText, oursStart);
        };
        const auto timeBare = [&] {
            timed(bare, [&] { bareDisplay(*views.bare, lines); });
            truncateTo(bareText, bareStart);
        };
        // One untimed display each warms the caches; then the order alternates.
        timeOurs();
        timeBare();
        ours.clear();
        bare.clear();
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) {
                timeOurs();
                timeBare();
            } else {
                timeBare();
                timeOurs();
            }
        }
        if (lengthOf(oursText) != lengthOf(bareText)) {
            std::fprintf(stderr, "the two views hold different texts at %d\n", size);
            std::exit(1);
        }
        result.ours.push_back(median(ours));
        result.bare.push_back(median(bare));
    }
    return result;
}

double sum(const std::vector<double> &values)
{
    double total = 0;
    for (const double value : values)
        total += value;
    return total;
}

void compareWithTheFloor(int rounds)
{
    const Band bands[] = {
        {"0", 0, 0, 1},
        {"512-16,384", 512, 16384, 512},
        {"16,896-32,768", 16896, 32768, 512},
        {"33,280-49,152", 33280, 49152, 512},
        {"49,664-65,536", 49664, 65536, 512},
        {"600,000-616,384", 600000, 616384, 512},
    };
    const arrstr lines = fiveLines();

    std::printf("one display of five 80-character lines, medians of %d rounds per size\n"
                "(32 times as many for the one size 0)\n",
                rounds);
    std::printf("%-17s %5s %11s %13s %7s\n", "shown", "sizes", "zorvi us", "QTextEdit us",
                "ratio");
    std::vector<double> allOurs;
    std::vector<double> allBare;
    for (const Band &band : bands) {
        const BandResult result = runBand(band, rounds, lines);
        std::printf("%-17s %5zu %11.1f %13.1f %7.3f\n", band.name, result.ours.size(),
                    sum(result.ours) / double(result.ours.size()),
                    sum(result.bare) / double(result.bare.size()),
                    sum(result.ours) / sum(result.bare));
        if (band.to <= TRichEdit::kDefaultCapacity) {
            allOurs.insert(allOurs.end(), result.ours.begin(), result.ours.end());
            allBare.insert(allBare.end(), result.bare.begin(), result.bare.end());
        }
        std::fflush(stdout);
    }
    std::printf("%-17s %5zu %11.1f %13.1f %7.3f\n", "0-65,536", allOurs.size(),
                sum(allOurs) / double(allOurs.size()), sum(allBare) / double(allBare.size()),
                sum(allOurs) / sum(allBare));
    std::fflush(stdout);
}

// A display of one line longer than the view holds, into an empty view: it
// fills the view and fails. Its cost should not depend on how much longer.
void compareLongLines(int rounds)
{
    const std::size_t lengths[] = {std::size_t(TRichEdit::kDefaultCapacity) + 1, 10u << 20,
                                   64u << 20};
    const char *names[] = {"65,537 bytes", "10 MiB", "64 MiB"};
    constexpr int kinds = int(std::size(lengths));
    std::vector<arrstr> stores(kinds);
    for (int kind = 0; kind < kinds; ++kind)
        stores[std::size_t(kind)][arrstr::kFirstSlot] =
            wordsOfLength("a line with no end, ", int(lengths[kind]));

    QWidget window;
    window.resize(640, 480);
    auto *view = new TRichEdit(&window);
    view->setGeometry(160, 24, 449, 337);
    window.show();
    QApplication::processEvents();

    std::vector<std::vector<double>> times(kinds);
    const auto timeKind = [&](int kind) {
        view->Lines().Clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        const double start = threadSeconds();
        try {
            lineview::ShowLines(view->Lines(), stores[std::size_t(kind)], arrstr::kFirstSlot);
        } catch (const EOutOfResources &) {
            // the view is full: what a line longer than it does
        }
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        times[std::size_t(kind)].push_back((threadSeconds() - start) * 1e3);
        if (view->textLength() != TRichEdit::kDefaultCapacity) {
            std::fprintf(stderr, "the view does not hold %d characters\n",
                         TRichEdit::kDefaultCapacity);
            std::exit(1);
        }
    };
    for (int kind = 0; kind < kinds; ++kind) // warm-up
        timeKind(kind);
    for (auto &kindTimes : times)
        kindTimes.clear();
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < kinds; ++i)
            timeKind((round + i) % kinds); // each kind goes first in turn

    std::printf("\none display of one line into an empty view, medians of %d rounds\n", rounds);
    std::printf("%-13s %9s %9s\n", "line", "ms", "ratio");
    const double shortest = median(times[0]);
    for (int kind = 0; kind < kinds; ++kind) {
        const double time = median(times[std::size_t(kind)]);
        std::printf("%-13s %9.2f %9.3f\n", names[kind], time, time / shortest);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string part = argc > 2 ? argv[2] : "";

    if (part.empty() || part == "floor")
        compareWithTheFloor(rounds);
    if (part.empty() || part == "long")
        compareLongLines(rounds);
    return 0;
}
