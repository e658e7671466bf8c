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
// the ratio of their sums. The band up to a full view runs again with UTF-8:
// five lines of two-byte letters into a view filled with them, and the same
// with emoji, and prints each against the Latin-1 band's time too.
//
// Then a display of one line longer than the view holds into an empty view,
// for lines of 65,537 bytes, 10 MiB and 64 MiB: the view converts no more of
// a line than it has room for, so the three should cost the same. Two more
// fill the view with UTF-8 text, 65,537 characters of words of two-byte
// letters and of emoji (four bytes), against the 65,537-byte line of ASCII.
// Three more are 64 MiB lines that are not UTF-8, each shown in the code page
// of its user's locale: Windows-1252 words for a German user, cp1251 for a
// Russian one and Shift_JIS (two bytes a character) for a Japanese one; the
// two are compared with the 1252 line, and the Shift_JIS one also with a
// 64 MiB line of the same Japanese words in UTF-8, since Qt lays Japanese
// text out at a cost of its own. Last, the conversion of each of these lines
// alone, without the view: what the view makes of the bytes it can take.
//
// The part "full" (run only when asked for) times what counts the characters
// above U+FFFF of a whole view of emoji: a display of five lines of emoji into
// a view of them 500 characters short of its capacity of 65,536, and a key
// typed into a full one, which the view refuses.
//
//     bench_richedit [ROUNDS [floor|long|full]]     (default 9 rounds, the
//     first two parts)

#include "lines/exceptions.h"
#include "lineview/linecharacters.h"
#include "lineview/richedit.h"
#include "lineview/showlines.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QStringDecoder>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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

// count characters of UTF-8 words, repeated.
std::string utf8OfLength(const std::string &words, std::size_t count)
{
    std::string line;
    for (std::size_t characters = 0; characters < count;) {
        for (const char byte : words) {
            const bool starts = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
            if (starts && characters++ == count)
                return line;
            line += byte;
        }
    }
    return line;
}

// "a line with no end, " in Russian: letters of two bytes of UTF-8.
const std::string kTwoByteWords = "\xd1\x81\xd1\x82\xd1\x80\xd0\xbe\xd0\xba\xd0\xb0 "
                                  "\xd0\xb1\xd0\xb5\xd0\xb7 "
                                  "\xd0\xba\xd0\xbe\xd0\xbd\xd1\x86\xd0\xb0, ";
// Emoji: four bytes of UTF-8 each, two UTF-16 units to Qt.
const std::string kFourByteWords = "\xf0\x9f\x98\x80\xf0\x9f\x98\x81\xf0\x9f\x98\x82 ";
// Words that are not UTF-8: Windows-1252 ("coffee with milk, " in French),
// cp1251 ("a line with no end, " in Russian) and Shift_JIS (a greeting and
// a comma in Japanese).
const std::string kWindows1252Words = "caf\xe9 au lait, ";
const std::string kCp1251Words = "\xf1\xf2\xf0\xee\xea\xe0 \xe1\xe5\xe7 \xea\xee\xed\xf6\xe0, ";
const std::string kShiftJisWords = "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41";
const std::string kJapaneseUtf8Words =
    "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\xe3\x80\x81";

// The first count characters of a line in a legacy code page, as UTF-8.
std::string legacyToUtf8(const char *decoderName, const std::string &line, std::size_t count)
{
    QStringDecoder decoder(decoderName);
    const QString text = decoder.decode(QByteArrayView(line.data(), qsizetype(count * 2)));
    return text.left(qsizetype(count)).toUtf8().toStdString();
}

// The text a band shows and displays: the Latin-1 letters of ASCII, or
// words of two-byte or four-byte UTF-8 characters.
struct Script {
    const char *name;
    std::string words; // empty: the ASCII lines and rows
};

arrstr fiveLines(const Script &script)
{
    arrstr lines;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        lines[slot] =
            script.words.empty()
                ? wordsOfLength("line " + std::to_string(slot) + " of the data file, ", kLineLength)
                : utf8OfLength(script.words, kLineLength);
    return lines;
}

QString rowOf(const Script &script)
{
    const std::string row = script.words.empty() ? wordsOfLength("text shown before, ", kLineLength)
                                                 : utf8OfLength(script.words, kLineLength);
    return QString::fromUtf8(row.data(), qsizetype(row.size()));
}

// The text length as the program counts it: a paragraph break is CR LF.
int lengthOf(const QTextDocument &document)
{
    return document.characterCount() - 1 + document.blockCount() - 1;
}

// Appends rows of 80 characters, the last one shorter, until the text is the
// given length or one character short of it (a row and its break need two).
void fillTo(QTextDocument &document, int length, const QString &row)
{
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    for (int room = length - lengthOf(document) - 2; room >= 0;
         room = length - lengthOf(document) - 2) {
        qsizetype taken = std::min<qsizetype>(room, row.size());
        if (taken > 0 && row.at(taken - 1).isHighSurrogate())
            --taken; // never half an emoji
        end.insertText(row.left(taken) + QChar::ParagraphSeparator);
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
        end.insertText(QString::fromUtf8(line.data(), qsizetype(line.size()))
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

BandResult runBand(const Band &band, int rounds, const Script &script)
{
    const arrstr lines = fiveLines(script);
    const QString row = rowOf(script);
    // A band of one size gets as many displays as a band of 32.
    const int sizes = (band.to - band.from) / band.step + 1;
    rounds *= std::max(1, 32 / sizes);

    Views views(std::max(band.to + 1000, TRichEdit::kDefaultCapacity));
    QTextDocument &oursText = *views.ours->document();
    QTextDocument &bareText = *views.bare->document();

    BandResult result;
    for (int size = band.from; size <= band.to; size += band.step) {
        fillTo(oursText, size, row);
        fillTo(bareText, size, row);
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
    const Script latin1{"Latin-1", {}};

    std::printf("one display of five 80-character lines, medians of %d rounds per size\n"
                "(32 times as many for the one size 0)\n",
                rounds);
    std::printf("%-17s %5s %11s %13s %7s\n", "shown", "sizes", "zorvi us", "QTextEdit us", "ratio");
    std::vector<double> allOurs;
    std::vector<double> allBare;
    double fullLatin1 = 0; // the mean time of the band up to a full view
    for (const Band &band : bands) {
        const BandResult result = runBand(band, rounds, latin1);
        if (band.to == TRichEdit::kDefaultCapacity)
            fullLatin1 = sum(result.ours) / double(result.ours.size());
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

    // The same display of UTF-8 lines into a view filled with the same
    // script, against the floor and against the Latin-1 band's time.
    std::printf("\nthe same up to a full view, in UTF-8\n%-17s %5s %11s %13s %7s %11s\n", "shown",
                "sizes", "zorvi us", "QTextEdit us", "ratio", "to Latin-1");
    const Band full = bands[std::size(bands) - 2];
    for (const Script &script :
         {Script{"2-byte letters", kTwoByteWords}, Script{"4-byte emoji", kFourByteWords}}) {
        const BandResult result = runBand(full, rounds, script);
        const double mean = sum(result.ours) / double(result.ours.size());
        std::printf("%-17s %5zu %11.1f %13.1f %7.3f %11.3f\n", script.name, result.ours.size(),
                    mean, sum(result.bare) / double(result.bare.size()),
                    sum(result.ours) / sum(result.bare), mean / fullLatin1);
        std::fflush(stdout);
    }
}

// A display of one line longer than the view holds, into an empty view: it
// fills the view and fails. Its cost should not depend on how much longer.
// Its floor: a bare QTextEdit of the same size into which the bytes of the
// characters that fill the view, cut out beforehand, are converted from
// UTF-8 and inserted in one edit.
void compareLongLines(int rounds)
{
    const std::size_t overCapacity = std::size_t(TRichEdit::kDefaultCapacity) + 1;
    struct LongLine {
        const char *name;
        std::string bytes;
        const char *locale = "C";          // LC_ALL of the view that shows it
        const char *decoderName = nullptr; // the page for its floor; none: UTF-8
        int codePage = 1252;               // the page of that locale
    };
    const std::vector<LongLine> lines = {
        {"65,537 bytes", wordsOfLength("a line with no end, ", int(overCapacity))},
        {"10 MiB", wordsOfLength("a line with no end, ", 10 << 20)},
        {"64 MiB", wordsOfLength("a line with no end, ", 64 << 20)},
        {"UTF-8, 2 bytes", utf8OfLength(kTwoByteWords, overCapacity)},
        {"UTF-8, 4 bytes", utf8OfLength(kFourByteWords, overCapacity)},
        {"64 MiB, 1252", wordsOfLength(kWindows1252Words, 64 << 20), "de_DE.UTF-8", "windows-1252",
         1252},
        {"64 MiB, 1251", wordsOfLength(kCp1251Words, 64 << 20), "ru_RU.UTF-8", "windows-1251",
         1251},
        {"64 MiB, 932", wordsOfLength(kShiftJisWords, 64 << 20), "ja_JP.UTF-8", "Shift_JIS", 932},
        {"64 MiB, ja UTF-8", wordsOfLength(kJapaneseUtf8Words, 64 << 20), "ja_JP.UTF-8", nullptr,
         932},
    };
    const int kinds = int(lines.size());
    std::vector<arrstr> stores(lines.size());
    std::vector<std::string> fills(lines.size());
    for (std::size_t kind = 0; kind < lines.size(); ++kind) {
        const LongLine &line = lines[kind];
        stores[kind][arrstr::kFirstSlot] = line.bytes;
        fills[kind] = line.decoderName
                          ? legacyToUtf8(line.decoderName, line.bytes, overCapacity - 1)
                          : utf8OfLength(line.bytes.substr(0, overCapacity * 4), overCapacity - 1);
    }

    // A view for each line, in a window of its own, each made while LC_ALL
    // names the line's locale: the view takes the user's code page when it
    // is made.
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<TRichEdit *> views;
    for (const LongLine &line : lines) {
        qputenv("LC_ALL", line.locale);
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->resize(640, 480);
        views.push_back(new TRichEdit(windows.back().get()));
        views.back()->setGeometry(160, 24, 449, 337);
        windows.back()->show();
    }
    qunsetenv("LC_ALL");
    QWidget bareWindow;
    bareWindow.resize(640, 480);
    auto *bare = new QTextEdit(&bareWindow);
    bare->setGeometry(160, 24, 449, 337);
    bareWindow.show();
    QApplication::processEvents();

    std::vector<std::vector<double>> times(lines.size());
    std::vector<std::vector<double>> bareTimes(lines.size());
    const auto timeBare = [&](int kind) {
        bare->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        const std::string &fill = fills[std::size_t(kind)];
        const double start = threadSeconds();
        QTextCursor end(bare->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromUtf8(fill.data(), qsizetype(fill.size())));
        bare->moveCursor(QTextCursor::End);
        bare->ensureCursorVisible();
        QCoreApplication::sendPostedEvents(bare, QEvent::MetaCall);
        bareTimes[std::size_t(kind)].push_back((threadSeconds() - start) * 1e3);
    };
    const auto timeKind = [&](int kind) {
        TRichEdit *view = views[std::size_t(kind)];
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
    for (int kind = 0; kind < kinds; ++kind) { // warm-up
        timeKind(kind);
        timeBare(kind);
    }
    for (auto &kindTimes : times)
        kindTimes.clear();
    for (auto &kindTimes : bareTimes)
        kindTimes.clear();
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < kinds; ++i) { // each kind goes first in turn
            const int kind = (round + i) % kinds;
            if (round % 2) {
                timeKind(kind);
                timeBare(kind);
            } else {
                timeBare(kind);
                timeKind(kind);
            }
        }
    }

    std::printf("\none display of one line into an empty view, medians of %d rounds\n", rounds);
    std::printf("%-15s %9s %13s %9s %13s\n", "line", "zorvi ms", "QTextEdit ms", "ratio",
                "to 65,537 B");
    const double shortest = median(times[0]);
    for (int kind = 0; kind < kinds; ++kind) {
        const double time = median(times[std::size_t(kind)]);
        const double floor = median(bareTimes[std::size_t(kind)]);
        std::printf("%-15s %9.2f %13.2f %9.3f %13.3f\n", lines[std::size_t(kind)].name, time, floor,
                    time / floor, time / shortest);
    }

    // The lines in the user's code page against the 1252 one.
    const auto kindNamed = [&](const char *name) {
        for (int kind = 0; kind < kinds; ++kind)
            if (std::string(lines[std::size_t(kind)].name) == name)
                return kind;
        return 0;
    };
    const char *const legacyKinds[] = {"64 MiB, 1252", "64 MiB, 1251", "64 MiB, 932",
                                       "64 MiB, ja UTF-8"};
    const double western = median(times[std::size_t(kindNamed("64 MiB, 1252"))]);
    const double japanese = median(times[std::size_t(kindNamed("64 MiB, ja UTF-8"))]);
    std::printf("\n%-16s %9s %9s %12s\n", "line", "zorvi ms", "to 1252", "to ja UTF-8");
    for (const char *name : legacyKinds) {
        const double time = median(times[std::size_t(kindNamed(name))]);
        std::printf("%-16s %9.2f %9.3f %12.3f\n", name, time, time / western, time / japanese);
    }

    // The conversion alone, of the characters the view can take and one more.
    const int conversions = rounds * 11;
    std::printf("\nthe conversion alone, medians of %d rounds\n%-16s %9s %9s\n", conversions,
                "line", "us", "to 1252");
    std::vector<double> alone;
    for (const char *name : legacyKinds) {
        const LongLine &line = lines[std::size_t(kindNamed(name))];
        const lineview::LegacyCodePage legacy(line.codePage);
        std::vector<double> samples;
        for (int round = 0; round < conversions; ++round) {
            const double start = threadSeconds();
            const lineview::LineCharacters shown =
                lineview::charactersOf(line.bytes, TRichEdit::kDefaultCapacity + 1, legacy);
            samples.push_back((threadSeconds() - start) * 1e6);
            if (shown.characters != TRichEdit::kDefaultCapacity + 1) {
                std::fprintf(stderr, "%s converted to %lld characters\n", name,
                             static_cast<long long>(shown.characters));
                std::exit(1);
            }
        }
        alone.push_back(median(samples));
        std::printf("%-16s %9.1f %9.3f\n", name, alone.back(), alone.back() / alone.front());
    }
    std::fflush(stdout);
}

// Shows rows of 80 emoji until the view is room characters short of its
// capacity, as Display would have shown them.
void fillWithEmoji(TRichEdit &view, int room)
{
    const int target = TRichEdit::kDefaultCapacity - room;
    const std::string row = utf8OfLength(kFourByteWords, kLineLength);
    while (view.textLength() + kLineLength + 2 <= target)
        view.Lines().Add(row);
    const int rest = target - view.textLength() - 2;
    if (rest > 0)
        view.Lines().Add(utf8OfLength(kFourByteWords, std::size_t(rest)));
    view.document()->clearUndoRedoStacks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void timeFullViews(int rounds)
{
    const int samples = rounds * 111;
    std::printf("a view of emoji, medians of %d rounds\n%-44s %11s %9s\n", samples, "", "shown",
                "us");

    Views nearlyFull(TRichEdit::kDefaultCapacity);
    fillWithEmoji(*nearlyFull.ours, 500);
    QTextDocument &text = *nearlyFull.ours->document();
    const int start = text.characterCount();
    const int shownBefore = nearlyFull.ours->textLength();
    const arrstr lines = fiveLines(Script{"4-byte emoji", kFourByteWords});
    std::vector<double> displays;
    for (int round = 0; round <= samples; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        const double begin = threadSeconds();
        ourDisplay(*nearlyFull.ours, lines);
        if (round > 0) // the first warms the caches
            displays.push_back((threadSeconds() - begin) * 1e6);
        truncateTo(text, start);
    }
    std::printf("%-44s %11d %9.1f\n", "Display of five lines, 500 short of full", shownBefore,
                median(displays));

    Views full(TRichEdit::kDefaultCapacity);
    fillWithEmoji(*full.ours, 0);
    const int shownFull = full.ours->textLength();
    std::vector<double> keys;
    for (int round = 0; round <= samples; ++round) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        const double begin = threadSeconds();
        QCoreApplication::sendEvent(full.ours, &press);
        QCoreApplication::sendEvent(full.ours, &release);
        if (round > 0)
            keys.push_back((threadSeconds() - begin) * 1e6);
    }
    if (full.ours->textLength() != shownFull) {
        std::fprintf(stderr, "the full view took the key\n");
        std::exit(1);
    }
    std::printf("%-44s %11d %9.1f\n", "a key typed into a full view, refused", shownFull,
                median(keys));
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
    if (part == "full")
        timeFullViews(rounds);
    return 0;
}
