// One display of five 80-character lines, into an empty view and into a view
// that already holds 60,000 characters, timed in this thread's CPU time and
// including the one scroll to the new end. The view's own part of an append
// does not grow with the text shown. What differs is Qt's: a full view
// scrolls, and the layout repositions the paragraphs since its last
// checkpoint (one every 2,000 pixels of height) after each edit.

#include "lineview/richedit.h"
#include "lineview/showlines.h"

#include <QApplication>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace {

constexpr int kLineLength = 80;

// The time this thread has run: the figures hold on a busy machine too.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

arrstr fiveLines()
{
    arrstr lines;
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot) {
        std::string line;
        while (int(line.size()) < kLineLength)
            line += "line " + std::to_string(slot) + " of the data file, ";
        line.resize(kLineLength);
        lines[slot] = line;
    }
    return lines;
}

// Fills the view with lines of 80 characters, the last one shorter, up to
// the given length or one character short of it.
void fillTo(TRichEdit &view, int length)
{
    const std::string full(kLineLength, 'x');
    for (int room = length - 2; room >= 0; room = length - view.textLength() - 2)
        view.Lines().Add(full.substr(0, std::size_t(std::min(room, kLineLength))));
}

// Removes everything after the first characterCount - 1 document positions:
// the text goes back to what it was before the display.
void truncateTo(TRichEdit &view, int characterCount)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(characterCount - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    view.document()->clearUndoRedoStacks();
}

void BM_DisplayFiveLines(benchmark::State &state)
{
    const int alreadyShown = int(state.range(0));
    QWidget window;
    window.resize(640, 480);
    auto *view = new TRichEdit(&window);
    view->setCapacity(std::max(alreadyShown + 1000, TRichEdit::kDefaultCapacity));
    view->setGeometry(160, 24, 449, 337); // the size the main window gives it
    window.show();
    QApplication::processEvents();

    fillTo(*view, alreadyShown);
    view->rowCount(); // finish laying out the starting text
    const int startLength = view->textLength();
    const int startCharacters = view->document()->characterCount();
    const arrstr lines = fiveLines();

    // Warm Qt's font and shaping caches before timing.
    ShowLines(view->Lines(), lines, arrstr::kLastSlot);
    QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
    truncateTo(*view, startCharacters);
    view->rowCount();

    for (auto _ : state) {
        const double start = threadSeconds();
        ShowLines(view->Lines(), lines, arrstr::kLastSlot);
        // The view scrolls to the new end as soon as the display returns.
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
        state.SetIterationTime(threadSeconds() - start);

        truncateTo(*view, startCharacters);
        view->rowCount();
    }
    if (view->textLength() != startLength)
        state.SkipWithError("the view did not go back to its starting text");
    state.counters["shown"] = startLength;
}

// 0 and 60,000 are the cases compared; 6,000 (a view just past full, which
// scrolls like the larger ones) and 600,000 show whether a cost grows with
// the text or comes with scrolling.
BENCHMARK(BM_DisplayFiveLines)
    ->Arg(0)
    ->Arg(6000)
    ->Arg(60000)
    ->Arg(600000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
